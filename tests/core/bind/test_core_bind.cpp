// The script wrappers of the core: their bound methods, the class frame,
// the calendar conversions, files, directories, processes, threads, locks
// and Base64, on real files and real processes in a temporary folder.

#include "core/bind/core_bind.h"
#include "core/class_db.h"
#include "core/io/json.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_bindings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

Vector<String> strings(std::initializer_list<const char *> p_items) {
	Vector<String> out;
	for (const char *item : p_items) {
		out.push_back(String::utf8(item));
	}
	return out;
}

class CoreBindTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ensure_name_table();
		ClassDB::register_class<_File>();
		ClassDB::register_class<_Directory>();
		ClassDB::register_class<_Thread>();
		ClassDB::register_class<_Mutex>();
		ClassDB::register_class<_Semaphore>();
		ClassDB::register_class<_OS>();
		ClassDB::register_class<_Marshalls>();
		ClassDB::register_class<_Engine>();
		ClassDB::register_class<_ClassDB>();
		ClassDB::register_class<_ResourceLoader>();
		ClassDB::register_class<_ResourceSaver>();
	}

	TestOS os;
	ProjectSettings ps;
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_core_bind");
		ASSERT_FALSE(dir.empty());
		ps.set_resource_path(U(dir));
		os.user_data_dir = U(dir);
	}

	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string path(const char *p_name) const { return dir + "/" + p_name; }

	static std::string read_file(const std::string &p_host) {
		FILE *f = fopen(p_host.c_str(), "rb");
		if (!f) {
			return "<missing>";
		}
		std::string out;
		int c;
		while ((c = fgetc(f)) != EOF) {
			out += char(c);
		}
		fclose(f);
		return out;
	}

	static void write_file(const std::string &p_host, const std::string &p_bytes) {
		FILE *f = fopen(p_host.c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(p_bytes.data(), 1, p_bytes.size(), f);
		fclose(f);
	}

	static Variant call(Object *p_obj, const char *p_method, std::vector<Variant> p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		return p_obj->call(p_method, ptrs.data(), (int)ptrs.size(), r_error);
	}
};

// --- the bound methods ---

TEST_F(CoreBindTest, BoundMethodsOfTheCreatableClasses) {
	const BoundMethod::Constness C = BoundMethod::CONST, N = BoundMethod::NOT_CONST;
	expect_bound_methods("_File", {
	                                  { "open_encrypted", { "path", "mode_flags", "key" }, {}, N },
	                                  { "open_encrypted_with_pass", { "path", "mode_flags", "pass" }, {}, N },
	                                  { "open_compressed", { "path", "mode_flags", "compression_mode" }, { 0 }, N },
	                                  { "open", { "path", "flags" }, {}, N },
	                                  { "flush", {}, {}, N },
	                                  { "close", {}, {}, N },
	                                  { "get_path", {}, {}, C },
	                                  { "get_path_absolute", {}, {}, C },
	                                  { "is_open", {}, {}, C },
	                                  { "seek", { "position" }, {}, N },
	                                  { "seek_end", { "position" }, { 0 }, N },
	                                  { "get_position", {}, {}, C },
	                                  { "get_len", {}, {}, C },
	                                  { "eof_reached", {}, {}, C },
	                                  { "get_8", {}, {}, C },
	                                  { "get_16", {}, {}, C },
	                                  { "get_32", {}, {}, C },
	                                  { "get_64", {}, {}, C },
	                                  { "get_float", {}, {}, C },
	                                  { "get_double", {}, {}, C },
	                                  { "get_real", {}, {}, C },
	                                  { "get_buffer", { "len" }, {}, C },
	                                  { "get_line", {}, {}, C },
	                                  { "get_csv_line", { "delim" }, { "," }, C },
	                                  { "get_as_text", { "skip_cr" }, { true }, C },
	                                  { "get_md5", { "path" }, {}, C },
	                                  { "get_sha256", { "path" }, {}, C },
	                                  { "get_endian_swap", {}, {}, N },
	                                  { "set_endian_swap", { "enable" }, {}, N },
	                                  { "get_error", {}, {}, C },
	                                  { "get_var", { "allow_objects" }, { false }, C },
	                                  { "store_8", { "value" }, {}, N },
	                                  { "store_16", { "value" }, {}, N },
	                                  { "store_32", { "value" }, {}, N },
	                                  { "store_64", { "value" }, {}, N },
	                                  { "store_float", { "value" }, {}, N },
	                                  { "store_double", { "value" }, {}, N },
	                                  { "store_real", { "value" }, {}, N },
	                                  { "store_buffer", { "buffer" }, {}, N },
	                                  { "store_line", { "line" }, {}, N },
	                                  { "store_csv_line", { "values", "delim" }, { "," }, N },
	                                  { "store_string", { "string" }, {}, N },
	                                  { "store_var", { "value", "full_objects" }, { false }, N },
	                                  { "store_pascal_string", { "string" }, {}, N },
	                                  { "get_pascal_string", {}, {}, N },
	                                  { "file_exists", { "path" }, {}, C },
	                                  { "get_modified_time", { "file" }, {}, C },
	                              });
	expect_bound_methods("_Directory", {
	                                       { "open", { "path" }, {}, N },
	                                       { "list_dir_begin", { "skip_navigational", "skip_hidden" }, { false, false }, N },
	                                       { "get_next", {}, {}, N },
	                                       { "current_is_dir", {}, {}, C },
	                                       { "list_dir_end", {}, {}, N },
	                                       { "get_drive_count", {}, {}, N },
	                                       { "get_drive", { "idx" }, {}, N },
	                                       { "get_current_drive", {}, {}, N },
	                                       { "change_dir", { "todir" }, {}, N },
	                                       { "get_current_dir", {}, {}, N },
	                                       { "make_dir", { "path" }, {}, N },
	                                       { "make_dir_recursive", { "path" }, {}, N },
	                                       { "file_exists", { "path" }, {}, N },
	                                       { "dir_exists", { "path" }, {}, N },
	                                       { "get_space_left", {}, {}, N },
	                                       { "copy", { "from", "to" }, {}, N },
	                                       { "rename", { "from", "to" }, {}, N },
	                                       { "remove", { "path" }, {}, N },
	                                   });
	expect_bound_methods("_Thread", {
	                                    { "start", { "instance", "method", "userdata", "priority" }, { Variant(), 1 }, N },
	                                    { "get_id", {}, {}, C },
	                                    { "is_active", {}, {}, C },
	                                    { "is_alive", {}, {}, C },
	                                    { "wait_to_finish", {}, {}, N },
	                                });
	expect_bound_methods("_Mutex", { { "lock", {}, {}, N }, { "try_lock", {}, {}, N }, { "unlock", {}, {}, N } });
	expect_bound_methods("_Semaphore", { { "wait", {}, {}, N }, { "try_wait", {}, {}, N }, { "post", {}, {}, N } });
	expect_bound_methods("_Marshalls", {
	                                       { "variant_to_base64", { "variant", "full_objects" }, { false }, N },
	                                       { "base64_to_variant", { "base64_str", "allow_objects" }, { false }, N },
	                                       { "raw_to_base64", { "array" }, {}, N },
	                                       { "base64_to_raw", { "base64_str" }, {}, N },
	                                       { "utf8_to_base64", { "utf8_str" }, {}, N },
	                                       { "base64_to_utf8", { "base64_str" }, {}, N },
	                                   });
}

TEST_F(CoreBindTest, BoundMethodRecordsOfTheOSWrapper) {
	// get_system_dir: the record the script calls go through.
	MethodBind *bind = ClassDB::get_method("_OS", "get_system_dir");
	ASSERT_NE(bind, nullptr);
	EXPECT_TRUE(bind->is_const());
	EXPECT_EQ(bind->get_argument_count(), 2);
	EXPECT_EQ(bind->get_argument_type(-1), Variant::STRING);
	EXPECT_EQ(bind->get_argument_type(0), Variant::INT);
	EXPECT_EQ(u8(bind->get_argument_info(0).class_name), "_OS.SystemDir");
	EXPECT_EQ(bind->get_argument_info(0).usage, 262151u);
	EXPECT_EQ(bind->get_argument_type(2), Variant::NIL);

	MethodBind *exec = ClassDB::get_method("_OS", "execute");
	ASSERT_NE(exec, nullptr);
	EXPECT_EQ(exec->get_default_argument_count(), 4);
	EXPECT_EQ(text(exec->get_default_argument(2)), "True");

	_OS *wrapper = memnew(_OS);
	Variant::CallError ce;
	call(wrapper, "get_system_dir", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 1);
	call(wrapper, "get_system_dir", { 1, true, 3 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(ce.argument, 2);
	call(wrapper, "get_system_dir", { "x" }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::INT);
	EXPECT_EQ(call(wrapper, "get_latin_keyboard_variant", {}, ce), Variant("QWERTY"));
	EXPECT_EQ(call(wrapper, "get_video_driver_name", { 1 }, ce), Variant("GLES2"));
	EXPECT_EQ(call(wrapper, "get_video_driver_name", { 7 }, ce), Variant("GLES3"));
	EXPECT_EQ(call(wrapper, "get_native_handle", { 2 }, ce), Variant(0));
	EXPECT_EQ(call(wrapper, "is_debug_build", {}, ce), Variant(true));
	EXPECT_EQ(u8(call(wrapper, "get_name", {}, ce)), u8(OS::get_singleton()->get_name()));
	memdelete(wrapper);
}

TEST_F(CoreBindTest, FrameNamesAndAncestry) {
	Ref<_File> file;
	file.instance();
	EXPECT_EQ(u8(file->get_class()), "_File");
	EXPECT_TRUE(file->is_class("Reference"));
	EXPECT_TRUE(file->is_class("Object"));
	EXPECT_FALSE(file->is_class("File"));

	_OS *first = memnew(_OS);
	_OS *published = _OS::get_singleton();
	_OS *second = memnew(_OS);
	EXPECT_EQ(_OS::get_singleton(), published);
	EXPECT_FALSE(second->is_class("Reference"));
	memdelete(second);
	EXPECT_EQ(_OS::get_singleton(), published);
	memdelete(first);

	_Marshalls *m1 = memnew(_Marshalls);
	_Marshalls *m2 = memnew(_Marshalls);
	EXPECT_EQ(_Marshalls::get_singleton(), m1);
	memdelete(m2);
	EXPECT_EQ(_Marshalls::get_singleton(), m1);
	memdelete(m1);
	EXPECT_EQ(_Marshalls::get_singleton(), nullptr);
}

TEST_F(CoreBindTest, BoundMethodsOfEngineAndClassRegistry) {
	const BoundMethod::Constness C = BoundMethod::CONST, N = BoundMethod::NOT_CONST;
	expect_bound_methods("_Engine", {
	                                    { "set_iterations_per_second", { "iterations_per_second" }, {}, N },
	                                    { "get_iterations_per_second", {}, {}, C },
	                                    { "set_physics_jitter_fix", { "physics_jitter_fix" }, {}, N },
	                                    { "get_physics_jitter_fix", {}, {}, C },
	                                    { "get_physics_interpolation_fraction", {}, {}, C },
	                                    { "set_target_fps", { "target_fps" }, {}, N },
	                                    { "get_target_fps", {}, {}, C },
	                                    { "set_time_scale", { "time_scale" }, {}, N },
	                                    { "get_time_scale", {}, {}, N },
	                                    { "get_frames_drawn", {}, {}, N },
	                                    { "get_frames_per_second", {}, {}, C },
	                                    { "get_physics_frames", {}, {}, C },
	                                    { "get_idle_frames", {}, {}, C },
	                                    { "get_main_loop", {}, {}, C },
	                                    { "get_version_info", {}, {}, C },
	                                    { "get_author_info", {}, {}, C },
	                                    { "get_copyright_info", {}, {}, C },
	                                    { "get_donor_info", {}, {}, C },
	                                    { "get_license_info", {}, {}, C },
	                                    { "get_license_text", {}, {}, C },
	                                    { "is_in_physics_frame", {}, {}, C },
	                                    { "has_singleton", { "name" }, {}, C },
	                                    { "get_singleton", { "name" }, {}, C },
	                                    { "set_editor_hint", { "enabled" }, {}, N },
	                                    { "is_editor_hint", {}, {}, C },
	                                    { "set_print_error_messages", { "enabled" }, {}, N },
	                                    { "is_printing_error_messages", {}, {}, C },
	                                });
	const char *const class_methods[][4] = {
		{ "get_class_list", "", "", "" },
		{ "get_inheriters_from_class", "class", "", "" },
		{ "get_parent_class", "class", "", "" },
		{ "class_exists", "class", "", "" },
		{ "is_parent_class", "class", "inherits", "" },
		{ "can_instance", "class", "", "" },
		{ "instance", "class", "", "" },
		{ "class_has_signal", "class", "signal", "" },
		{ "class_get_signal", "class", "signal", "" },
		{ "class_get_signal_list", "class", "no_inheritance", "" },
		{ "class_get_property_list", "class", "no_inheritance", "" },
		{ "class_get_property", "object", "property", "" },
		{ "class_set_property", "object", "property", "value" },
		{ "class_has_method", "class", "method", "no_inheritance" },
		{ "class_get_method_list", "class", "no_inheritance", "" },
		{ "class_get_integer_constant_list", "class", "no_inheritance", "" },
		{ "class_has_integer_constant", "class", "name", "" },
		{ "class_get_integer_constant", "class", "name", "" },
		{ "class_has_enum", "class", "name", "no_inheritance" },
		{ "class_get_enum_list", "class", "no_inheritance", "" },
		{ "class_get_enum_constants", "class", "enum", "no_inheritance" },
		{ "class_get_integer_constant_enum", "class", "name", "no_inheritance" },
		{ "class_get_category", "class", "", "" },
		{ "is_class_enabled", "class", "", "" },
	};
	std::vector<BoundMethod> expected;
	for (const auto &m : class_methods) {
		BoundMethod b{ m[0], {}, {}, C };
		for (int i = 1; i < 4 && m[i][0]; i++) {
			b.args.push_back(m[i]);
		}
		if (!b.args.empty() && b.args.back() == "no_inheritance") {
			b.defaults.push_back(false);
		}
		expected.push_back(b);
	}
	expect_bound_methods("_ClassDB", expected);
}

TEST_F(CoreBindTest, ResourceLoaderAndSaver) {
	const BoundMethod::Constness N = BoundMethod::NOT_CONST;
	expect_bound_methods("_ResourceLoader", {
	                                            { "load_interactive", { "path", "type_hint" }, { "" }, N },
	                                            { "load", { "path", "type_hint", "no_cache" }, { "", false }, N },
	                                            { "get_recognized_extensions_for_type", { "type" }, {}, N },
	                                            { "set_abort_on_missing_resources", { "abort" }, {}, N },
	                                            { "get_dependencies", { "path" }, {}, N },
	                                            { "has_cached", { "path" }, {}, N },
	                                            { "exists", { "path", "type_hint" }, { "" }, N },
	                                            { "has", { "path" }, {}, N },
	                                        });
	expect_bound_methods("_ResourceSaver", {
	                                           { "save", { "path", "resource", "flags" }, { 0 }, N },
	                                           { "get_recognized_extensions", { "type" }, {}, N },
	                                       });
	MethodBind *save = ClassDB::get_method("_ResourceSaver", "save");
	EXPECT_EQ(u8(save->get_argument_info(1).hint_string), "Resource");
	EXPECT_EQ(u8(save->get_argument_info(2).class_name), "_ResourceSaver.SaverFlags");

	_ResourceLoader loader;
	_ResourceSaver saver;
	{
		ErrorCapture errors;
		EXPECT_EQ(saver.save("res://nothing.res", Ref<Resource>(), _ResourceSaver::SaverFlags(0)), ERR_INVALID_PARAMETER);
		EXPECT_EQ(saver.get_recognized_extensions(Ref<Resource>()).size(), 0);
		ASSERT_EQ(errors.count(), 2u);
		EXPECT_EQ(errors.records[0].message, "Can't save empty resource to path 'res://nothing.res'.");
		EXPECT_EQ(errors.records[1].message, "It's not a reference to a valid Resource object.");
	}
	{
		ErrorCapture errors;
		EXPECT_TRUE(loader.load("res://missing.res").is_null());
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"err != OK\" is true. Returned: ret");
		EXPECT_EQ(errors.last().message, "Error loading resource: 'res://missing.res'.");
	}
	ErrorCapture errors;
	EXPECT_FALSE(loader.has("res://missing.res"));
	EXPECT_FALSE(loader.has_cached("res://missing.res"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "ResourceLoader.has() is deprecated, please replace it with the equivalent has_cached() or the new exists().");
}

TEST_F(CoreBindTest, ClassRegistryQueries) {
	_ClassDB db;
	Variant made = db.instance("_File");
	ASSERT_EQ(made.get_type(), Variant::OBJECT);
	EXPECT_EQ(u8(Object::cast_to<Object>(made)->get_class()), "_File");
	EXPECT_EQ(db.get_property(Object::cast_to<Object>(made), "READ_WRITE"), Variant(3));
	EXPECT_EQ(db.set_property(Object::cast_to<Object>(made), "endian_swap", true), OK);
	EXPECT_EQ(db.get_property(Object::cast_to<Object>(made), "endian_swap"), Variant(true));
	EXPECT_EQ(db.set_property(Object::cast_to<Object>(made), "no_such", true), ERR_UNAVAILABLE);
	EXPECT_TRUE(db.has_method("_File", "open"));
	EXPECT_FALSE(db.has_method("_File", "get_class", true));
	EXPECT_EQ(db.get_enum_constants("_File", "ModeFlags").size(), 4);
	EXPECT_EQ(u8(db.get_integer_constant_enum("_Thread", "PRIORITY_HIGH")), "Priority");
	EXPECT_TRUE(db.get_signal("_File", "none").empty());
	Array methods = db.get_method_list("_Mutex", true);
	ASSERT_EQ(methods.size(), 3);
	Dictionary first = methods[0];
	List<Variant> keys;
	first.get_key_list(&keys);
	std::string key_text;
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		key_text += u8(E->get()) + " ";
	}
	EXPECT_EQ(key_text, "name args default_args flags id return ");

	ErrorCapture errors;
	EXPECT_EQ(db.get_integer_constant("_File", "MISSING"), 0);
	EXPECT_FALSE(db.has_integer_constant("_File", "MISSING"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!found\" is true. Returned: 0");
	EXPECT_EQ(errors.records[0].function, "get_integer_constant");
}

// --- date and time ---

TEST_F(CoreBindTest, UnixTimeToDateAndBack) {
	_OS wrapper;
	struct Case {
		int64_t t;
		int64_t year;
		int month, day, hour, minute, second, weekday;
	};
	const Case cases[] = {
		{ 0, 1970, 1, 1, 0, 0, 0, 4 },
		{ -1, 1969, 12, 31, 23, 59, 59, 3 },
		{ -86400, 1969, 12, 31, 0, 0, 0, 3 },
		{ -86401, 1969, 12, 30, 23, 59, 59, 2 },
		{ 951782400, 2000, 2, 29, 0, 0, 0, 2 },
		{ -2203891200, 1900, 3, 1, 0, 0, 0, 4 },
		{ -62135596800, 1, 1, 1, 0, 0, 0, 1 },
		{ 253402300799, 9999, 12, 31, 23, 59, 59, 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.t);
		Dictionary d = wrapper.get_datetime_from_unix_time(c.t);
		EXPECT_EQ(int64_t(d["year"]), c.year);
		EXPECT_EQ(int(d["month"]), c.month);
		EXPECT_EQ(int(d["day"]), c.day);
		EXPECT_EQ(int(d["hour"]), c.hour);
		EXPECT_EQ(int(d["minute"]), c.minute);
		EXPECT_EQ(int(d["second"]), c.second);
		EXPECT_EQ(int(d["weekday"]), c.weekday);
		EXPECT_FALSE(d.has("dst"));
		EXPECT_EQ(wrapper.get_unix_time_from_datetime(d), c.t);
	}

	// Against the C library wherever it can answer.
	for (int64_t t = -70000000000LL; t < 70000000000LL; t += 987654321LL) {
		time_t tt = time_t(t);
		struct tm tm;
		ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
		Dictionary d = wrapper.get_datetime_from_unix_time(t);
		ASSERT_EQ(int64_t(d["year"]), int64_t(tm.tm_year) + 1900) << t;
		ASSERT_EQ(int(d["month"]), tm.tm_mon + 1) << t;
		ASSERT_EQ(int(d["day"]), tm.tm_mday) << t;
		ASSERT_EQ(int(d["weekday"]), tm.tm_wday) << t;
		// A dictionary reads its year unsigned: years before 1 do not come
		// back.
		if (int64_t(d["year"]) >= 1) {
			ASSERT_EQ(wrapper.get_unix_time_from_datetime(d), t);
		}
	}

	// Far from 1970 both ways: answered at once, in closed form.
	Dictionary far = wrapper.get_datetime_from_unix_time(INT64_MAX);
	EXPECT_GT(int64_t(far["year"]), int64_t(292000000000LL));
	Dictionary before = wrapper.get_datetime_from_unix_time(INT64_MIN);
	EXPECT_LT(int64_t(before["year"]), int64_t(-292000000000LL));
}

TEST_F(CoreBindTest, DateDictionaryDefaultsAndRefusals) {
	_OS wrapper;
	auto dict = [](std::vector<std::pair<const char *, Variant>> p_items) {
		Dictionary d;
		for (auto &item : p_items) {
			d[item.first] = item.second;
		}
		return d;
	};
	EXPECT_EQ(wrapper.get_unix_time_from_datetime(dict({ { "year", 1970 } })), 0);
	EXPECT_EQ(wrapper.get_unix_time_from_datetime(dict({ { "day", 2 } })), 86400);
	EXPECT_EQ(wrapper.get_unix_time_from_datetime(dict({ { "year", 1969 } })), -31536000);
	EXPECT_EQ(wrapper.get_unix_time_from_datetime(dict({ { "second", -1.0 } })), 0);
	// A negative year reads as a year near 2^32: computed, not walked.
	EXPECT_GT(wrapper.get_unix_time_from_datetime(dict({ { "year", -1 } })), int64_t(135000000000000000LL));

	struct Case {
		Dictionary d;
		const char *condition;
		const char *message;
	};
	const Case cases[] = {
		{ Dictionary(), "Condition \"datetime.empty()\" is true. Returned: 0", "Invalid datetime Dictionary: Dictionary is empty" },
		{ dict({ { "second", -1 } }), "Condition \"second > 59\" is true. Returned: 0", "Invalid second value of: 4294967295." },
		{ dict({ { "second", 60 }, { "month", 13 } }), "Condition \"second > 59\" is true. Returned: 0", "Invalid second value of: 60." },
		{ dict({ { "minute", 60 } }), "Condition \"minute > 59\" is true. Returned: 0", "Invalid minute value of: 60." },
		{ dict({ { "hour", 24 } }), "Condition \"hour > 23\" is true. Returned: 0", "Invalid hour value of: 24." },
		{ dict({ { "year", 0 } }), "Condition \"year == 0\" is true. Returned: 0", "Years before 1 AD are not supported. Value passed: 0." },
		{ dict({ { "month", 13 } }), "Condition \"month > 12 || month == 0\" is true. Returned: 0", "Invalid month value of: 13." },
		{ dict({ { "year", 2001 }, { "month", 2 }, { "day", 29 } }), "Condition \"day == 0 || day > days_in_month\" is true. Returned: 0", "Invalid day value of: 29. It should be comprised between 1 and 28 for month 2." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		EXPECT_EQ(wrapper.get_unix_time_from_datetime(c.d), 0);
		ASSERT_EQ(errors.count(), 1u) << c.message;
		EXPECT_EQ(errors.records[0].error, c.condition);
		EXPECT_EQ(errors.records[0].message, c.message);
		EXPECT_EQ(errors.records[0].file, "core/bind/core_bind.cpp");
	}
	EXPECT_EQ(wrapper.get_unix_time_from_datetime(dict({ { "year", 2000 }, { "month", 2 }, { "day", 29 } })), 951782400);

	ErrorCapture errors;
	wrapper.delay_msec(-5);
	wrapper.delay_usec(0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_msec < 0\" is true.");
	EXPECT_EQ(errors.records[0].message, "Can't sleep for -5 milliseconds. The delay provided must be greater than or equal to 0 milliseconds.");

	Dictionary now = wrapper.get_datetime(true);
	EXPECT_EQ(now.size(), 8);
	EXPECT_EQ(now["dst"], Variant(false));
}

// --- processes and environment ---

TEST_F(CoreBindTest, ExecuteCapturesOutputAndExitCodes) {
	_OS wrapper;
	Array output;
	output.push_back("stale");
	EXPECT_EQ(wrapper.execute("/bin/echo", strings({ "hello", "wörld" }), true, output), 0);
	ASSERT_EQ(output.size(), 1);
	EXPECT_EQ(u8(output[0]), "hello wörld\n");

	EXPECT_EQ(wrapper.execute("/bin/sh", strings({ "-c", "echo out; echo err >&2; exit 3" }), true, output, true), 3);
	EXPECT_EQ(u8(output[0]), "out\nerr\n");

	// Killed by a signal: 128 plus the signal, never the raw wait status.
	EXPECT_EQ(wrapper.execute("/bin/sh", strings({ "-c", "kill -9 $$" }), true, output), 128 + 9);

	{
		ErrorCapture errors;
		EXPECT_EQ(wrapper.execute(U(path("missing-program")), Vector<String>(), true, output), -1);
		EXPECT_EQ(output.size(), 1);
	}

	const int pid = wrapper.execute("/bin/sleep", strings({ "5" }), false, output);
	EXPECT_GT(pid, 0);
	EXPECT_EQ(u8(output[0]), "");
	EXPECT_TRUE(wrapper.is_process_running(pid));
	EXPECT_EQ(wrapper.kill(pid), OK);
	EXPECT_FALSE(wrapper.is_process_running(pid));

	// 0 and negative ids name process groups: refused.
	ErrorCapture errors;
	EXPECT_EQ(wrapper.kill(0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(wrapper.kill(-1), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(wrapper.is_process_running(-1));
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(CoreBindTest, EnvironmentRoundTripsUnicodeAndExitCodeWarns) {
	_OS wrapper;
	const String value = String::utf8("grüße – ☃");
	EXPECT_TRUE(wrapper.set_environment("QUARN_CORE_BIND_TEST", value));
	EXPECT_TRUE(wrapper.has_environment("QUARN_CORE_BIND_TEST"));
	EXPECT_EQ(wrapper.get_environment("QUARN_CORE_BIND_TEST"), value);
	unsetenv("QUARN_CORE_BIND_TEST");
	EXPECT_EQ(wrapper.get_environment("QUARN_CORE_BIND_TEST"), String());

	ErrorCapture errors;
	wrapper.set_exit_code(126);
	EXPECT_EQ(wrapper.get_exit_code(), 126);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message, "");
	EXPECT_EQ(errors.records[0].error, "For portability reasons, the exit code should be set between 0 and 125 (inclusive).");
	wrapper.set_exit_code(0);
}

TEST_F(CoreBindTest, MemoryAndResourceReports) {
	_OS wrapper;
	{
		PrintCapture prints;
		ErrorCapture errors;
		wrapper.print_resources_by_type(Vector<String>());
		EXPECT_TRUE(prints.lines.empty());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.records[0].error, "Condition \"p_types.size() == 0\" is true.");
		EXPECT_EQ(errors.records[0].message, "At least one type should be provided to print resources by type.");
	}
	Ref<Resource> res;
	res.instance();
	res->set_path("res://one.tres");
	res->set_meta("first", 1);
	res->set_meta("second", "two");
	{
		PrintCapture prints;
		wrapper.print_resources_by_type(strings({ "Resource", "Image" }));
		EXPECT_EQ(prints.lines, std::vector<std::string>({ "Resources currently in use for the following types: [Resource, Image]", "Resource: res://one.tres", "  first: 1", "  second: two", "Resource count: 1" }));
	}
	{
		PrintCapture prints;
		wrapper.print_all_textures_by_size();
		EXPECT_EQ(prints.lines, std::vector<std::string>({ "No textures seem used in this project.", "Total VRAM usage: " + u8(String::humanize_size(0)) + "." }));
	}
	res->set_name("named");
	wrapper.print_all_resources(U(path("all.txt")));
	EXPECT_NE(read_file(path("all.txt")).find(" - named - res://one.tres\n"), std::string::npos);
	wrapper.dump_resources_to_file(U(path("cache.txt")));
	EXPECT_EQ(read_file(path("cache.txt")), "Resource: res://one.tres\nResource count: 1\n");
	EXPECT_GT(wrapper.get_static_memory_usage(), 0u);
}

// --- _File ---

TEST_F(CoreBindTest, FileGuardsWithoutAnOpenFile) {
	Ref<_File> file;
	file.instance();
	ErrorCapture errors;
	EXPECT_EQ(file->get_32(), 0u);
	EXPECT_EQ(file->get_error(), ERR_UNCONFIGURED);
	file->close();
	EXPECT_FALSE(file->is_open());
	file->flush();
	EXPECT_EQ(file->get_var(), Variant());
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!f\" is true. Returned: 0");
	EXPECT_EQ(errors.records[0].message, "File must be opened before use.");
	EXPECT_EQ(errors.records[0].file, "core/bind/core_bind.cpp");
	EXPECT_EQ(errors.records[1].message, "File must be opened before flushing.");
	EXPECT_EQ(errors.records[2].error, "Condition \"!f\" is true. Returned: Variant()");
}

TEST_F(CoreBindTest, FileStoresValuesByteForByte) {
	Ref<_File> file;
	file.instance();
	const String p = U(path("values.bin"));
	ASSERT_EQ(file->open(p, _File::WRITE), OK);
	Variant::CallError ce;
	call(file.ptr(), "store_8", { 300 }, ce); // Keeps the low 8 bits: 44.
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
	file->store_16(0x1234);
	file->set_endian_swap(true);
	file->store_16(0x1234);
	file->set_endian_swap(false);
	file->store_var(5);
	file->close();
	EXPECT_EQ(read_file(path("values.bin")), std::string("\x2c\x34\x12\x12\x34\x08\0\0\0\x02\0\0\0\x05\0\0\0", 17));

	ASSERT_EQ(file->open(p, _File::READ), OK);
	file->seek(5);
	EXPECT_EQ(file->get_var(), Variant(5));
	EXPECT_TRUE(file->get_buffer(10).size() == 0);

	// Seeks: negative refused, from the end allowed.
	ErrorCapture errors;
	file->seek(-1);
	EXPECT_EQ(file->get_position(), 17u);
	file->seek_end(-4);
	EXPECT_EQ(file->get_position(), 13u);
	EXPECT_EQ(elements(file->get_buffer(10)), std::vector<uint8_t>({ 5, 0, 0, 0 }));
	EXPECT_TRUE(file->eof_reached());
	EXPECT_EQ(file->get_buffer(-1).size(), 0);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "Seek position must be a positive integer.");
	EXPECT_EQ(errors.records[1].message, "Length of buffer cannot be smaller than 0.");
	file->close();

	write_file(path("ff.bin"), std::string(8, '\xff'));
	ASSERT_EQ(file->open(U(path("ff.bin")), _File::READ), OK);
	EXPECT_EQ(call(file.ptr(), "get_64", {}, ce), Variant(-1));
}

TEST_F(CoreBindTest, FileClaimedLengthsAllocateOnlyWhatTheFileHolds) {
	Ref<_File> file;
	file.instance();
	// A stored length of 0x7ffffff0 over four bytes of content.
	write_file(path("claim.bin"), std::string("\xf0\xff\xff\x7f"
	                                          "abcd",
	                                  8));
	ASSERT_EQ(file->open(U(path("claim.bin")), _File::READ), OK);
	{
		ErrorCapture errors;
		EXPECT_EQ(file->get_var(), Variant());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.records[0].error, "Condition \"(uint32_t)buff.size() != len\" is true. Returned: Variant()");
	}
	write_file(path("huge.bin"), std::string("\x00\x00\x00\x80", 4));
	ASSERT_EQ(file->open(U(path("huge.bin")), _File::READ), OK);
	ErrorCapture errors;
	EXPECT_EQ(file->get_var(), Variant());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"err != OK\" is true. Returned: data");
	EXPECT_EQ(errors.records[0].message, "Can't resize data to 2147483648 elements.");
}

TEST_F(CoreBindTest, FileAsTextKeepsThePositionAndCsvLinesRoundTrip) {
	write_file(path("text.txt"), "a\r\nb");
	Ref<_File> file;
	file.instance();
	ASSERT_EQ(file->open(U(path("text.txt")), _File::READ), OK);
	file->get_8();
	EXPECT_EQ(u8(file->get_as_text()), "a\nb");
	EXPECT_EQ(u8(file->get_as_text(false)), "a\r\nb");
	EXPECT_EQ(file->get_position(), 1u);

	ASSERT_EQ(file->open(U(path("rows.csv")), _File::WRITE), OK);
	file->store_csv_line(strings({ "plain", "with,comma", "with \"quote\"" }));
	file->close();
	EXPECT_EQ(read_file(path("rows.csv")), "plain,\"with,comma\",\"with \"\"quote\"\"\"\n");
	ASSERT_EQ(file->open(U(path("rows.csv")), _File::READ), OK);
	Vector<String> row = file->get_csv_line();
	ASSERT_EQ(row.size(), 3);
	EXPECT_EQ(u8(row[2]), "with \"quote\"");
}

TEST_F(CoreBindTest, FileLayersCompressedAndEncrypted) {
	Ref<_File> file;
	file.instance();
	const _File::CompressionMode modes[] = { _File::COMPRESSION_FASTLZ, _File::COMPRESSION_DEFLATE, _File::COMPRESSION_ZSTD, _File::COMPRESSION_GZIP };
	for (_File::CompressionMode mode : modes) {
		SCOPED_TRACE(int(mode));
		const String p = U(path("packed.bin"));
		ASSERT_EQ(file->open_compressed(p, _File::WRITE, mode), OK);
		file->store_line("compressed text");
		file->close();
		EXPECT_EQ(read_file(path("packed.bin")).substr(0, 4), "QCPF");
		ASSERT_EQ(file->open_compressed(p, _File::READ, mode), OK);
		EXPECT_EQ(u8(file->get_line()), "compressed text");
		file->close();
	}
	{
		ErrorCapture errors;
		EXPECT_EQ(file->open_compressed(U(path("packed.bin")), _File::READ_WRITE), ERR_UNAVAILABLE);
		EXPECT_EQ(file->open_compressed(U(path("packed.bin")), _File::WRITE, _File::CompressionMode(9)), ERR_INVALID_PARAMETER);
		EXPECT_FALSE(file->is_open());
	}

	// A key of the wrong length is refused before the file is touched.
	write_file(path("secret.bin"), "keep me");
	{
		ErrorCapture errors;
		Vector<uint8_t> short_key;
		short_key.resize(16);
		EXPECT_EQ(file->open_encrypted(U(path("secret.bin")), _File::WRITE, short_key), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.records[0].error, "Condition \"p_key.size() != 32\" is true. Returned: ERR_INVALID_PARAMETER");
	}
	EXPECT_EQ(read_file(path("secret.bin")), "keep me");

	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.write[i] = uint8_t(i * 7);
	}
	ASSERT_EQ(file->open_encrypted(U(path("secret.bin")), _File::WRITE, key), OK);
	file->store_pascal_string("sealed");
	file->close();
	EXPECT_NE(read_file(path("secret.bin")).find("sealed"), 0u);
	ASSERT_EQ(file->open_encrypted(U(path("secret.bin")), _File::READ, key), OK);
	EXPECT_EQ(u8(file->get_pascal_string()), "sealed");

	ASSERT_EQ(file->open_encrypted_pass(U(path("pass.bin")), _File::WRITE, ""), OK);
	file->store_32(77);
	file->close();
	ASSERT_EQ(file->open_encrypted_pass(U(path("pass.bin")), _File::READ, ""), OK);
	EXPECT_EQ(file->get_32(), 77u);
	file->close();
	ErrorCapture errors;
	EXPECT_NE(file->open_encrypted_pass(U(path("pass.bin")), _File::READ, "wrong"), OK);
	EXPECT_FALSE(file->is_open());
}

// --- _Directory ---

TEST_F(CoreBindTest, DirectoryWalksCopiesAndRenames) {
	ASSERT_EQ(mkdir(path("walk").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(path("walk/sub").c_str(), 0755), 0);
	write_file(path("walk/a.txt"), "a");
	write_file(path("walk/.hidden"), "h");

	Ref<_Directory> d;
	d.instance();
	EXPECT_EQ(u8(d->get_current_dir()), "res://");
	ASSERT_EQ(d->open(U(path("walk"))), OK);
	auto listing = [&](bool p_nav, bool p_hidden) {
		std::vector<std::string> names;
		EXPECT_EQ(d->list_dir_begin(p_nav, p_hidden), OK);
		for (String n = d->get_next(); n != ""; n = d->get_next()) {
			names.push_back(u8(n) + (d->current_is_dir() ? "/" : ""));
		}
		std::sort(names.begin(), names.end());
		return names;
	};
	EXPECT_EQ(listing(false, false), std::vector<std::string>({ "../", "./", ".hidden", "a.txt", "sub/" }));
	EXPECT_EQ(listing(true, false), std::vector<std::string>({ ".hidden", "a.txt", "sub/" }));
	EXPECT_EQ(listing(true, true), std::vector<std::string>({ "a.txt", "sub/" }));

	EXPECT_EQ(d->copy(U(path("walk/a.txt")), U(path("walk/b.txt"))), OK);
	EXPECT_EQ(read_file(path("walk/b.txt")), "a");
	EXPECT_EQ(d->make_dir("res://made"), OK);
	EXPECT_TRUE(d->dir_exists(U(path("made"))));
	EXPECT_EQ(u8(d->get_current_dir()), path("walk"));

	{
		ErrorCapture errors;
		EXPECT_EQ(d->rename("", "x"), ERR_INVALID_PARAMETER);
		EXPECT_EQ(d->rename("..", "x"), ERR_INVALID_PARAMETER);
		EXPECT_EQ(d->rename("missing", "x"), ERR_DOES_NOT_EXIST);
		EXPECT_EQ(d->rename(U(path("walk/missing")), "x"), ERR_DOES_NOT_EXIST);
		ASSERT_EQ(errors.count(), 4u);
		EXPECT_EQ(errors.records[0].message, "Invalid path to rename.");
		EXPECT_EQ(errors.records[2].error, "Condition \"!d->file_exists(p_from) && !d->dir_exists(p_from)\" is true. Returned: ERR_DOES_NOT_EXIST");
		EXPECT_EQ(errors.records[3].message, "File or directory does not exist.");
	}
	EXPECT_EQ(d->rename(U(path("walk/b.txt")), U(path("walk/c.txt"))), OK);
	EXPECT_TRUE(d->file_exists("c.txt"));
	EXPECT_EQ(d->rename("sub", "sub2"), OK);
	EXPECT_TRUE(d->dir_exists("sub2"));
	EXPECT_EQ(d->remove("c.txt"), OK);
	EXPECT_FALSE(d->file_exists(U(path("walk/c.txt"))));
	EXPECT_EQ(d->get_space_left() % 1024, 0u);

	// A failed open keeps the old directory.
	EXPECT_NE(d->open(U(path("nowhere"))), OK);
	EXPECT_EQ(u8(d->get_current_dir()), path("walk"));
}

// --- threads and locks ---

class ThreadTarget : public Reference {
	QNCLASS(ThreadTarget, Reference);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("twice", "value"), &ThreadTarget::twice);
		ClassDB::bind_method(D_METHOD("none"), &ThreadTarget::none);
		ClassDB::bind_method(D_METHOD("takes_null", "value"), &ThreadTarget::takes_null);
	}

public:
	int twice(int p_value) { return p_value * 2; }
	String none() { return "none"; }
	bool takes_null(const Variant &p_value) { return p_value.get_type() == Variant::NIL; }
};

TEST_F(CoreBindTest, ThreadsReturnValuesAndHoldTheirTarget) {
	ClassDB::register_class<ThreadTarget>();
	Ref<_Thread> thread;
	thread.instance();
	const String empty_id = thread->get_id();
	{
		Ref<ThreadTarget> target;
		target.instance();
		ASSERT_EQ(thread->start(target.ptr(), "twice", 21), OK);
		// Dropped while the thread may still be calling it: the thread holds
		// its own reference.
	}
	EXPECT_TRUE(thread->is_active());
	EXPECT_NE(thread->get_id(), empty_id);
	EXPECT_EQ(thread->wait_to_finish(), Variant(42));
	EXPECT_FALSE(thread->is_active());
	EXPECT_FALSE(thread->is_alive());
	EXPECT_EQ(thread->get_id(), empty_id);

	Ref<ThreadTarget> target;
	target.instance();
	ASSERT_EQ(thread->start(target.ptr(), "none"), OK);
	EXPECT_EQ(thread->wait_to_finish(), Variant("none"));
	ASSERT_EQ(thread->start(target.ptr(), "takes_null"), OK);
	EXPECT_EQ(thread->wait_to_finish(), Variant(true));

	ErrorCapture errors;
	EXPECT_EQ(thread->start(target.ptr(), "missing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(thread->start(nullptr, "none"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(thread->start(target.ptr(), "none", Variant(), _Thread::Priority(3)), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(thread->is_alive());
	EXPECT_EQ(thread->wait_to_finish(), Variant());
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_method == StringName() || !p_instance->has_method(p_method)\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(errors.records[3].message, "Thread must have been started to wait for its completion.");
	errors.clear();

	// Any userdata is passed: a method without parameters then fails.
	ASSERT_EQ(thread->start(target.ptr(), "none", 1), OK);
	EXPECT_EQ(thread->wait_to_finish(), Variant());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.records[0].message.find("Too Many Arguments."), std::string::npos);
}

TEST_F(CoreBindTest, MutexAndSemaphoreHandOffs) {
	Ref<_Mutex> mutex;
	mutex.instance();
	mutex->lock();
	EXPECT_EQ(mutex->try_lock(), OK); // Recursive.
	Error other = OK;
	std::thread([&]() { other = mutex->try_lock(); }).join();
	EXPECT_EQ(other, ERR_BUSY);
	mutex->unlock();
	mutex->unlock();
	std::thread([&]() { other = mutex->try_lock(); if (other == OK) { mutex->unlock(); } }).join();
	EXPECT_EQ(other, OK);

	Ref<_Semaphore> sem;
	sem.instance();
	EXPECT_EQ(sem->try_wait(), ERR_BUSY);
	sem->post();
	sem->post();
	EXPECT_EQ(sem->wait(), OK);
	EXPECT_EQ(sem->wait(), OK);
	std::atomic<bool> woke(false);
	std::thread waiter([&]() { sem->wait(); woke = true; });
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(woke);
	sem->post();
	waiter.join();
	EXPECT_TRUE(woke);
}

// --- _Marshalls ---

TEST_F(CoreBindTest, MarshallsRoundTripsAndRefusals) {
	_Marshalls m;
	Array value;
	value.push_back(1);
	value.push_back("two");
	EXPECT_EQ(m.base64_to_variant(m.variant_to_base64(value)), Variant(value));
	EXPECT_EQ(u8(m.utf8_to_base64("Hello")), "SGVsbG8=");
	EXPECT_EQ(u8(m.base64_to_utf8(m.utf8_to_base64(String::utf8("grüße")))), "grüße");
	EXPECT_EQ(elements(m.base64_to_raw("AAEC")), std::vector<uint8_t>({ 0, 1, 2 }));
	EXPECT_EQ(m.base64_to_raw("").size(), 0);

	ErrorCapture errors;
	EXPECT_EQ(m.raw_to_base64(PoolVector<uint8_t>()), String());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"ret == \"\"\" is true. Returned: ret");
	errors.clear();
	// U+0141 would read as "A" (0x41) by its low byte: refused instead.
	String aliased = "AAE";
	aliased += CharType(0x0143);
	EXPECT_EQ(m.base64_to_raw(aliased).size(), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"CryptoCore::b64_decode(w.ptr(), buf.size(), &arr_len, (unsigned char *)cstr.get_data(), strlen) != OK\" is true. Returned: PoolVector<uint8_t>()");
}

} // namespace
