#include "core/class_db.h"
#include "core/engine.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/reference.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The registry is one per process and a class is set up once: every test
// here uses classes of its own (prefixed "Cdb") registered once by
// ensure_registered(), and puts back any switch it flips. Tests that need an
// empty or deliberately broken registry run in a child process.

namespace {

template <class T>
std::vector<std::string> names(const List<T> &p_list) {
	std::vector<std::string> out;
	for (const typename List<T>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get()));
	}
	return out;
}

std::vector<std::string> names(const List<PropertyInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get().name));
	}
	return out;
}

std::vector<std::string> method_names(const List<MethodInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get().name));
	}
	return out;
}

// Object registers members of its own: every list taken with inheritance
// ends with Object's, after the classes' own.
std::vector<std::string> then_object(std::vector<std::string> p_names, const std::vector<std::string> &p_object) {
	p_names.insert(p_names.end(), p_object.begin(), p_object.end());
	return p_names;
}

const MethodInfo *find_method(const List<MethodInfo> &p_list, const char *p_name) {
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return &E->get();
		}
	}
	return nullptr;
}

class CdbShape : public Object {
	QNCLASS(CdbShape, Object);

public:
	enum Kind {
		KIND_FLAT,
		KIND_SOLID,
	};
	enum {
		SIDES_MAX = 64,
	};

	int sides = 3;
	String label = "shape";
	std::vector<std::string> hooks;

	void set_sides(int p_sides) { sides = p_sides; }
	int get_sides() const { return sides; }
	void set_label(const String &p_label) { label = p_label; }
	String get_label() const { return label; }

protected:
	static void _bind_methods();

	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == "shared" || p_name == "shape_only") {
			hooks.push_back("CdbShape set " + u8(p_name));
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == "shared") {
			r_ret = "from shape";
			return true;
		}
		return false;
	}
};

} // namespace

VARIANT_ENUM_CAST(CdbShape::Kind)

namespace {

class CdbPolygon : public CdbShape {
	QNCLASS(CdbPolygon, CdbShape);

public:
	enum {
		SIDES_MAX = 128, // Hides CdbShape's.
	};
	enum Winding {
		WINDING_CW,
		WINDING_CCW,
	};

	int corners[8] = {};
	std::vector<std::string> calls;

	void set_corner(int p_index, int p_value) {
		calls.push_back("set_corner(" + std::to_string(p_index) + ", " + std::to_string(p_value) + ")");
		if (p_index >= 0 && p_index < 8) {
			corners[p_index] = p_value;
		}
	}
	int get_corner(int p_index) const {
		const_cast<CdbPolygon *>(this)->calls.push_back("get_corner(" + std::to_string(p_index) + ")");
		return p_index >= 0 && p_index < 8 ? corners[p_index] : -1;
	}
	int get_area() const { return sides * 10; }
	int sum3(int p_a, int p_b, int p_c) const { return p_a + p_b * 100 + p_c * 10000; }
	void name_two(int p_a, int p_b) {}
	void one_arg(int p_a) {}
	int get_sides_again() const { return sides; }
	Variant gather(const Variant **p_args, int p_count, Variant::CallError &r_error) { return p_count; }

protected:
	static void _bind_methods();

	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == "shared" || p_name == "polygon_only") {
			hooks.push_back("CdbPolygon set " + u8(p_name));
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == "shared" || p_name == "dynamic_flag") {
			r_ret = p_name == "shared" ? Variant("from polygon") : Variant(true);
			return true;
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::BOOL, "dynamic_flag"));
	}
	void _validate_property(PropertyInfo &p_property) const override {
		if (p_property.name == "sides") {
			p_property.hint = PROPERTY_HINT_RANGE;
			p_property.hint_string = "3,64,1";
		}
	}
};

} // namespace

VARIANT_ENUM_CAST(CdbPolygon::Winding)

namespace {

class CdbTriangle : public CdbPolygon {
	QNCLASS(CdbTriangle, CdbPolygon);

public:
	void flip() {}

	// The chains are protected: reached through the object itself.
	void list_properties(List<PropertyInfo> *p_list, bool p_reversed) const { _get_property_list_chain(p_list, p_reversed); }
	bool set_through_hooks(const StringName &p_name, const Variant &p_value) { return _set_chain(p_name, p_value); }
	bool get_through_hooks(const StringName &p_name, Variant &r_value) const { return _get_chain(p_name, r_value); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("flip"), &CdbTriangle::flip);
	}
};

class CdbEditorTool : public Object {
	QNCLASS(CdbEditorTool, Object);

public:
	int tool_value() const { return 1; }
	void hidden() {}
	void more(int p_a) {}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("tool_value"), &CdbEditorTool::tool_value);
	}
};

class CdbFactoryMade : public Object {
	QNCLASS(CdbFactoryMade, Object);

public:
	static bool factory_installed;
	static Object *create() { return factory_installed ? memnew(CdbFactoryMade) : nullptr; }
};
bool CdbFactoryMade::factory_installed = false;

class CdbResourceLike : public Reference {
	QNCLASS(CdbResourceLike, Reference);

public:
	static void on_class_registered() { ClassDB::add_resource_base_extension("cdbres", get_class_static()); }
};

class CdbResourceChild : public CdbResourceLike {
	QNCLASS(CdbResourceChild, CdbResourceLike);
};

class CdbMaterialLike : public CdbResourceLike {
	QNCLASS(CdbMaterialLike, CdbResourceLike);

public:
	static void on_class_registered() { ClassDB::add_resource_base_extension("cdbmat", get_class_static()); }
};

// Defaults: "seed" starts at 12345 in a new object but is recorded as 0.
class CdbDefaults : public Object {
	QNCLASS(CdbDefaults, Object);

public:
	int speed = 7;
	int seed = 12345;
	void set_speed(int p_speed) { speed = p_speed; }
	int get_speed() const { return speed; }
	void set_seed(int p_seed) { seed = p_seed; }
	int get_seed() const { return seed; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_speed", "speed"), &CdbDefaults::set_speed);
		ClassDB::bind_method(D_METHOD("get_speed"), &CdbDefaults::get_speed);
		ClassDB::bind_method(D_METHOD("set_seed", "seed"), &CdbDefaults::set_seed);
		ClassDB::bind_method(D_METHOD("get_seed"), &CdbDefaults::get_seed);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "speed"), "set_speed", "get_speed");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");
		ClassDB::set_property_default_value(get_class_static(), "seed", 0);
	}
};

class CdbSingletonish : public Object {
	QNCLASS(CdbSingletonish, Object);

public:
	int level = 1;
	void set_level(int p_level) { level = p_level; }
	int get_level() const { return level; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_level", "level"), &CdbSingletonish::set_level);
		ClassDB::bind_method(D_METHOD("get_level"), &CdbSingletonish::get_level);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
	}
};

void CdbShape::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_sides", "sides"), &CdbShape::set_sides);
	ClassDB::bind_method(D_METHOD("get_sides"), &CdbShape::get_sides);
	ClassDB::bind_method(D_METHOD("set_label", "label"), &CdbShape::set_label);
	ClassDB::bind_method(D_METHOD("get_label"), &CdbShape::get_label);
	ClassDB::add_virtual_method(get_class_static(), MethodInfo("_draw_shape"));

	ADD_SIGNAL(MethodInfo("changed", PropertyInfo(Variant::INT, "what")));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "sides"), "set_sides", "get_sides");
	ADD_GROUP("Looks", "label");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "label"), "set_label", "get_label");

	BIND_ENUM_CONSTANT(KIND_FLAT);
	BIND_ENUM_CONSTANT(KIND_SOLID);
	BIND_CONSTANT(SIDES_MAX);
}

void CdbPolygon::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_corner", "index", "value"), &CdbPolygon::set_corner);
	ClassDB::bind_method(D_METHOD("get_corner", "index"), &CdbPolygon::get_corner);
	ClassDB::bind_method(D_METHOD("get_area"), &CdbPolygon::get_area);
	ClassDB::bind_method(D_METHOD("sum3", "a", "b", "c"), &CdbPolygon::sum3, DEFVAL(10), DEFVAL(20));
	ClassDB::bind_method(D_METHOD("name_two", "first"), &CdbPolygon::name_two);
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "gather", &CdbPolygon::gather, MethodInfo("gather"));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::INT, "_compute"));

	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_3"), "set_corner", "get_corner", 3);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "area"), "", "get_area");

	BIND_CONSTANT(SIDES_MAX);
	BIND_ENUM_CONSTANT(WINDING_CW);
	BIND_ENUM_CONSTANT(WINDING_CCW);
}

void ensure_registered() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	ClassDB::register_virtual_class<CdbShape>();
	ClassDB::register_class<CdbPolygon>();
	ClassDB::register_class<CdbTriangle>();
	ClassDB::register_custom_instance_class<CdbFactoryMade>();
	ClassDB::register_class<CdbResourceLike>();
	ClassDB::register_class<CdbResourceChild>();
	ClassDB::register_class<CdbMaterialLike>();
	ClassDB::register_class<CdbDefaults>();
	ClassDB::register_class<CdbSingletonish>();

	ClassDB::APIType saved = ClassDB::get_current_api();
	ClassDB::set_current_api(ClassDB::API_EDITOR);
	ClassDB::register_class<CdbEditorTool>();
	ClassDB::set_current_api(saved);
}

class ClassDBTest : public ::testing::Test {
protected:
	void SetUp() override {
		// A death-test child started anew has no names until this.
		ensure_name_table();
		ensure_registered();
	}
};

// Runs p_body in a child process, where the registry may be emptied or
// broken without touching the other tests. The child reports a failed check
// on its error output and exits with 1.
#define CHILD_CHECK(m_cond)                                                            \
	do {                                                                               \
		if (!(m_cond)) {                                                               \
			fprintf(stderr, "child check failed at line %d: %s\n", __LINE__, #m_cond); \
			fflush(stderr);                                                            \
			_exit(1);                                                                  \
		}                                                                              \
	} while (0)

void run_in_child(void (*p_body)()) {
	EXPECT_EXIT(
	    {
		    p_body();
		    fprintf(stderr, "child done\n");
		    fflush(stderr);
		    _exit(0);
	    },
	    ::testing::ExitedWithCode(0), "child done");
}

// --- classes and instancing ---

TEST_F(ClassDBTest, ParentsAndInheritanceQueries) {
	ErrorCapture errors;

	EXPECT_TRUE(ClassDB::class_exists("CdbTriangle"));
	EXPECT_FALSE(ClassDB::class_exists("CdbNope"));
	EXPECT_EQ(u8(ClassDB::get_parent_class("CdbTriangle")), "CdbPolygon");
	EXPECT_EQ(u8(ClassDB::get_parent_class("CdbShape")), "Object");
	EXPECT_EQ(u8(ClassDB::get_parent_class("Object")), "");
	EXPECT_EQ(u8(ClassDB::get_parent_class_nocheck("CdbNope")), "");

	EXPECT_TRUE(ClassDB::is_parent_class("CdbTriangle", "CdbShape"));
	EXPECT_TRUE(ClassDB::is_parent_class("CdbTriangle", "Object"));
	EXPECT_FALSE(ClassDB::is_parent_class("CdbShape", "CdbTriangle"));
	// Any name is its own ancestor, registered or not.
	EXPECT_TRUE(ClassDB::is_parent_class("CdbNope", "CdbNope"));
	EXPECT_FALSE(ClassDB::is_parent_class(StringName(), "Object"));
	EXPECT_TRUE(errors.records.empty());

	EXPECT_FALSE(ClassDB::is_parent_class("CdbNope", "Object"));
	EXPECT_EQ(ClassDB::get_api_type("CdbNope"), ClassDB::API_NONE);
	EXPECT_EQ(u8(ClassDB::get_category("CdbNope")), "");
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!ti\" is true. Returned: StringName()", "Cannot get class 'CdbNope'." },
	                             { "Condition \"!ti\" is true. Returned: API_NONE", "Cannot get class 'CdbNope'." },
	                             { "Condition \"!classes.has(p_node)\" is true. Returned: StringName()", "" },
	                         }));
	EXPECT_EQ(errors.records[0].function, "_get_parent_class");
	EXPECT_EQ(errors.records[1].function, "get_api_type");

	EXPECT_EQ(ClassDB::get_api_type("CdbPolygon"), ClassDB::API_CORE);
	EXPECT_EQ(ClassDB::get_api_type("CdbEditorTool"), ClassDB::API_EDITOR);

	List<StringName> inheriters;
	ClassDB::get_inheriters_from_class("CdbShape", &inheriters);
	std::vector<std::string> all = names(inheriters);
	std::sort(all.begin(), all.end());
	EXPECT_EQ(all, (std::vector<std::string>{ "CdbPolygon", "CdbTriangle" }));

	List<StringName> direct;
	ClassDB::get_direct_inheriters_from_class("CdbShape", &direct);
	EXPECT_EQ(names(direct), (std::vector<std::string>{ "CdbPolygon" }));
}

TEST_F(ClassDBTest, ClassListHoldsEachClassOnceInNameRecordOrder) {
	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	int seen_polygon = 0;
	const StringName *previous = nullptr;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		if (E->get() == "CdbPolygon") {
			seen_polygon++;
		}
		if (previous) {
			EXPECT_TRUE(*previous < E->get());
		}
		previous = &E->get();
	}
	EXPECT_EQ(seen_polygon, 1);
}

TEST_F(ClassDBTest, InstanceByNameAndItsRefusals) {
	Object *polygon = ClassDB::instance("CdbPolygon");
	ASSERT_NE(polygon, nullptr);
	EXPECT_EQ(polygon->get_class(), "CdbPolygon");
	EXPECT_EQ(u8(polygon->get_class_name()), "CdbPolygon");
	memdelete(polygon);

	ErrorCapture errors;
	EXPECT_EQ(ClassDB::instance("CdbShape"), nullptr);
	EXPECT_EQ(ClassDB::instance("CdbNope"), nullptr);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!ti->creation_func\" is true. Returned: nullptr", "Class 'CdbShape' or its base class cannot be instantiated." },
	                             { "Condition \"!ti\" is true. Returned: nullptr", "Cannot get class 'CdbNope'." },
	                         }));
	EXPECT_EQ(errors.records[0].function, "instance");

	errors.clear();
	EXPECT_FALSE(ClassDB::can_instance("CdbShape")); // Refused silently.
	EXPECT_TRUE(ClassDB::can_instance("CdbTriangle"));
	EXPECT_TRUE(errors.records.empty());
	EXPECT_FALSE(ClassDB::can_instance("CdbNope"));
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!ti\" is true. Returned: false", "Cannot get class 'CdbNope'." } }));
}

TEST_F(ClassDBTest, CompatibilityNamesCreateTheCurrentClass) {
	ClassDB::add_compatibility_class("CdbOldPolygon", "CdbPolygon");
	ClassDB::add_compatibility_class("CdbOldGone", "CdbGone");

	Object *made = ClassDB::instance("CdbOldPolygon");
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->get_class(), "CdbPolygon");
	memdelete(made);
	EXPECT_TRUE(ClassDB::is_class_enabled("CdbOldPolygon"));

	ErrorCapture errors;
	EXPECT_EQ(ClassDB::instance("CdbOldGone"), nullptr);
	// can_instance does not follow compatibility names.
	EXPECT_FALSE(ClassDB::can_instance("CdbOldPolygon"));
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!ti\" is true. Returned: nullptr", "Cannot get class 'CdbOldGone'." },
	                             { "Condition \"!ti\" is true. Returned: false", "Cannot get class 'CdbOldPolygon'." },
	                         }));
}

TEST_F(ClassDBTest, EditorClassesOnlyInstanceInTheEditor) {
	ErrorCapture errors;
	EXPECT_EQ(ClassDB::instance("CdbEditorTool"), nullptr);
	EXPECT_FALSE(ClassDB::can_instance("CdbEditorTool"));
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Class 'CdbEditorTool' can only be instantiated by editor.", "" } }));

	Object *tool = nullptr;
	bool can = false;
	{
		Engine engine;
		engine.set_editor_hint(true);
		tool = ClassDB::instance("CdbEditorTool");
		can = ClassDB::can_instance("CdbEditorTool");
	}
	ASSERT_NE(tool, nullptr);
	EXPECT_TRUE(can);
	EXPECT_EQ(tool->get_class(), "CdbEditorTool");
	memdelete(tool);
}

TEST_F(ClassDBTest, DisabledClassRefusesInstancingUntilEnabled) {
	ErrorCapture errors;
	ClassDB::set_class_enabled("CdbTriangle", false);
	EXPECT_EQ(ClassDB::instance("CdbTriangle"), nullptr);
	EXPECT_FALSE(ClassDB::can_instance("CdbTriangle"));
	EXPECT_FALSE(ClassDB::is_class_enabled("CdbTriangle"));
	ClassDB::set_class_enabled("CdbTriangle", true);
	ClassDB::set_class_enabled("CdbNope", false);
	EXPECT_FALSE(ClassDB::is_class_enabled("CdbNope"));

	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"ti->disabled\" is true. Returned: nullptr", "Class 'CdbTriangle' is disabled." },
	                             { "Condition \"!classes.has(p_class)\" is true.", "Request for nonexistent class 'CdbNope'." },
	                             { "Condition \"!ti\" is true. Returned: false", "Cannot get class 'CdbNope'." },
	                         }));

	Object *made = ClassDB::instance("CdbTriangle");
	ASSERT_NE(made, nullptr);
	memdelete(made);
	EXPECT_TRUE(ClassDB::is_class_enabled("CdbTriangle"));
}

TEST_F(ClassDBTest, AddingAClassTwiceKeepsTheFirstRecord) {
	ErrorCapture errors;
	ClassDB::_add_class2("CdbPolygon", "Object");
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"classes.has(name)\" is true.", "Class 'CdbPolygon' already exists." } }));
	EXPECT_EQ(errors.last().function, "_add_class2");
	EXPECT_EQ(u8(ClassDB::get_parent_class("CdbPolygon")), "CdbShape");
	EXPECT_TRUE(ClassDB::has_method("CdbPolygon", "sum3"));
	EXPECT_TRUE(ClassDB::can_instance("CdbPolygon"));
}

void broken_ancestries() {
	{
		ErrorCapture errors;
		// The parent is not registered: the class is, without a parent link.
		ClassDB::_add_class2("CdbOrphan", "CdbMissingParent");
		CHILD_CHECK(lines(errors) == (ErrorLines{ { "Condition \"!classes.has(ti.inherits)\" is true.", "" } }));
		CHILD_CHECK(ClassDB::class_exists("CdbOrphan"));
		CHILD_CHECK(ClassDB::get_parent_class("CdbOrphan") == "CdbMissingParent");
		CHILD_CHECK(ClassDB::is_parent_class("CdbOrphan", "CdbMissingParent"));

		// A class naming itself as parent gets no link to itself: lookups end.
		errors.clear();
		ClassDB::_add_class2("CdbSelf", "CdbSelf");
		CHILD_CHECK(lines(errors) == (ErrorLines{ { "Condition \"!classes.has(ti.inherits)\" is true.", "" } }));
		CHILD_CHECK(!ClassDB::has_method("CdbSelf", "anything"));
		CHILD_CHECK(ClassDB::get_method("CdbSelf", "anything") == nullptr);

		// A later registration closes a loop of names: walks still end.
		ClassDB::_add_class2("CdbLoopA", "CdbLoopB");
		ClassDB::_add_class2("CdbLoopB", "CdbLoopA");
		errors.clear();
		CHILD_CHECK(!ClassDB::is_parent_class("CdbLoopA", "Object"));
		CHILD_CHECK(errors.count() == 1);
		CHILD_CHECK(errors.last().message == "The ancestry of class 'CdbLoopA' loops.");
		CHILD_CHECK(!ClassDB::has_method("CdbLoopB", "anything"));
	}
}

TEST_F(ClassDBTest, BrokenAncestriesInAChild) {
	run_in_child(&broken_ancestries);
}

// --- registration templates ---

class CdbLateParent : public Object {
	QNCLASS(CdbLateParent, Object);

public:
	void parent_method() {}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("parent_method"), &CdbLateParent::parent_method);
	}
};

class CdbLateChild : public CdbLateParent {
	QNCLASS(CdbLateChild, CdbLateParent);
};

class CdbFirstMadeObject : public Object {
	QNCLASS(CdbFirstMadeObject, Object);
};

// Never set up: no object of it is made and no template registers it.
class CdbNeverSetUp : public Object {
	QNCLASS(CdbNeverSetUp, Object);

public:
	void hidden() {}
};

TEST_F(ClassDBTest, SubclassRegisteredBeforeItsParent) {
	ClassDB::register_class<CdbLateChild>();
	EXPECT_TRUE(ClassDB::is_class_exposed("CdbLateChild"));
	EXPECT_TRUE(ClassDB::class_exists("CdbLateParent"));
	EXPECT_FALSE(ClassDB::is_class_exposed("CdbLateParent"));
	EXPECT_FALSE(ClassDB::can_instance("CdbLateParent"));
	EXPECT_TRUE(ClassDB::has_method("CdbLateParent", "parent_method", true));

	ClassDB::register_class<CdbLateParent>();
	EXPECT_TRUE(ClassDB::is_class_exposed("CdbLateParent"));
	EXPECT_TRUE(ClassDB::can_instance("CdbLateParent"));
	EXPECT_EQ(ClassDB::classes.getptr("CdbLateParent")->class_ptr, CdbLateParent::get_class_ptr_static());

	// A second registration changes nothing and reports nothing.
	ErrorCapture errors;
	ClassDB::register_class<CdbLateParent>();
	EXPECT_TRUE(errors.records.empty());
	EXPECT_TRUE(ClassDB::can_instance("CdbLateParent"));
}

TEST_F(ClassDBTest, FirstObjectEntersAnUnregisteredClass) {
	EXPECT_FALSE(ClassDB::class_exists("CdbFirstMadeObject"));
	CdbFirstMadeObject *object = memnew(CdbFirstMadeObject);
	EXPECT_TRUE(ClassDB::class_exists("CdbFirstMadeObject"));
	EXPECT_FALSE(ClassDB::is_class_exposed("CdbFirstMadeObject"));
	EXPECT_FALSE(ClassDB::can_instance("CdbFirstMadeObject"));
	EXPECT_EQ(u8(ClassDB::get_parent_class("CdbFirstMadeObject")), "Object");
	memdelete(object);
}

// Counts its set-ups; the pause keeps the first one running while the
// other threads make their first objects.
class CdbRacedSetUp : public Object {
	QNCLASS(CdbRacedSetUp, Object);

public:
	static std::atomic<int> bind_calls;

protected:
	static void _bind_methods() {
		bind_calls.fetch_add(1);
		usleep(50000);
	}
};

std::atomic<int> CdbRacedSetUp::bind_calls{ 0 };

TEST_F(ClassDBTest, FirstObjectsOnSeveralThreadsSetTheClassUpOnce) {
	ErrorCapture errors;
	std::atomic<bool> go{ false };
	std::atomic<int> saw_record{ 0 };
	std::vector<std::thread> threads;
	for (int i = 0; i < 8; i++) {
		threads.emplace_back([&]() {
			while (!go.load()) {
				std::this_thread::yield();
			}
			CdbRacedSetUp *object = memnew(CdbRacedSetUp);
			// A thread that did not run the set-up waited for it.
			if (ClassDB::class_exists("CdbRacedSetUp") && CdbRacedSetUp::bind_calls.load() == 1) {
				saw_record.fetch_add(1);
			}
			memdelete(object);
		});
	}
	go.store(true);
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(CdbRacedSetUp::bind_calls.load(), 1);
	EXPECT_EQ(saw_record.load(), 8);
	EXPECT_TRUE(errors.records.empty());
}

// Larger than any allocation can be.
class CdbUnallocatable : public Object {
	QNCLASS(CdbUnallocatable, Object);

	char payload[size_t(1) << 41];

public:
	char first() const { return payload[0]; }
};

TEST_F(ClassDBTest, CreatorGivesNullWhenTheAllocationFails) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
	// The sanitizer's allocator aborts on such a request unless told to
	// fail it (the test environment does).
	const char *asan_options = getenv("ASAN_OPTIONS");
	if (!asan_options || !strstr(asan_options, "allocator_may_return_null=1")) {
		GTEST_SKIP() << "needs ASAN_OPTIONS=allocator_may_return_null=1";
	}
#endif
#endif
	ClassDB::register_class<CdbUnallocatable>();
	ASSERT_TRUE(ClassDB::can_instance("CdbUnallocatable"));
	ErrorCapture errors;
	EXPECT_EQ(ClassDB::instance("CdbUnallocatable"), nullptr);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!mem\" is true. Returned: nullptr", "" } }));
}

TEST_F(ClassDBTest, FactoryClassesCreateThroughTheirFactory) {
	EXPECT_TRUE(ClassDB::is_class_exposed("CdbFactoryMade"));
	ErrorCapture errors;
	EXPECT_EQ(ClassDB::instance("CdbFactoryMade"), nullptr); // No factory: null, no line.
	EXPECT_TRUE(errors.records.empty());

	CdbFactoryMade::factory_installed = true;
	Object *made = ClassDB::instance("CdbFactoryMade");
	CdbFactoryMade::factory_installed = false;
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->get_class(), "CdbFactoryMade");
	memdelete(made);
}

TEST_F(ClassDBTest, ResourceExtensionsFollowTheClassTree) {
	// CdbResourceChild re-ran its parent's hook: "cdbres" stays with the
	// class that recorded it first.
	ClassDB::add_resource_base_extension("cdbres", "CdbPolygon");

	List<String> all;
	ClassDB::get_resource_base_extensions(&all);
	std::vector<std::string> listed = names(all);
	EXPECT_EQ(std::count(listed.begin(), listed.end(), "cdbres"), 1);
	EXPECT_EQ(std::count(listed.begin(), listed.end(), "cdbmat"), 1);

	auto extensions_of = [](const char *p_class) {
		List<String> found;
		ClassDB::get_extensions_for_type(p_class, &found);
		std::set<std::string> out;
		for (const std::string &e : names(found)) {
			if (e.rfind("cdb", 0) == 0) {
				out.insert(e);
			}
		}
		return out;
	};
	EXPECT_EQ(extensions_of("CdbResourceLike"), (std::set<std::string>{ "cdbres", "cdbmat" }));
	EXPECT_EQ(extensions_of("CdbMaterialLike"), (std::set<std::string>{ "cdbres", "cdbmat" }));
	EXPECT_EQ(extensions_of("CdbResourceChild"), (std::set<std::string>{ "cdbres" }));
	EXPECT_EQ(extensions_of("CdbPolygon"), (std::set<std::string>{}));
}

// --- methods ---

TEST_F(ClassDBTest, MethodLookupGoesUpTheChain) {
	MethodBind *from_shape = ClassDB::get_method("CdbShape", "get_sides");
	ASSERT_NE(from_shape, nullptr);
	EXPECT_EQ(ClassDB::get_method("CdbTriangle", "get_sides"), from_shape);
	EXPECT_EQ(u8(from_shape->get_name()), "get_sides");
	EXPECT_EQ(ClassDB::get_method("CdbShape", "flip"), nullptr);

	ErrorCapture errors;
	EXPECT_EQ(ClassDB::get_method("CdbNope", "get_sides"), nullptr);
	EXPECT_FALSE(ClassDB::has_method("CdbNope", "get_sides"));
	EXPECT_TRUE(errors.records.empty());

	EXPECT_TRUE(ClassDB::has_method("CdbTriangle", "get_sides"));
	EXPECT_FALSE(ClassDB::has_method("CdbTriangle", "get_sides", true));
	EXPECT_TRUE(ClassDB::has_method("CdbTriangle", "flip", true));
	EXPECT_FALSE(ClassDB::has_method("CdbShape", "_draw_shape")); // Virtual methods do not count.

	CdbTriangle *triangle = memnew(CdbTriangle);
	Variant::CallError ce;
	const Variant seven = 7;
	const Variant *args[1] = { &seven };
	ClassDB::get_method("CdbTriangle", "set_sides")->call(triangle, args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(triangle->sides, 7);
	memdelete(triangle);
}

TEST_F(ClassDBTest, DefaultsAreStoredLastArgumentFirst) {
	MethodBind *sum3 = ClassDB::get_method("CdbPolygon", "sum3");
	ASSERT_NE(sum3, nullptr);
	ASSERT_EQ(sum3->get_default_argument_count(), 2);
	EXPECT_EQ(int(sum3->get_default_arguments()[0]), 20);
	EXPECT_EQ(int(sum3->get_default_arguments()[1]), 10);

	List<MethodInfo> methods;
	ClassDB::get_method_list("CdbPolygon", &methods, true);
	const MethodInfo *info = find_method(methods, "sum3");
	ASSERT_NE(info, nullptr);
	ASSERT_EQ(info->default_arguments.size(), 2);
	EXPECT_EQ(int(info->default_arguments[0]), 10);
	EXPECT_EQ(int(info->default_arguments[1]), 20);

	CdbPolygon *polygon = memnew(CdbPolygon);
	Variant::CallError ce;
	const Variant one = 1;
	const Variant *args[1] = { &one };
	EXPECT_EQ(int(sum3->call(polygon, args, 1, ce)), 1 + 10 * 100 + 20 * 10000);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	memdelete(polygon);
}

TEST_F(ClassDBTest, MethodListDescribesEveryBind) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("CdbPolygon", &methods);
	// Own virtual methods, own bound methods in order, then the parent's.
	List<MethodInfo> object_methods;
	ClassDB::get_method_list("Object", &object_methods, true);
	EXPECT_EQ(method_names(methods), then_object({ "_compute", "set_corner", "get_corner", "get_area", "sum3", "name_two", "gather",
	                                                 "_draw_shape", "set_sides", "get_sides", "set_label", "get_label" },
	                                     method_names(object_methods)));

	const MethodInfo *compute = find_method(methods, "_compute");
	EXPECT_EQ(compute->flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_VIRTUAL));
	EXPECT_EQ(compute->return_info.type, Variant::INT);

	const MethodInfo *get_corner = find_method(methods, "get_corner");
	EXPECT_EQ(get_corner->flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	EXPECT_EQ(get_corner->return_info.type, Variant::INT);
	ASSERT_EQ(get_corner->arguments.size(), 1);
	EXPECT_EQ(u8(get_corner->arguments[0].name), "index");
	EXPECT_EQ(get_corner->id, ClassDB::get_method("CdbPolygon", "get_corner")->get_method_id());

	// Fewer names than arguments: the rest are named by position.
	const MethodInfo *name_two = find_method(methods, "name_two");
	ASSERT_EQ(name_two->arguments.size(), 2);
	EXPECT_EQ(u8(name_two->arguments[0].name), "first");
	EXPECT_EQ(u8(name_two->arguments[1].name), "arg1");

	EXPECT_EQ(find_method(methods, "gather")->flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_VARARG));

	// The setters and getters of the class's own properties can be left out.
	List<MethodInfo> without;
	ClassDB::get_method_list("CdbPolygon", &without, true, true);
	EXPECT_EQ(method_names(without), (std::vector<std::string>{ "_compute", "sum3", "name_two", "gather" }));

	// A disabled class adds nothing, but the walk goes on past it.
	ClassDB::set_class_enabled("CdbPolygon", false);
	List<MethodInfo> past_disabled;
	ClassDB::get_method_list("CdbTriangle", &past_disabled);
	ClassDB::set_class_enabled("CdbPolygon", true);
	EXPECT_EQ(method_names(past_disabled), then_object({ "flip", "_draw_shape", "set_sides", "get_sides", "set_label", "get_label" }, method_names(object_methods)));
}

TEST_F(ClassDBTest, BindingRefusals) {
	ErrorCapture errors;

	// CdbPolygon cannot rebind a method that its parent binds.
	EXPECT_EQ(ClassDB::bind_method(D_METHOD("get_sides"), &CdbPolygon::get_sides_again), nullptr);
	// The class has never been set up.
	EXPECT_EQ(ClassDB::bind_method(D_METHOD("hidden"), &CdbNeverSetUp::hidden), nullptr);
	EXPECT_EQ(ClassDB::bind_method(D_METHOD("one_arg", "a", "b"), &CdbPolygon::one_arg), nullptr);
	EXPECT_EQ(ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, nullptr, D_METHOD("none"), nullptr, 0), nullptr);

	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"has_method(instance_type, mdname)\" is true. Returned: nullptr", "Class CdbPolygon already has a method get_sides." },
	                             { "Method failed. Returning: nullptr", "Couldn't bind method 'hidden' for instance 'CdbNeverSetUp'." },
	                             { "Method failed. Returning: nullptr", "Method definition provides more arguments than the method actually has 'CdbPolygon::one_arg'." },
	                             { "Condition \"!p_bind\" is true. Returned: nullptr", "" },
	                         }));
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.function, "bind_methodfi");
	}
	EXPECT_FALSE(ClassDB::has_method("CdbPolygon", "one_arg"));

	errors.clear();
	EXPECT_EQ(ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "gather", &CdbPolygon::gather), nullptr);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Method failed. Returning: nullptr", "Method already bound: CdbPolygon::gather." } }));
	EXPECT_EQ(errors.last().function, "bind_vararg_method");
}

TEST_F(ClassDBTest, MethodFlagsAndVirtualMethods) {
	ErrorCapture errors;
	ClassDB::set_method_flags("CdbTriangle", "get_sides", METHOD_FLAG_EDITOR); // Only the parent binds it.
	ClassDB::set_method_flags("CdbNope", "get_sides", METHOD_FLAG_EDITOR);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!check->method_map.has(p_method)\" is true.", "" },
	                             { "Condition \"!check\" is true.", "" },
	                         }));
	EXPECT_EQ(ClassDB::get_method("CdbShape", "get_sides")->get_hint_flags(), uint32_t(METHOD_FLAGS_DEFAULT));

	ClassDB::set_method_flags("CdbTriangle", "flip", METHOD_FLAG_EDITOR);
	EXPECT_EQ(ClassDB::get_method("CdbTriangle", "flip")->get_hint_flags(), uint32_t(METHOD_FLAG_EDITOR));
	ClassDB::set_method_flags("CdbTriangle", "flip", METHOD_FLAGS_DEFAULT);

	List<MethodInfo> virtuals;
	ClassDB::get_virtual_methods("CdbTriangle", &virtuals);
	List<MethodInfo> object_virtuals;
	ClassDB::get_virtual_methods("Object", &object_virtuals, true);
	EXPECT_EQ(method_names(virtuals), then_object({ "_compute", "_draw_shape" }, method_names(object_virtuals)));

	// Filed as given with the virtual flag off; twice means listed twice.
	MethodInfo hook("_cdb_hook");
	hook.flags = METHOD_FLAG_EDITOR;
	ClassDB::add_virtual_method("CdbSingletonish", hook, false);
	ClassDB::add_virtual_method("CdbSingletonish", hook, false);
	List<MethodInfo> hooks;
	ClassDB::get_virtual_methods("CdbSingletonish", &hooks, true);
	EXPECT_EQ(method_names(hooks), (std::vector<std::string>{ "_cdb_hook", "_cdb_hook" }));
	EXPECT_EQ(hooks.front()->get().flags, uint32_t(METHOD_FLAG_EDITOR));
	List<MethodInfo> own;
	ClassDB::get_virtual_methods("CdbPolygon", &own, true);
	EXPECT_EQ(method_names(own), (std::vector<std::string>{ "_compute" }));

	errors.clear();
	ClassDB::add_virtual_method("CdbNope", hook);
	ClassDB::get_virtual_methods("CdbNope", &own);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!classes.has(p_class)\" is true.", "Request for nonexistent class 'CdbNope'." },
	                             { "Condition \"!classes.has(p_class)\" is true.", "Request for nonexistent class 'CdbNope'." },
	                         }));
}

// --- constants, enumerations and signals ---

TEST_F(ClassDBTest, IntegerConstantsAndEnumerations) {
	bool found = false;
	EXPECT_EQ(ClassDB::get_integer_constant("CdbTriangle", "KIND_SOLID", &found), 1);
	EXPECT_TRUE(found);
	EXPECT_EQ(ClassDB::get_integer_constant("CdbPolygon", "SIDES_MAX"), 128);
	EXPECT_EQ(ClassDB::get_integer_constant("CdbShape", "SIDES_MAX"), 64);
	EXPECT_EQ(ClassDB::get_integer_constant("CdbPolygon", "NO_SUCH", &found), 0);
	EXPECT_FALSE(found);
	EXPECT_EQ(ClassDB::get_integer_constant("CdbNope", "SIDES_MAX", &found), 0);
	EXPECT_FALSE(found);

	List<String> constants;
	ClassDB::get_integer_constant_list("CdbPolygon", &constants);
	List<String> object_constants;
	ClassDB::get_integer_constant_list("Object", &object_constants, true);
	EXPECT_EQ(names(constants), then_object({ "SIDES_MAX", "WINDING_CW", "WINDING_CCW", "KIND_FLAT", "KIND_SOLID", "SIDES_MAX" }, names(object_constants)));

	// "CdbShape.Kind" files under "Kind".
	List<StringName> kind;
	ClassDB::get_enum_constants("CdbTriangle", "Kind", &kind);
	EXPECT_EQ(names(kind), (std::vector<std::string>{ "KIND_FLAT", "KIND_SOLID" }));
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("CdbTriangle", "WINDING_CCW")), "Winding");
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("CdbTriangle", "KIND_FLAT", true)), "");
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("CdbPolygon", "SIDES_MAX")), "");
	EXPECT_TRUE(ClassDB::has_enum("CdbPolygon", "Kind"));
	EXPECT_FALSE(ClassDB::has_enum("CdbPolygon", "Kind", true));
	List<StringName> enums;
	ClassDB::get_enum_list("CdbPolygon", &enums);
	List<StringName> object_enums;
	ClassDB::get_enum_list("Object", &object_enums, true);
	EXPECT_EQ(names(enums), then_object({ "Winding", "Kind" }, names(object_enums)));

	ErrorCapture errors;
	ClassDB::bind_integer_constant("CdbPolygon", StringName(), "SIDES_MAX", 5);
	ClassDB::bind_integer_constant("CdbNope", StringName(), "X", 5);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Method failed.", "" }, { "Condition \"!type\" is true.", "" } }));
	EXPECT_EQ(ClassDB::get_integer_constant("CdbPolygon", "SIDES_MAX"), 128);
}

TEST_F(ClassDBTest, Signals) {
	MethodInfo changed;
	EXPECT_TRUE(ClassDB::get_signal("CdbTriangle", "changed", &changed));
	EXPECT_EQ(u8(changed.name), "changed");
	ASSERT_EQ(changed.arguments.size(), 1);
	EXPECT_EQ(changed.arguments[0].type, Variant::INT);
	EXPECT_TRUE(ClassDB::has_signal("CdbTriangle", "changed"));
	EXPECT_FALSE(ClassDB::get_signal("CdbTriangle", "nothing"));

	List<MethodInfo> own;
	ClassDB::get_signal_list("CdbPolygon", &own, true);
	EXPECT_EQ(own.size(), 0);
	List<MethodInfo> all;
	ClassDB::get_signal_list("CdbPolygon", &all);
	List<MethodInfo> object_signals;
	ClassDB::get_signal_list("Object", &object_signals, true);
	EXPECT_EQ(method_names(all), then_object({ "changed" }, method_names(object_signals)));

	ErrorCapture errors;
	EXPECT_FALSE(ClassDB::has_signal("CdbNope", "changed"));
	EXPECT_TRUE(errors.records.empty());
	ClassDB::add_signal("CdbTriangle", MethodInfo("changed"));
	ClassDB::get_signal_list("CdbNope", &all);
	ClassDB::add_signal("CdbNope", MethodInfo("x"));
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"check->signal_map.has(sname)\" is true.", "Class 'CdbTriangle' already has signal 'changed'." },
	                             { "Condition \"!type\" is true.", "" },
	                             { "Condition \"!type\" is true.", "" },
	                         }));
	// The refused signal left the registered one as it was.
	EXPECT_TRUE(ClassDB::get_signal("CdbTriangle", "changed", &changed));
	EXPECT_EQ(changed.arguments.size(), 1);
}

// --- properties ---

TEST_F(ClassDBTest, PropertiesGoThroughTheirSettersAndGetters) {
	CdbTriangle *triangle = memnew(CdbTriangle);
	bool valid = false;

	EXPECT_TRUE(ClassDB::set_property(triangle, "sides", 5, &valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(triangle->sides, 5);
	Variant value;
	EXPECT_TRUE(ClassDB::get_property(triangle, "sides", value));
	EXPECT_EQ(value, Variant(5));

	// A call error of the setter: known property, not valid.
	EXPECT_TRUE(ClassDB::set_property(triangle, "sides", "five", &valid));
	EXPECT_FALSE(valid);
	EXPECT_EQ(triangle->sides, 5);

	// Read-only: nothing is called.
	valid = true;
	EXPECT_TRUE(ClassDB::set_property(triangle, "area", 1, &valid));
	EXPECT_FALSE(valid);
	EXPECT_TRUE(ClassDB::get_property(triangle, "area", value));
	EXPECT_EQ(value, Variant(50));

	// The index goes first.
	EXPECT_TRUE(ClassDB::set_property(triangle, "corner_3", 9, &valid));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(ClassDB::get_property(triangle, "corner_3", value));
	EXPECT_EQ(value, Variant(9));
	EXPECT_EQ(triangle->calls, (std::vector<std::string>{ "set_corner(3, 9)", "get_corner(3)" }));

	// Constants read as properties.
	EXPECT_TRUE(ClassDB::get_property(triangle, "WINDING_CCW", value));
	EXPECT_EQ(value, Variant(1));

	valid = true;
	EXPECT_FALSE(ClassDB::set_property(triangle, "nothing", 1, &valid));
	EXPECT_TRUE(valid); // Untouched.
	EXPECT_FALSE(ClassDB::get_property(triangle, "nothing", value));
	memdelete(triangle);

	ErrorCapture errors;
	EXPECT_FALSE(ClassDB::set_property(nullptr, "sides", 1));
	EXPECT_FALSE(ClassDB::get_property(nullptr, "sides", value));
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Parameter \"p_object\" is null.", "" }, { "Parameter \"p_object\" is null.", "" } }));
}

TEST_F(ClassDBTest, PropertyQueries) {
	bool valid = false;
	EXPECT_EQ(ClassDB::get_property_index("CdbTriangle", "corner_3", &valid), 3);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::get_property_index("CdbTriangle", "sides", &valid), -1);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::get_property_index("CdbTriangle", "nothing", &valid), -1);
	EXPECT_FALSE(valid);
	EXPECT_EQ(ClassDB::get_property_type("CdbTriangle", "label", &valid), Variant::STRING);
	EXPECT_EQ(ClassDB::get_property_type("CdbTriangle", "nothing", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_EQ(u8(ClassDB::get_property_setter("CdbTriangle", "area")), "");
	EXPECT_EQ(u8(ClassDB::get_property_getter("CdbTriangle", "area")), "get_area");
	EXPECT_EQ(u8(ClassDB::get_property_setter("CdbTriangle", "sides")), "set_sides");
	EXPECT_TRUE(ClassDB::has_property("CdbTriangle", "sides"));
	EXPECT_FALSE(ClassDB::has_property("CdbTriangle", "sides", true));
	EXPECT_FALSE(ClassDB::has_property("CdbNope", "sides"));
}

TEST_F(ClassDBTest, AddPropertyRefusals) {
	ErrorCapture errors;
	ClassDB::add_property("CdbPolygon", PropertyInfo(Variant::INT, "p1"), "no_setter", "get_area");
	ClassDB::add_property("CdbPolygon", PropertyInfo(Variant::INT, "p2"), "get_area", "get_area");
	ClassDB::add_property("CdbPolygon", PropertyInfo(Variant::INT, "p3"), "", "no_getter");
	ClassDB::add_property("CdbPolygon", PropertyInfo(Variant::INT, "p4"), "", "get_corner");
	ClassDB::add_property("CdbPolygon", PropertyInfo(Variant::INT, "area"), "", "get_area");
	ClassDB::add_property("CdbNope", PropertyInfo(Variant::INT, "p5"), "", "");
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!mb_set\" is true.", "Invalid setter 'CdbPolygon::no_setter' for property 'p1'." },
	                             { "Condition \"mb_set->get_argument_count() != exp_args\" is true.", "Invalid function for setter 'CdbPolygon::get_area for property 'p2'." },
	                             { "Condition \"!mb_get\" is true.", "Invalid getter 'CdbPolygon::no_getter' for property 'p3'." },
	                             { "Condition \"mb_get->get_argument_count() != exp_args\" is true.", "Invalid function for getter 'CdbPolygon::get_corner' for property: 'p4'." },
	                             { "Condition \"type->property_setget.has(p_pinfo.name)\" is true.", "Object 'CdbPolygon' already has property 'area'." },
	                             { "Condition \"!type\" is true.", "" },
	                         }));
	for (const char *p : { "p1", "p2", "p3", "p4" }) {
		EXPECT_FALSE(ClassDB::has_property("CdbPolygon", p)) << p;
	}
	List<PropertyInfo> own;
	ClassDB::get_property_list("CdbPolygon", &own, true);
	EXPECT_EQ(own.size(), 2);
}

TEST_F(ClassDBTest, PropertyListsWithGroupsAndValidation) {
	List<PropertyInfo> list;
	ClassDB::get_property_list("CdbPolygon", &list);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "corner_3", "area", "sides", "Looks", "label" }));
	const PropertyInfo &group = list[3];
	EXPECT_EQ(group.type, Variant::NIL);
	EXPECT_EQ(group.usage, uint32_t(PROPERTY_USAGE_GROUP));
	EXPECT_EQ(u8(group.hint_string), "label");

	CdbPolygon *validator = memnew(CdbPolygon);
	List<PropertyInfo> validated;
	ClassDB::get_property_list("CdbShape", &validated, true, validator);
	memdelete(validator);
	EXPECT_EQ(validated[0].hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(u8(validated[0].hint_string), "3,64,1");

	List<PropertyInfo> again;
	ClassDB::get_property_list("CdbShape", &again, true);
	EXPECT_EQ(again[0].hint, PROPERTY_HINT_NONE); // The registered entry is unchanged.
	EXPECT_EQ(u8(again[0].hint_string), "");
}

// --- the per-class chains of the class declaration ---

TEST_F(ClassDBTest, PropertyListChainAddsACategoryPerClass) {
	CdbTriangle *triangle = memnew(CdbTriangle);
	List<PropertyInfo> forward;
	triangle->list_properties(&forward, false);
	List<PropertyInfo> reversed;
	triangle->list_properties(&reversed, true);

	EXPECT_EQ(names(forward), (std::vector<std::string>{
	                              "CdbShape", "sides", "Looks", "label", "CdbPolygon", "corner_3", "area", "dynamic_flag", "CdbTriangle" }));
	EXPECT_EQ(names(reversed), (std::vector<std::string>{
	                               "CdbTriangle", "CdbPolygon", "corner_3", "area", "dynamic_flag", "CdbShape", "sides", "Looks", "label" }));

	const PropertyInfo &category = forward[0];
	EXPECT_EQ(category.type, Variant::NIL);
	EXPECT_EQ(category.usage, uint32_t(PROPERTY_USAGE_CATEGORY));
	EXPECT_EQ(forward[1].hint, PROPERTY_HINT_RANGE); // The object validated its entries.
	memdelete(triangle);
}

TEST_F(ClassDBTest, SetAndGetChainsOfferTheRootClassFirst) {
	CdbTriangle *triangle = memnew(CdbTriangle);
	EXPECT_TRUE(triangle->set_through_hooks("shared", 1));
	EXPECT_TRUE(triangle->set_through_hooks("polygon_only", 1));
	EXPECT_FALSE(triangle->set_through_hooks("nothing", 1));
	EXPECT_EQ(triangle->hooks, (std::vector<std::string>{ "CdbShape set shared", "CdbPolygon set polygon_only" }));

	Variant value;
	EXPECT_TRUE(triangle->get_through_hooks("shared", value));
	EXPECT_EQ(u8(value), "from shape");
	EXPECT_TRUE(triangle->get_through_hooks("dynamic_flag", value));
	EXPECT_EQ(value, Variant(true));
	EXPECT_FALSE(triangle->get_through_hooks("nothing", value));
	memdelete(triangle);
}

// --- default values ---

TEST_F(ClassDBTest, DefaultValuesComeFromAFreshInstanceOnce) {
	int objects = ObjectDB::get_object_count();
	bool found = false;
	EXPECT_EQ(ClassDB::class_get_default_property_value("CdbDefaults", "speed", &found), Variant(7));
	EXPECT_TRUE(found);
	EXPECT_EQ(ObjectDB::get_object_count(), objects); // The instance is gone.
	// Recorded during registration: the instance's 12345 does not replace it.
	EXPECT_EQ(ClassDB::class_get_default_property_value("CdbDefaults", "seed", &found), Variant(0));
	EXPECT_TRUE(found);
	EXPECT_EQ(ClassDB::class_get_default_property_value("CdbDefaults", "nothing", &found), Variant());
	EXPECT_FALSE(found);

	// Inherited and hook-provided entries count; groups and categories do not.
	EXPECT_EQ(ClassDB::class_get_default_property_value("CdbTriangle", "label", &found), Variant("shape"));
	EXPECT_EQ(ClassDB::class_get_default_property_value("CdbTriangle", "dynamic_flag", &found), Variant(true));
	EXPECT_TRUE(found);
	ClassDB::class_get_default_property_value("CdbTriangle", "Looks", &found);
	EXPECT_FALSE(found);
	ClassDB::class_get_default_property_value("CdbTriangle", "CdbShape", &found);
	EXPECT_FALSE(found);

	// A class that cannot be instanced has only the recorded values, and is
	// cached all the same.
	ClassDB::set_property_default_value("CdbShape", "label", "recorded");
	EXPECT_EQ(ClassDB::class_get_default_property_value("CdbShape", "label", &found), Variant("recorded"));
	EXPECT_TRUE(found);
	ClassDB::class_get_default_property_value("CdbShape", "sides", &found);
	EXPECT_FALSE(found);
	EXPECT_TRUE(ClassDB::default_values_cached.has("CdbShape"));
}

CdbSingletonish *the_singleton = nullptr;

TEST_F(ClassDBTest, DefaultValuesOfASingletonClassComeFromTheSingleton) {
	the_singleton = memnew(CdbSingletonish);
	the_singleton->level = 42;
	ObjectID id = the_singleton->get_instance_id();

	bool found = false;
	Variant level;
	{
		Engine engine;
		engine.add_singleton(Engine::Singleton("CdbSingletonish", the_singleton));
		level = ClassDB::class_get_default_property_value("CdbSingletonish", "level", &found);
	}

	EXPECT_TRUE(found);
	EXPECT_EQ(level, Variant(42));
	EXPECT_EQ(ObjectDB::get_instance(id), the_singleton); // Not deleted.
	memdelete(the_singleton);
	the_singleton = nullptr;
}

// --- API hash and shut-down ---

TEST_F(ClassDBTest, ApiHashIgnoresWhatIsNotApi) {
	uint64_t before = ClassDB::get_api_hash(ClassDB::API_EDITOR);
	EXPECT_EQ(ClassDB::get_api_hash(ClassDB::API_EDITOR), before);

	ClassDB::bind_method(D_METHOD("_hidden"), &CdbEditorTool::hidden);
	ClassDB::add_virtual_method("CdbEditorTool", MethodInfo("_virtual_hook"));
	ClassDB::APIType saved = ClassDB::get_current_api();
	ClassDB::set_current_api(ClassDB::API_EDITOR);
	ClassDB::_add_class2("CdbEditorUnexposed", "Object");
	ClassDB::set_current_api(saved);
	EXPECT_EQ(ClassDB::get_api_hash(ClassDB::API_EDITOR), before);

	ClassDB::bind_method(D_METHOD("more", "a"), &CdbEditorTool::more);
	uint64_t with_method = ClassDB::get_api_hash(ClassDB::API_EDITOR);
	EXPECT_NE(with_method, before);
	ClassDB::bind_integer_constant("CdbEditorTool", StringName(), "TOOL_K", 5);
	EXPECT_NE(ClassDB::get_api_hash(ClassDB::API_EDITOR), with_method);
}

// Set up before the child empties the registry, so that re-adding its
// record by hand and registering it again reaches the template's steps.
class CdbHashProbe : public Object {
	QNCLASS(CdbHashProbe, Object);

public:
	int m1(int p_a) const { return p_a; }
	void m3(int p_a, int p_b, int p_c) {}
	void m3_renamed(int p_a, int p_b, int p_c) {}
	void _private() {}
	void take(const Variant &p_value) {}
};

class CdbTracker : public Reference {
	QNCLASS(CdbTracker, Reference);

public:
	static bool destroyed;
	~CdbTracker() override { destroyed = true; }
};
bool CdbTracker::destroyed = false;

struct ProbeShape {
	bool reversed = false; // Registration order of everything but the property list.
	bool arg_b_renamed = false;
	bool property_list_swapped = false;
	int constant = -1;
};

void build_probe_registry(const ProbeShape &p_shape) {
	ClassDB::cleanup();
	ClassDB::_add_class2("Object", StringName());
	ClassDB::_add_class2("CdbHashProbe", "Object");
	ClassDB::register_virtual_class<CdbHashProbe>();

	auto methods = [&]() {
		ClassDB::bind_method(D_METHOD("m1", "a"), &CdbHashProbe::m1, DEFVAL(3));
		ClassDB::bind_method(D_METHOD("m3", "a", p_shape.arg_b_renamed ? "bee" : "b"), &CdbHashProbe::m3, DEFVAL(9));
		ClassDB::bind_method(D_METHOD("_private"), &CdbHashProbe::_private);
	};
	auto members = [&]() {
		ClassDB::bind_integer_constant("CdbHashProbe", StringName(), "C", p_shape.constant);
		ClassDB::bind_integer_constant("CdbHashProbe", StringName(), "D", 4);
		ClassDB::add_signal("CdbHashProbe", MethodInfo("sig", PropertyInfo(Variant::INT, "x")));
	};
	if (p_shape.reversed) {
		members();
		methods();
	} else {
		methods();
		members();
	}
	const char *first = p_shape.property_list_swapped ? "q" : "p";
	const char *second = p_shape.property_list_swapped ? "p" : "q";
	ClassDB::add_property("CdbHashProbe", PropertyInfo(Variant::INT, first), "m1", "");
	ClassDB::add_property("CdbHashProbe", PropertyInfo(Variant::INT, second), "m1", "");
}

// The hash over one known registration, mixed step by step.
uint64_t expected_probe_hash() {
	uint64_t h = 3805526409u;
	auto mix = [&h](uint64_t v) { h = h * 33 + v; };
	auto text = [](const char *p_text) { return uint64_t(String(p_text).hash()); };

	mix(text("CdbHashProbe"));
	mix(text("Object"));
	// m1(int a = 3) const -> int
	mix(text("m1"));
	mix(1);
	mix(Variant::INT);
	mix(Variant::INT), mix(text("a")), mix(0), mix(5381);
	mix(1);
	mix(3); // The default of argument 0.
	mix(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST);
	// m3(int a, int b, int arg2 = 9)
	mix(text("m3"));
	mix(3);
	mix(Variant::NIL);
	mix(Variant::INT), mix(text("a")), mix(0), mix(5381);
	mix(Variant::INT), mix(text("b")), mix(0), mix(5381);
	mix(Variant::INT), mix(text("arg2")), mix(0), mix(5381);
	mix(1);
	mix(0); // Argument 0 has no default: NIL.
	mix(METHOD_FLAG_NORMAL);
	// Constants, sorted.
	mix(text("C"));
	mix(~uint64_t(0)); // -1 sign-extended.
	mix(text("D"));
	mix(4);
	mix(text("sig"));
	mix(Variant::INT);
	// Properties, sorted: setter m1, no getter.
	mix(text("p")), mix(text("m1")), mix(0);
	mix(text("q")), mix(text("m1")), mix(0);
	// The property list in registration order.
	mix(text("p")), mix(Variant::INT), mix(0), mix(5381), mix(PROPERTY_USAGE_DEFAULT);
	mix(text("q")), mix(Variant::INT), mix(0), mix(5381), mix(PROPERTY_USAGE_DEFAULT);
	return h;
}

void api_hash_and_cleanup() {
	{
		CdbHashProbe::initialize_class();

		// Cleanup deletes every bind: a default value held by one is released.
		{
			Ref<CdbTracker> tracker;
			tracker.instance();
			ClassDB::bind_method(D_METHOD("take", "value"), &CdbHashProbe::take, DEFVAL(RefPtr(tracker)));
		}
		CHILD_CHECK(!CdbTracker::destroyed);
		ClassDB::cleanup();
		CHILD_CHECK(CdbTracker::destroyed);
		List<StringName> classes;
		ClassDB::get_class_list(&classes);
		CHILD_CHECK(classes.size() == 0);
		CHILD_CHECK(!ClassDB::class_exists("Object"));
		CHILD_CHECK(ClassDB::get_api_hash(ClassDB::API_CORE) == 3805526409u);

		// The class is set up already: registration finds no record.
		ErrorCapture errors;
		ClassDB::register_class<CdbPolygon>();
		CHILD_CHECK(lines(errors) == (ErrorLines{ { "Condition \"!t\" is true.", "" } }));
		CHILD_CHECK(errors.last().function == "register_class");

		ProbeShape shape;
		build_probe_registry(shape);
		uint64_t hash = ClassDB::get_api_hash(ClassDB::API_CORE);
		CHILD_CHECK(hash == expected_probe_hash());
		CHILD_CHECK(ClassDB::get_api_hash(ClassDB::API_EDITOR) == 3805526409u);

		ProbeShape reversed;
		reversed.reversed = true;
		build_probe_registry(reversed);
		CHILD_CHECK(ClassDB::get_api_hash(ClassDB::API_CORE) == hash);

		ProbeShape renamed;
		renamed.arg_b_renamed = true;
		build_probe_registry(renamed);
		CHILD_CHECK(ClassDB::get_api_hash(ClassDB::API_CORE) != hash);

		ProbeShape swapped;
		swapped.property_list_swapped = true;
		build_probe_registry(swapped);
		CHILD_CHECK(ClassDB::get_api_hash(ClassDB::API_CORE) != hash);

		ProbeShape other_constant;
		other_constant.constant = 7;
		build_probe_registry(other_constant);
		CHILD_CHECK(ClassDB::get_api_hash(ClassDB::API_CORE) != hash);
	}
}

TEST_F(ClassDBTest, ApiHashAndCleanupInAChild) {
	run_in_child(&api_hash_and_cleanup);
}

} // namespace
