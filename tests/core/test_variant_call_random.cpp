// Calls every registered built-in method of every value type, and every
// bound method of every class that can be instanced, by name, with random
// arguments: right types with odd values (NaN, infinities, huge, negative,
// empty), wrong types and wrong counts. Nothing may crash, and every call
// either succeeds or reports the call error its arguments deserve. The
// tables are walked at run time, so methods added later are covered too.

#include "core/class_db.h"
#include "core/engine.h"
#include "core/os/time.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/register_core_types.h"
#include "core/variant_call.h"
#include "modules/register_module_types.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string type_name(Variant::Type p_type) {
	return u8(Variant::get_type_name(p_type));
}

// Values of every type, biased toward the edges. A fixed seed keeps every
// run the same, so a failure reproduces.
class ValueGen {
	std::mt19937_64 rng;

public:
	// A live object that object-typed arguments may designate.
	Ref<Reference> object;

	explicit ValueGen(uint64_t p_seed)
	    : rng(p_seed) {
		object.instance();
	}

	int pick(int p_count) { return int(rng() % uint64_t(p_count)); }

	double real() {
		static const double values[] = { 0.0, -0.0, 1.0, -1.0, 0.5, -2.75, 1e-30, 1e30, -1e30, 3.4e38, -3.4e38, 1e300,
			std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 123456.789 };
		return values[pick(sizeof(values) / sizeof(values[0]))];
	}

	int64_t integer() {
		// No 32-bit maximum: sizes that large are valid requests of
		// gigabytes, not odd values. The 64-bit extremes wrap when a method
		// takes 32 bits.
		static const int64_t values[] = { 0, 1, -1, 2, 3, -7, 10, 255, 256, -256, 65536, 1 << 20, INT32_MIN, INT64_MAX, INT64_MIN, int64_t(1) << 40, (int64_t(1) << 32) + 5 };
		return values[pick(sizeof(values) / sizeof(values[0]))];
	}

	String string() {
		static const char *values[] = { "", "a", "abc", "Hello World", "  spaced  ", "\xc3\xbcn\xc3\xaf"
			                                                                         "c\xc3\xb6"
			                                                                         "d\xc3\xa9",
			"res://a/b.txt", "user://../x",
			"%s %d %", "{0} {name}", "1,2,3", ",,", "0x1F", "-12.5e3", "nan", "inf", "\t\n\r", "a/../b", "\xe6\x97\xa5\xe6\x9c\xac", "$1\\", "(a+)+b",
			"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" };
		return String::utf8(values[pick(sizeof(values) / sizeof(values[0]))]);
	}

	Vector2 vector2() { return Vector2(real(), real()); }
	Vector3 vector3() { return Vector3(real(), real(), real()); }
	Color color() { return Color(real(), real(), real(), real()); }
	Basis basis() {
		switch (pick(3)) {
			case 0:
				return Basis();
			case 1:
				return Basis(Vector3(), Vector3(), Vector3()); // Singular.
			default:
				return Basis(vector3(), vector3(), vector3());
		}
	}

	// Small containers, so that every call stays quick.
	template <class T, class F>
	PoolVector<T> pool(F p_element) {
		PoolVector<T> out;
		const int n = pick(3) == 0 ? 0 : 1 + pick(4);
		for (int i = 0; i < n; i++) {
			out.push_back(p_element());
		}
		return out;
	}

	Variant value(Variant::Type p_type, int p_depth = 0) {
		switch (p_type) {
			case Variant::NIL:
				return Variant();
			case Variant::BOOL:
				return pick(2) == 0;
			case Variant::INT:
				return integer();
			case Variant::REAL:
				return real();
			case Variant::STRING:
				return string();
			case Variant::VECTOR2:
				return vector2();
			case Variant::RECT2:
				return Rect2(vector2(), vector2());
			case Variant::VECTOR3:
				return vector3();
			case Variant::TRANSFORM2D:
				return pick(2) ? Transform2D(real(), vector2()) : Transform2D(real(), real(), real(), real(), real(), real());
			case Variant::PLANE:
				return Plane(vector3(), real());
			case Variant::QUAT:
				return Quat(real(), real(), real(), real());
			case Variant::AABB:
				return AABB(vector3(), vector3());
			case Variant::BASIS:
				return basis();
			case Variant::TRANSFORM:
				return Transform(basis(), vector3());
			case Variant::COLOR:
				return color();
			case Variant::NODE_PATH: {
				static const char *paths[] = { "", "a", "a/b:c", "/root/x", "../y", ":prop:sub", "/" };
				return NodePath(String(paths[pick(sizeof(paths) / sizeof(paths[0]))]));
			}
			case Variant::_RID:
				return RID();
			case Variant::OBJECT:
				return pick(2) ? Variant(object.ptr()) : Variant((Object *)nullptr);
			case Variant::DICTIONARY: {
				Dictionary d;
				const int n = p_depth > 1 ? 0 : pick(4);
				for (int i = 0; i < n; i++) {
					d[value(Variant::Type(pick(Variant::VARIANT_MAX)), p_depth + 1)] = value(Variant::Type(pick(Variant::VARIANT_MAX)), p_depth + 1);
				}
				return d;
			}
			case Variant::ARRAY: {
				Array a;
				const int n = p_depth > 1 ? 0 : pick(5);
				for (int i = 0; i < n; i++) {
					a.push_back(value(Variant::Type(pick(Variant::VARIANT_MAX)), p_depth + 1));
				}
				return a;
			}
			case Variant::POOL_BYTE_ARRAY:
				return pool<uint8_t>([this]() { return uint8_t(integer()); });
			case Variant::POOL_INT_ARRAY:
				return pool<int>([this]() { return int(integer()); });
			case Variant::POOL_REAL_ARRAY:
				return pool<real_t>([this]() { return real_t(real()); });
			case Variant::POOL_STRING_ARRAY:
				return pool<String>([this]() { return string(); });
			case Variant::POOL_VECTOR2_ARRAY:
				return pool<Vector2>([this]() { return vector2(); });
			case Variant::POOL_VECTOR3_ARRAY:
				return pool<Vector3>([this]() { return vector3(); });
			case Variant::POOL_COLOR_ARRAY:
				return pool<Color>([this]() { return color(); });
			default:
				return Variant();
		}
	}

	Variant any() { return value(Variant::Type(pick(Variant::VARIANT_MAX))); }
};

// The first argument whose type cannot convert to the declared one, or -1.
// Built-in methods convert loosely; bound class methods only strictly.
int first_bad_argument(const std::vector<Variant> &p_args, const std::vector<Variant::Type> &p_declared, bool p_strict = false) {
	for (size_t i = 0; i < p_args.size() && i < p_declared.size(); i++) {
		const Variant::Type given = p_args[i].get_type();
		const bool convertible = given == p_declared[i] || (p_strict ? Variant::can_convert_strict(given, p_declared[i]) : Variant::can_convert(given, p_declared[i]));
		if (p_declared[i] != Variant::NIL && !convertible) {
			return int(i);
		}
	}
	return -1;
}

std::vector<const Variant *> pointers(const std::vector<Variant> &p_args) {
	std::vector<const Variant *> out;
	for (const Variant &v : p_args) {
		out.push_back(&v);
	}
	return out;
}

class VariantCallRandomTest : public ::testing::Test {
protected:
	TestOS os; // Error lines of odd calls go to its captured logger.

	static void SetUpTestSuite() {
		register_variant_methods();
	}
};

TEST_F(VariantCallRandomTest, EveryBuiltinMethodWithRandomArguments) {
	ValueGen gen(0x5eed);
	int methods_called = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		const Variant::Type type = Variant::Type(t);
		List<MethodInfo> methods;
		gen.value(type).get_method_list(&methods);
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			const MethodInfo &mi = E->get();
			const StringName name = mi.name;
			SCOPED_TRACE(type_name(type) + "." + u8(mi.name));
			const Vector<Variant::Type> arg_types = Variant::get_method_argument_types(type, name);
			const int count = arg_types.size();
			const int required = count - Variant::get_method_default_arguments(type, name).size();
			ASSERT_GE(required, 0);
			bool has_result = false;
			const Variant::Type result_type = Variant::get_method_return_type(type, name, &has_result);
			std::vector<Variant::Type> declared(arg_types.ptr(), arg_types.ptr() + count);
			methods_called++;

			for (int round = 0; round < 24; round++) {
				Variant self = gen.value(type);
				std::vector<Variant> args;
				int argc;
				// 0-11: declared types; 12-17: any types; 18-23: wrong counts.
				if (round < 18) {
					argc = round < 12 ? required + gen.pick(count - required + 1) : count;
					for (int i = 0; i < argc; i++) {
						const bool any = round >= 12 || declared[i] == Variant::NIL;
						args.push_back(any ? gen.any() : gen.value(declared[i]));
					}
				} else {
					argc = (round % 2 == 0 && required > 0) ? gen.pick(required) : count + 1 + gen.pick(2);
					for (int i = 0; i < argc; i++) {
						args.push_back(gen.any());
					}
				}
				std::vector<const Variant *> ptrs = pointers(args);
				Variant::CallError ce;
				const Variant ret = self.call(name, ptrs.data(), argc, ce);

				if (argc > count) {
					EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS) << "round " << round;
					EXPECT_EQ(ce.argument, count);
					continue;
				}
				if (argc < required) {
					EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS) << "round " << round;
					EXPECT_EQ(ce.argument, required);
					continue;
				}
				const int bad = first_bad_argument(args, declared);
				if (bad >= 0) {
					EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) << "round " << round << " argument " << bad;
					EXPECT_EQ(ce.argument, bad);
					EXPECT_EQ(ce.expected, declared[bad]);
					continue;
				}
				EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << "round " << round;
				// A method with a typed result may answer NIL for "none" (an
				// intersection test that misses), but never another type.
				if (ce.error == Variant::CallError::CALL_OK && has_result && result_type != Variant::NIL && ret.get_type() != Variant::NIL) {
					EXPECT_EQ(type_name(ret.get_type()), type_name(result_type)) << "round " << round;
				}
			}
		}
	}
	// The string and container tables are there at least.
	EXPECT_GT(methods_called, 100);

	// An unknown name is a call error on every type.
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		if (t == Variant::OBJECT) {
			continue;
		}
		Variant self = gen.value(Variant::Type(t));
		Variant::CallError ce;
		self.call("no_such_method", nullptr, 0, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD) << type_name(Variant::Type(t));
	}
}

// Bound methods that are not called: they would free or unreference the
// object under test, call arbitrary methods by a random name (which may be
// one of these), attach scripts, or read and write the real file system.
const std::set<std::string> SKIPPED_METHODS = {
	"Object.free",
	"Object.call",
	"Object.callv",
	"Object.call_deferred",
	"Object.notification",
	"Object.set_script",
	"Reference.reference",
	"Reference.unreference",
	"Reference.init_ref",
	"PCKPacker.pck_start",
	"PCKPacker.add_file",
	"PCKPacker.flush",
	"ConfigFile.load",
	"ConfigFile.save",
	"ConfigFile.load_encrypted",
	"ConfigFile.load_encrypted_pass",
	"ConfigFile.save_encrypted",
	"ConfigFile.save_encrypted_pass",
	"XMLParser.open",
	// The script wrappers of the core: nothing that ends or starts
	// processes, opens the desktop, sleeps or blocks, changes the process's
	// environment or flags, starts threads on random methods, or writes
	// outside a temporary folder.
	"_OS.kill",
	"_OS.execute",
	"_OS.shell_open",
	"_OS.crash",
	"_OS.alert",
	"_OS.delay_usec",
	"_OS.delay_msec",
	"_OS.move_to_trash",
	"_OS.set_environment",
	"_OS.set_use_file_access_save_and_swap",
	"_OS.set_exit_code",
	"_File.open",
	"_File.open_encrypted",
	"_File.open_encrypted_with_pass",
	"_File.open_compressed",
	"_Directory.open",
	"_Directory.make_dir",
	"_Directory.make_dir_recursive",
	"_Directory.copy",
	"_Directory.rename",
	"_Directory.remove",
	"_Thread.start",
	"_Mutex.lock",
	"_Mutex.try_lock",
	"_Mutex.unlock",
	"_Semaphore.wait",
	"_ClassDB.instance",
	"_ClassDB.class_set_property",
	"_Engine.set_print_error_messages",
	"_ResourceSaver.save",
	"_ResourceLoader.set_abort_on_missing_resources",
	"CryptoKey.load",
	"CryptoKey.save",
	"X509Certificate.load",
	"X509Certificate.save",
};

// Runs in a child process on a freshly started core: the class registry then
// holds exactly the engine's own classes.
void sweep_classes() {
	std::string problems;
	TestOS os;
	if (MemoryPool::allocs && MemoryPool::allocs_used == 0) {
		MemoryPool::cleanup();
	}
	Engine *engine = memnew(Engine);
	register_core_types();
	register_module_types();
	register_core_singletons();
	{
		ValueGen gen(0xc1a55);
		List<StringName> classes;
		ClassDB::get_class_list(&classes);
		int classes_swept = 0;
		for (const List<StringName>::Element *C = classes.front(); C; C = C->next()) {
			const StringName &cls = C->get();
			if (!ClassDB::can_instance(cls)) {
				continue;
			}
			Object *obj = ClassDB::instance(cls);
			if (!obj) {
				continue;
			}
			classes_swept++;
			Ref<Reference> hold(Object::cast_to<Reference>(obj));
			List<MethodInfo> methods;
			ClassDB::get_method_list(cls, &methods);
			for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
				const MethodInfo &mi = E->get();
				MethodBind *bind = ClassDB::get_method(cls, mi.name);
				if (!bind) {
					continue; // A virtual method with no native body.
				}
				const std::string declared_in = u8(bind->instance_class_name()) + "." + u8(mi.name);
				if (SKIPPED_METHODS.count(declared_in)) {
					continue;
				}
				const int count = bind->get_argument_count();
				const int required = count - bind->get_default_argument_count();
				std::vector<Variant::Type> declared;
				for (int i = 0; i < count; i++) {
					declared.push_back(bind->get_argument_type(i));
				}
				for (int round = 0; round < 12; round++) {
					std::vector<Variant> args;
					int argc;
					if (bind->takes_varargs()) {
						argc = gen.pick(4);
					} else if (round < 6) {
						argc = required + gen.pick(count - required + 1);
					} else if (round < 9) {
						argc = count;
					} else {
						argc = (round % 2 == 0 && required > 0) ? gen.pick(required) : count + 1;
					}
					for (int i = 0; i < argc; i++) {
						const bool right = round < 6 && i < count && declared[i] != Variant::NIL;
						args.push_back(right ? gen.value(declared[i]) : gen.any());
					}
					std::vector<const Variant *> ptrs = pointers(args);
					Variant::CallError ce;
					obj->call(mi.name, ptrs.data(), argc, ce);
					if (bind->takes_varargs()) {
						continue;
					}
					Variant::CallError::Error expected = Variant::CallError::CALL_OK;
					if (argc > count) {
						expected = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
					} else if (argc < required) {
						expected = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
					} else if (first_bad_argument(args, declared, true) >= 0) {
						expected = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
					}
					if (ce.error != expected) {
						problems += declared_in + " round " + std::to_string(round) + ": call error " + std::to_string(ce.error) + ", expected " + std::to_string(expected) + "\n";
					}
				}
			}
			if (hold.is_null()) {
				memdelete(obj);
			}
		}
		if (classes_swept < 10) {
			problems += "only " + std::to_string(classes_swept) + " classes swept\n";
		}
	}
	memdelete(Time::get_singleton());
	memdelete(engine);
	unregister_module_types();
	fprintf(stderr, "%s%s\n", problems.c_str(), problems.empty() ? "class sweep passed" : "");
	fflush(stderr);
	_exit(problems.empty() ? 0 : 1);
}

TEST(VariantCallRandomClassTest, EveryBoundMethodWithRandomArguments) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(sweep_classes(), ::testing::ExitedWithCode(0), "class sweep passed");
}

} // namespace
