#ifndef VARIANT_H
#define VARIANT_H

#include "core/color.h"
#include "core/io/ip_address.h"
#include "core/list.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/face3.h"
#include "core/math/math_defs.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/node_path.h"
#include "core/object_id.h"
#include "core/pool_vector.h"
#include "core/ref_ptr.h"
#include "core/rid.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

class Object;
class Node;
class Control;
struct LivenessRecord;
class Array;
class Dictionary;

typedef PoolVector<uint8_t> PoolByteArray;
typedef PoolVector<int> PoolIntArray;
typedef PoolVector<real_t> PoolRealArray;
typedef PoolVector<String> PoolStringArray;
typedef PoolVector<Vector2> PoolVector2Array;
typedef PoolVector<Vector3> PoolVector3Array;
typedef PoolVector<Color> PoolColorArray;

// The engine's tagged value: a type tag and a 16-byte payload that holds
// every number and small math value inline, the four large math types in a
// block the value owns, text, paths, containers and pool arrays as one
// shared handle, and objects through their liveness record or a counted
// reference.
class Variant {
public:
	// The numbers are stored in files and on the wire: never renumber.
	enum Type : int32_t {
		NIL,

		// atomic types
		BOOL,
		INT,
		REAL,
		STRING,

		// math types
		VECTOR2, // 5
		RECT2,
		VECTOR3,
		TRANSFORM2D,
		PLANE,
		QUAT, // 10
		AABB,
		BASIS,
		TRANSFORM,

		// misc types
		COLOR,
		NODE_PATH, // 15
		_RID,
		OBJECT,
		DICTIONARY,
		ARRAY,

		// arrays
		POOL_BYTE_ARRAY, // 20
		POOL_INT_ARRAY,
		POOL_REAL_ARRAY,
		POOL_STRING_ARRAY,
		POOL_VECTOR2_ARRAY,
		POOL_VECTOR3_ARRAY, // 25
		POOL_COLOR_ARRAY,

		VARIANT_MAX
	};

	enum Operator : int32_t {
		// comparison
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		// mathematic
		OP_ADD,
		OP_SUBTRACT,
		OP_MULTIPLY,
		OP_DIVIDE,
		OP_NEGATE,
		OP_POSITIVE,
		OP_MODULE,
		OP_STRING_CONCAT,
		// bitwise
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
		OP_BIT_AND,
		OP_BIT_OR,
		OP_BIT_XOR,
		OP_BIT_NEGATE,
		// logic
		OP_AND,
		OP_OR,
		OP_XOR,
		OP_NOT,
		// containment
		OP_IN,
		OP_MAX
	};

	// The outcome of a dynamic call or construction.
	struct CallError {
		enum Error : int32_t {
			CALL_OK,
			CALL_ERROR_INVALID_METHOD,
			CALL_ERROR_INVALID_ARGUMENT,
			CALL_ERROR_TOO_MANY_ARGUMENTS,
			CALL_ERROR_TOO_FEW_ARGUMENTS,
			CALL_ERROR_INSTANCE_IS_NULL,
		};
		Error error = CALL_OK;
		int argument = 0;
		Type expected = NIL;
	};

	// How deep the binary value encoding nests values before it bails out.
	static constexpr int MAX_RECURSION_DEPTH = 1024;

private:
	friend struct _VariantCall;
	friend class VariantInternal;

	// The object handle of OBJECT values: the liveness record of a plain
	// object, or a counted reference to a Reference; both null for a null
	// object value.
	struct ObjData {
		LivenessRecord *rc;
		RefPtr ref;
	};

	Type type = NIL;

	union {
		bool _bool;
		int64_t _int;
		double _real;
		::Transform2D *_transform2d;
		::AABB *_aabb;
		::Basis *_basis;
		::Transform *_transform;
		void *_ptr;
		alignas(8) uint8_t _mem[16];
	} _data alignas(8);

	_FORCE_INLINE_ ObjData &_get_obj() { return *reinterpret_cast<ObjData *>(&_data._mem[0]); }
	_FORCE_INLINE_ const ObjData &_get_obj() const { return *reinterpret_cast<const ObjData *>(&_data._mem[0]); }

	// The object a value refers to, or null (also for a deleted one).
	Object *_get_obj_ptr() const;
	// The identity the operators, equality and hashing use: the liveness
	// record when there is one, else the referenced object, else null.
	const void *_get_obj_identity() const;

	void reference(const Variant &p_variant);

public:
	_FORCE_INLINE_ Type get_type() const { return type; }
	static String get_type_name(Variant::Type p_type);
	static bool can_convert(Type p_type_from, Type p_type_to);
	static bool can_convert_strict(Type p_type_from, Type p_type_to);

	bool is_ref() const;
	_FORCE_INLINE_ bool is_num() const { return type == INT || type == REAL; }
	_FORCE_INLINE_ bool is_array() const { return type >= ARRAY; }
	bool is_shared() const;
	bool is_zero() const;
	bool is_one() const;

	ObjectID get_object_instance_id() const;
	bool is_invalid_object() const;

	// --- conversions out of a value ---
	operator bool() const;
	operator signed int() const;
	operator unsigned int() const; // this is the real one
	operator signed short() const;
	operator unsigned short() const;
	operator signed char() const;
	operator unsigned char() const;
	operator long long() const;
	operator unsigned long long() const;
	// int64_t is `long` on this platform, a type of its own.
	operator long() const;
	operator unsigned long() const;

	operator wchar_t() const;
	operator float() const;
	operator double() const;
	operator String() const;
	operator StringName() const;
	operator Vector2() const;
	operator Rect2() const;
	operator Vector3() const;
	operator Plane() const;
	operator ::AABB() const;
	operator Quat() const;
	operator Basis() const;
	operator Transform() const;
	operator Transform2D() const;

	operator Color() const;
	operator NodePath() const;
	operator RefPtr() const;
	operator RID() const;

	operator Object *() const;
	operator Node *() const;
	operator Control *() const;

	operator Dictionary() const;
	operator Array() const;

	operator PoolVector<uint8_t>() const;
	operator PoolVector<int>() const;
	operator PoolVector<real_t>() const;
	operator PoolVector<String>() const;
	operator PoolVector<Vector3>() const;
	operator PoolVector<Color>() const;
	operator PoolVector<Plane>() const;
	operator PoolVector<Face3>() const;

	operator Vector<Plane>() const;
	operator Vector<Variant>() const;
	operator Vector<uint8_t>() const;
	operator Vector<int>() const;
	operator Vector<real_t>() const;
	operator Vector<String>() const;
	operator Vector<StringName>() const;
	operator Vector<Vector3>() const;
	operator Vector<Color>() const;
	operator Vector<RID>() const;
	operator Vector<Vector2>() const;
	operator PoolVector<Vector2>() const;

	// Enumerations travel as their integer value.
	operator Margin() const;
	operator Orientation() const;

	operator IP_Address() const;

	// The text form; the guard lists the containers whose text is being
	// built, so that a container nested in itself prints as "[...]"/"{...}".
	String stringify(List<const void *> &r_stack) const;

	// --- construction from native values ---
	Variant(bool p_bool);
	Variant(signed int p_int); // real one
	Variant(unsigned int p_int);
	Variant(signed long p_long);
	Variant(unsigned long p_long);
	Variant(signed short p_short); // real one
	Variant(unsigned short p_short);
	Variant(signed char p_char); // real one
	Variant(unsigned char p_char);
	Variant(long long p_int); // real one
	Variant(unsigned long long p_int);
	Variant(float p_float);
	Variant(double p_double);
	Variant(const String &p_string);
	Variant(const StringName &p_string);
	Variant(const char *const p_cstring);
	Variant(const wchar_t *p_wstring);
	Variant(const Vector2 &p_vector2);
	Variant(const Rect2 &p_rect2);
	Variant(const Vector3 &p_vector3);
	Variant(const Plane &p_plane);
	Variant(const ::AABB &p_aabb);
	Variant(const Quat &p_quat);
	Variant(const Basis &p_matrix);
	Variant(const Transform2D &p_transform);
	Variant(const Transform &p_transform);
	Variant(const Color &p_color);
	Variant(const NodePath &p_node_path);
	Variant(const RefPtr &p_resource);
	Variant(const RID &p_rid);
	Variant(const Object *p_object);
	Variant(const Dictionary &p_dictionary);

	Variant(const Array &p_array);
	Variant(const PoolVector<Plane> &p_array);
	Variant(const PoolVector<uint8_t> &p_raw_array);
	Variant(const PoolVector<int> &p_int_array);
	Variant(const PoolVector<real_t> &p_real_array);
	Variant(const PoolVector<String> &p_string_array);
	Variant(const PoolVector<Vector3> &p_vector3_array);
	Variant(const PoolVector<Color> &p_color_array);
	Variant(const PoolVector<Face3> &p_face_array);

	Variant(const Vector<Variant> &p_array);
	Variant(const Vector<uint8_t> &p_array);
	Variant(const Vector<int> &p_array);
	Variant(const Vector<real_t> &p_array);
	Variant(const Vector<String> &p_array);
	Variant(const Vector<StringName> &p_array);
	Variant(const Vector<Vector3> &p_array);
	Variant(const Vector<Color> &p_array);
	Variant(const Vector<Plane> &p_array);
	Variant(const Vector<RID> &p_array);
	Variant(const Vector<Vector2> &p_array);
	Variant(const PoolVector<Vector2> &p_vector2_array);

	Variant(const IP_Address &p_address);

	// --- operators: dispatch, comparison, logic, arithmetic ---
	static String get_operator_name(Operator p_op);
	static void evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);
	static _FORCE_INLINE_ Variant evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b) {
		bool valid = true;
		Variant res;
		evaluate(p_op, p_a, p_b, res, valid);
		return res;
	}
	bool in(const Variant &p_value, bool *r_valid = nullptr) const;
	bool booleanize() const;

	// --- interpolation and duplication ---
	void zero();
	Variant duplicate(bool p_deep = false) const;
	static void blend(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst);
	static void interpolate(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst);

	// --- calls and construction ---
	// Calls a built-in method by name (an OBJECT value hands the call to its
	// object). The result is assigned to *r_ret (when given) only on success.
	void call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error);
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error);
	// Passes the leading arguments that are not NIL and prints a failure.
	Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	// The standard message of a failed call; p_base must be a live object.
	static String get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const CallError &p_error);
	// The default value (no argument), a copy or conversion (one), or a
	// constructor record (several, or one that strict refuses to convert).
	static Variant construct(const Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict = true);
	// The value in the text value syntax.
	String get_construct_string() const;
	typedef void (*ObjectConstruct)(const String &p_text, void *p_user_data, Variant &r_value);
	// Not supported: gives NIL.
	static void construct_from_string(const String &p_string, Variant &r_value, ObjectConstruct p_obj_construct = nullptr, void *p_construct_ud = nullptr);

	// --- keyed and named access, iteration ---
	// Members by interned name (math types; other types take the name as a
	// STRING key). A failed access changes nothing, reports false through
	// r_valid and reads NIL; only a deleted object prints an error.
	void set_named(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	Variant get_named(const StringName &p_name, bool *r_valid = nullptr) const;
	// Members by text, indices (negative ones count from the end),
	// dictionary keys and object properties.
	void set(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	Variant get(const Variant &p_key, bool *r_valid = nullptr) const;
	// Appends (never clears) what the named access of this value reads.
	void get_property_list(List<struct PropertyInfo> *p_list) const;

	// A loop over this value: iter_init once, then iter_get, body and
	// iter_next while the result is true. The caller owns the iterator;
	// r_valid false means the value cannot be iterated.
	bool iter_init(Variant &r_iter, bool &r_valid) const;
	bool iter_next(Variant &r_iter, bool &r_valid) const;
	Variant iter_get(const Variant &p_iter, bool &r_valid) const;

	// --- method, constructor and constant queries ---
	bool has_method(const StringName &p_method) const;
	// The built-in methods of the value's type, in table order (an OBJECT
	// value lists none).
	void get_method_list(List<struct MethodInfo> *p_list) const;
	static Vector<Variant::Type> get_method_argument_types(Variant::Type p_type, const StringName &p_method);
	static Vector<Variant> get_method_default_arguments(Variant::Type p_type, const StringName &p_method);
	static Variant::Type get_method_return_type(Variant::Type p_type, const StringName &p_method, bool *r_has_return = nullptr);
	static Vector<StringName> get_method_argument_names(Variant::Type p_type, const StringName &p_method);
	static bool is_method_const(Variant::Type p_type, const StringName &p_method);
	// The constructor records, then one "from" entry per convertible type.
	static void get_constructor_list(Variant::Type p_type, List<struct MethodInfo> *p_list);
	// Integer constants, then value constants, each in registration order.
	static void get_constants_for_type(Variant::Type p_type, List<StringName> *p_constants);
	static bool has_constant(Variant::Type p_type, const StringName &p_value);
	static Variant get_constant_value(Variant::Type p_type, const StringName &p_value, bool *r_valid = nullptr);

	// --- equality, ordering and hashing ---
	// Type-strict: values of different types are never equal; `<` orders
	// different types by their type number.
	bool operator==(const Variant &p_variant) const;
	bool operator!=(const Variant &p_variant) const;
	bool operator<(const Variant &p_variant) const;
	bool deep_equal(const Variant &p_variant, int p_recursion_count = 0) const;
	uint32_t hash() const;
	// Key equality for hash maps: like ==, but NaN equals NaN.
	bool hash_compare(const Variant &p_variant) const;

	// Has no effect: values are assigned with operator=.
	void static_assign(const Variant &p_variant);
	void clear();

	void operator=(const Variant &p_variant);
	Variant(const Variant &p_variant);
	// Moves hand the payload over as it is (every payload can be relocated
	// bytewise) and leave the source NIL: no reference counts are touched.
	_FORCE_INLINE_ Variant(Variant &&p_variant) noexcept
	    : type(p_variant.type), _data(p_variant._data) {
		p_variant.type = NIL;
	}
	_FORCE_INLINE_ void operator=(Variant &&p_variant) noexcept {
		if (this == &p_variant) {
			return;
		}
		// Taken out first: the source may live inside what this value holds.
		const Type moved_type = p_variant.type;
		const decltype(_data) moved_data = p_variant._data;
		p_variant.type = NIL;
		if (type != NIL) {
			clear();
		}
		type = moved_type;
		_data = moved_data;
	}
	_FORCE_INLINE_ Variant() {}
	_FORCE_INLINE_ ~Variant() {
		if (type != Variant::NIL) {
			clear();
		}
	}
};

// For hash maps keyed by values (Dictionary, the packed-scene value table).
struct VariantHasher {
	static _FORCE_INLINE_ uint32_t hash(const Variant &p_variant) { return p_variant.hash(); }
};

struct VariantComparator {
	static _FORCE_INLINE_ bool compare(const Variant &p_lhs, const Variant &p_rhs) { return p_lhs.hash_compare(p_rhs); }
};

// Argument vectors of up to five values.
Vector<Variant> varray();
Vector<Variant> varray(const Variant &p_arg1);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);

// Message formatting with up to five values ("%s" placeholders).
String vformat(const String &p_text, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());

#endif // VARIANT_H
