// The script face of PCKPacker: the bound methods, their argument names and
// defaults, and a pack written through calls by name.

#include "core/class_db.h"
#include "core/io/pck_packer.h"
#include "core/os/file_access.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

std::string slurp(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

class PCKPackerBindTest : public ::testing::Test {
protected:
	TestOS os;
	std::string dir;

	static void SetUpTestSuite() {
		ClassDB::register_class<PCKPacker>();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_packer_bind");
		ASSERT_FALSE(dir.empty());
	}

	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	static Variant call(Object *p_obj, const char *p_method, std::vector<Variant> p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		return p_obj->call(p_method, ptrs.data(), (int)ptrs.size(), r_error);
	}
};

TEST_F(PCKPackerBindTest, BoundMethods) {
	expect_bound_methods("PCKPacker", {
	                                      { "pck_start", { "pck_name", "alignment" }, { 0 } },
	                                      { "add_file", { "pck_path", "source_path" } },
	                                      { "flush", { "verbose" }, { false } },
	                                  },
	    false);
	// The argument types, and the Error that each returns.
	const std::pair<const char *, std::vector<Variant::Type>> types[] = {
		{ "pck_start", { Variant::STRING, Variant::INT } },
		{ "add_file", { Variant::STRING, Variant::STRING } },
		{ "flush", { Variant::BOOL } },
	};
	for (const auto &t : types) {
		SCOPED_TRACE(t.first);
		MethodBind *bind = ClassDB::get_method("PCKPacker", t.first);
		ASSERT_NE(bind, nullptr);
		std::vector<Variant::Type> got;
		for (int i = 0; i < bind->get_argument_count(); i++) {
			got.push_back(bind->get_argument_info(i).type);
		}
		EXPECT_EQ(got, t.second);
		EXPECT_EQ(bind->get_return_info().type, Variant::INT);
	}
}

TEST_F(PCKPackerBindTest, PackWrittenByNameEqualsDirectOne) {
	const std::string source = dir + "/a.txt";
	std::ofstream(source, std::ios::binary) << "hello pack";

	Ref<PCKPacker> direct;
	direct.instance();
	ASSERT_EQ(direct->pck_start(U(dir + "/direct.pck")), OK);
	ASSERT_EQ(direct->add_file("res://a.txt", U(source)), OK);
	ASSERT_EQ(direct->flush(), OK);

	Ref<PCKPacker> scripted;
	scripted.instance();
	Variant::CallError ce;
	EXPECT_EQ(int(call(scripted.ptr(), "pck_start", { U(dir + "/scripted.pck") }, ce)), int(OK));
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(call(scripted.ptr(), "add_file", { "res://a.txt", U(source) }, ce)), int(OK));
	EXPECT_EQ(int(call(scripted.ptr(), "flush", {}, ce)), int(OK));
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);

	const std::string written = slurp(dir + "/scripted.pck");
	EXPECT_GT(written.size(), 84u);
	EXPECT_EQ(written, slurp(dir + "/direct.pck"));

	// Errors come back as the Error value.
	{
		ErrorCapture errors;
		EXPECT_EQ(int(call(scripted.ptr(), "pck_start", { U(dir + "/missing/x.pck"), 0 }, ce)), int(ERR_CANT_CREATE));
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Can't open file to write: " + dir + "/missing/x.pck.");
	}
	call(scripted.ptr(), "flush", { false, 1 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
}

} // namespace
