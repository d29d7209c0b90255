#include "modules/qnscript/qnscript_compiler.h"
#include "modules/qnscript/qnscript_resource_format.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"
#include "tests/modules/qnscript/qnscript_tree_builder.h"

#include "core/engine.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "core/variant_call.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace qnscript_test;

// The engine class of the loaded scripts' instances.
class LoadingHost : public Object {
	QNCLASS(LoadingHost, Object);
};

namespace {

class QNScriptLoadingTest : public QNScriptTest {
protected:
	TestOS os;
	std::string dir;
	Ref<ResourceFormatLoaderQNScript> loader;
	Ref<ResourceFormatSaverQNScript> saver;

	static void SetUpTestSuite() {
		register_variant_methods();
	}
	void SetUp() override {
		QNScriptTest::SetUp();
		for (const char *name : { "Reference", "LoadingHost" }) {
			lang->add_global_constant(name, Variant(memnew(QNScriptNativeClass(name))));
		}
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<LoadingHost>();
		dir = make_temp_dir("quarn_qnload");
		ASSERT_FALSE(dir.empty());
		loader.instance();
		saver.instance();
	}
	void TearDown() override {
		loader.unref();
		saver.unref();
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
		QNScriptTest::TearDown();
	}

	// Writes p_bytes to a file of the temporary folder; returns its path.
	String file(const char *p_name, const std::string &p_bytes) {
		const std::string full = dir + "/" + p_name;
		std::ofstream(full, std::ios::binary) << p_bytes;
		return String::utf8(full.c_str());
	}
	String missing(const char *p_name) const { return String::utf8((dir + "/" + p_name).c_str()); }
	std::string read(const String &p_path) const {
		std::ifstream in(u8(p_path), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	static Ref<QNScript> script_with(const String &p_source) {
		Ref<QNScript> s;
		s.instance();
		s->set_source_code(p_source);
		return s;
	}
};

TEST_F(QNScriptLoadingTest, SourceCodeIsReadAsUtf8UpToAZeroByte) {
	Ref<QNScript> s;
	s.instance();
	const String path = file("a.qn", std::string("pass # \xc3\xa9t\xc3\xa9\0tail", 18));
	ASSERT_EQ(s->load_source_code(path), OK);
	EXPECT_EQ(u8(s->get_source_code()), "pass # \xc3\xa9t\xc3\xa9");
	EXPECT_EQ(s->path, path);
	EXPECT_TRUE(s->source_changed);

	Ref<QNScript> bad;
	bad.instance();
	const String bad_path = file("bad.qn", "ok \xff\xfe");
	ErrorCapture cap;
	EXPECT_EQ(bad->load_source_code(bad_path), ERR_INVALID_DATA);
	EXPECT_TRUE(bad->get_source_code().empty());
	EXPECT_TRUE(bad->path.empty());
	ASSERT_FALSE(cap.records.empty());
	EXPECT_EQ(cap.last().error, "Method failed. Returning: ERR_INVALID_DATA");
	EXPECT_EQ(u8(String::utf8(cap.last().message.c_str())), "Script '" + u8(bad_path) + "' contains invalid unicode (UTF-8), so it was not loaded. Please ensure that scripts are saved in valid UTF-8 unicode.");

	ErrorCapture cap2;
	EXPECT_NE(bad->load_source_code(missing("none.qn")), OK);
	EXPECT_EQ(lines(cap2), (ErrorLines{ { "Condition \"err\" is true. Returned: err", "" } }));
}

TEST_F(QNScriptLoadingTest, ReloadParsesCompilesAndReportsErrors) {
	// A template is not compiled and keeps its validity.
	Ref<QNScript> tmpl = script_with("extends %BASE%\n");
	EXPECT_EQ(tmpl->reload(), OK);
	EXPECT_FALSE(tmpl->is_valid());

	Ref<QNScript> plain = script_with("extends Reference\nvar a = 1\n");
	EXPECT_EQ(plain->reload(), OK);
	EXPECT_TRUE(plain->is_valid());
	EXPECT_EQ(plain->member_indices.size(), 1);

	// A compile error: a script error naming "built-in" when there is no
	// path.
	Ref<QNScript> wrong = script_with("extends Reference\nvar a setget , get_a\nfunc get_a():\n\treturn self.a + 1\n");
	ErrorCapture cap0;
	EXPECT_EQ(wrong->reload(), ERR_COMPILATION_FAILED);
	EXPECT_FALSE(wrong->is_valid());
	EXPECT_EQ(script_errors(cap0), (std::vector<ScriptError>{ { "QNScript::reload", "built-in", 4, "Compile Error: Must use 'a' instead of 'self.a' in getter." } }));
	// A script that cannot run (scripting off, no tool keyword) gives the
	// compiler's code and prints nothing.
	ScriptServer::set_scripting_enabled(false);
	ErrorCapture cap1;
	EXPECT_NE(wrong->reload(), OK);
	ScriptServer::set_scripting_enabled(true);
	EXPECT_TRUE(script_errors(cap1).empty());

	// A parse error: a script error naming "built-in" when there is no
	// path, and the debugger hears "Parser Error: ".
	Ref<QNScript> broken = script_with("\"open string");
	ErrorCapture cap;
	EXPECT_EQ(broken->reload(), ERR_PARSE_ERROR);
	EXPECT_FALSE(broken->is_valid());
	std::vector<ScriptError> errs = script_errors(cap);
	ASSERT_EQ(errs.size(), 1u);
	EXPECT_EQ(errs[0].function, "QNScript::reload");
	EXPECT_EQ(errs[0].file, "built-in");
	EXPECT_EQ(errs[0].line, 1);
	EXPECT_EQ(errs[0].text, "Parse Error: Parse error: Unterminated String");

	NullDebugger debugger;
	ScriptDebugger::singleton = &debugger;
	broken->path = "res://broken.qn";
	broken->set_path("res://broken.qn");
	ErrorCapture cap2;
	EXPECT_EQ(wrong->reload(), ERR_COMPILATION_FAILED);
	EXPECT_EQ(u8(lang->_debug_error), "Parser Error: Must use 'a' instead of 'self.a' in getter.");
	EXPECT_EQ(lang->_debug_parse_err_line, 4);
	EXPECT_EQ(broken->reload(), ERR_PARSE_ERROR);
	ScriptDebugger::singleton = nullptr;
	EXPECT_EQ(u8(lang->_debug_error), "Parser Error: Parse error: Unterminated String");
	EXPECT_EQ(u8(lang->_debug_parse_err_file), "res://broken.qn");
	EXPECT_EQ(lang->_debug_parse_err_line, 1);
	ASSERT_EQ(script_errors(cap2).size(), 2u);
	EXPECT_EQ(script_errors(cap2)[1].file, "res://broken.qn");
}

TEST_F(QNScriptLoadingTest, ReloadWithoutKeepingStateIsRefusedWhileInstancesLive) {
	TreeBuilder t;
	t.root->base_type = TreeBuilder::native_type("LoadingHost");
	t.member(t.root, "hp", t.k(3));
	Ref<QNScript> s;
	s.instance();
	QNScriptCompiler compiler;
	ASSERT_EQ(compiler.compile(&t.parser, s.ptr()), OK) << u8(compiler.get_error());
	Object *o = memnew(LoadingHost);
	o->set_script(RefPtr(s));
	ASSERT_NE(o->get_script_instance(), nullptr);
	s->set_source_code("\"broken");
	ErrorCapture cap;
	EXPECT_EQ(s->reload(false), ERR_ALREADY_IN_USE);
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"!p_keep_state && has_instances\" is true. Returned: ERR_ALREADY_IN_USE", "" } }));
	EXPECT_TRUE(s->is_valid());
	EXPECT_EQ(s->member_indices.size(), 1);
	EXPECT_EQ(s->reload(true), ERR_PARSE_ERROR);
	EXPECT_FALSE(s->is_valid());
	memdelete(o);
}

TEST_F(QNScriptLoadingTest, DebugPathNamesScriptsInsideOtherResources) {
	struct Case {
		const char *path;
		const char *name;
		const char *expected;
	} cases[] = {
		{ "res://scene.tscn::3", "Mover", "Mover (res://scene.tscn)" },
		{ "res://scene.tscn::3", "", "res://scene.tscn::3" },
		{ "", "Loose", "Loose ()" },
		{ "res://plain.qn", "Named", "res://plain.qn" },
	};
	for (const Case &c : cases) {
		Ref<QNScript> s;
		s.instance();
		s->set_path(c.path);
		s->set_name(c.name);
		EXPECT_EQ(u8(s->_get_debug_path()), c.expected) << c.path;
	}
}

TEST_F(QNScriptLoadingTest, InnerClassesTakeTheOuterPathAndOutliveTheirOuterScript) {
	TreeBuilder t;
	QP::ClassNode *kept = t.inner(t.root, "Kept");
	t.inner(kept, "Deep");
	t.inner(t.root, "Dropped");
	Ref<QNScript> outer;
	outer.instance();
	outer->set_path("res://outer.qn");
	QNScriptCompiler compiler;
	ASSERT_EQ(compiler.compile(&t.parser, outer.ptr()), OK) << u8(compiler.get_error());
	outer->_set_subclass_path(outer->subclasses["Kept"], "res://moved.qn");
	EXPECT_EQ(u8(outer->subclasses["Kept"]->subclasses["Deep"]->path), "res://moved.qn");

	Ref<QNScript> inner = outer->subclasses["Kept"];
	const ObjectID dropped = outer->subclasses["Dropped"]->get_instance_id();
	outer = Ref<QNScript>();
	EXPECT_EQ(inner->outer_script, nullptr);
	EXPECT_EQ(ObjectDB::get_instance(dropped), nullptr);
	EXPECT_EQ(lang->get_orphan_subclass("res://outer.qn::Dropped").ptr(), nullptr);
	EXPECT_EQ(lang->get_orphan_subclass("res://outer.qn::Kept").ptr(), inner.ptr());
}

TEST_F(QNScriptLoadingTest, ByteCodeFilesThatCannotBeRead) {
	Ref<QNScript> s;
	s.instance();
	const String qnc = missing("gone.qnc");
	ErrorCapture cap;
	EXPECT_EQ(s->load_byte_code(qnc), ERR_PARSE_ERROR);
	EXPECT_EQ(lines(cap), (ErrorLines{
	                          { "Method failed. Returning: Vector<uint8_t>()", "Can't open file from path '" + u8(qnc) + "'." },
	                          { "Condition \"bytecode.size() == 0\" is true. Returned: ERR_PARSE_ERROR", "" },
	                      }));

	ErrorCapture cap2;
	EXPECT_EQ(s->load_byte_code(missing("gone.qne")), ERR_CANT_OPEN);
	EXPECT_EQ(lines(cap2), (ErrorLines{ { "Condition \"!fa\" is true. Returned: ERR_CANT_OPEN", "" } }));

	// A name ending in the letters qne without a dot is decrypted too: a
	// file that is no encrypted container is refused by the reader.
	for (const char *name : { "junk.qne", "junkqne" }) {
		ErrorCapture cap3;
		EXPECT_NE(s->load_byte_code(file(name, "QNSC not encrypted at all")), OK) << name;
		ASSERT_FALSE(cap3.records.empty()) << name;
		EXPECT_EQ(cap3.last().error, "Condition \"err\" is true. Returned: err") << name;
		EXPECT_FALSE(s->is_valid());
	}
}

// --- the loader and the saver ---

TEST_F(QNScriptLoadingTest, LoaderAnswersForScriptFiles) {
	List<String> exts;
	loader->get_recognized_extensions(&exts);
	std::vector<std::string> names;
	for (const List<String>::Element *E = exts.front(); E; E = E->next()) {
		names.push_back(u8(E->get()));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "qn", "qnc", "qne" }));
	EXPECT_TRUE(loader->handles_type("Script"));
	EXPECT_TRUE(loader->handles_type("QNScript"));
	EXPECT_FALSE(loader->handles_type("Resource"));
	for (const char *p : { "res://a.qn", "res://a.QNC", "res://a.Qne" }) {
		EXPECT_EQ(u8(loader->get_resource_type(p)), "QNScript") << p;
	}
	EXPECT_EQ(u8(loader->get_resource_type("res://a.txt")), "");
}

TEST_F(QNScriptLoadingTest, LoaderReadsSourceFiles) {
	const String path = file("mover.qn", "\n");
	Error err = FAILED;
	Ref<QNScript> s = loader->load(path, "res://mover.qn", &err);
	ASSERT_TRUE(s.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(s->path), "res://mover.qn");
	EXPECT_EQ(u8(s->get_path()), "res://mover.qn");
	EXPECT_EQ(u8(s->get_source_code()), "\n");

	// A source that does not parse still loads, invalid.
	ErrorCapture cap;
	Ref<QNScript> broken = loader->load(file("broken.qn", "\"open"), "res://broken.qn", &err);
	ASSERT_TRUE(broken.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_FALSE(broken->is_valid());
	ASSERT_EQ(script_errors(cap).size(), 1u);
	EXPECT_EQ(script_errors(cap)[0].file, "res://broken.qn");

	// Capital letters are not byte code to the loader.
	Ref<QNScript> upper = loader->load(file("upper.QNC", "\n"), "res://upper.QNC", &err);
	ASSERT_TRUE(upper.is_valid());
	EXPECT_EQ(u8(upper->get_source_code()), "\n");

	ErrorCapture cap2;
	const String gone = missing("gone.qn");
	EXPECT_TRUE(loader->load(gone, "res://gone.qn", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	ASSERT_FALSE(cap2.records.empty());
	EXPECT_EQ(cap2.last().error, "Condition \"err != OK\" is true. Returned: RES()");
	EXPECT_EQ(cap2.last().message, "Cannot load source code from file '" + u8(gone) + "'.");

	ErrorCapture cap3;
	const String gone_qnc = missing("gone.qnc");
	EXPECT_TRUE(loader->load(gone_qnc, "res://gone.qnc", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_EQ(cap3.last().message, "Cannot load byte code from file '" + u8(gone_qnc) + "'.");
}

TEST_F(QNScriptLoadingTest, DependenciesOfUnreadableAndEmptyFiles) {
	List<String> deps;
	ErrorCapture cap;
	const String gone = missing("gone.qn");
	loader->get_dependencies(gone, &deps);
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"!file\" is true.", "Cannot open file '" + u8(gone) + "'." } }));
	loader->get_dependencies(file("empty.qn", ""), &deps);
	loader->get_dependencies(file("plain.qn", "\n"), &deps);
	EXPECT_TRUE(deps.empty());
}

TEST_F(QNScriptLoadingTest, SaverWritesTheSourceText) {
	EXPECT_FALSE(saver->recognize(Ref<Resource>(memnew(Resource))));
	Ref<QNScript> s = script_with(String::utf8("# saved \xc3\xa9\n"));
	EXPECT_TRUE(saver->recognize(s));
	List<String> exts;
	saver->get_recognized_extensions(s, &exts);
	ASSERT_EQ(exts.size(), 1);
	EXPECT_EQ(u8(exts.front()->get()), "qn");
	List<String> none;
	saver->get_recognized_extensions(Ref<Resource>(memnew(Resource)), &none);
	EXPECT_TRUE(none.empty());

	const String path = missing("out.qn");
	EXPECT_EQ(saver->save(path, s), OK);
	EXPECT_EQ(read(path), "# saved \xc3\xa9\n");

	ErrorCapture cap;
	const String other = missing("other.qn");
	EXPECT_EQ(saver->save(other, Ref<Resource>(memnew(Resource))), ERR_INVALID_PARAMETER);
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"sqscr.is_null()\" is true. Returned: ERR_INVALID_PARAMETER", "" } }));
	EXPECT_FALSE(std::filesystem::exists(u8(other)));

	ErrorCapture cap2;
	const String unwritable = missing("no/such/dir.qn");
	EXPECT_NE(saver->save(unwritable, s), OK);
	ASSERT_FALSE(cap2.records.empty());
	EXPECT_EQ(cap2.last().error, "Condition \"err\" is true. Returned: err");
	EXPECT_EQ(cap2.last().message, "Cannot save QNScript file '" + u8(unwritable) + "'.");
}

// --- reloading scripts in use ---

class QNScriptReloadTest : public QNScriptLoadingTest {
protected:
	std::vector<Object *> objects;

	void TearDown() override {
		for (Object *o : objects) {
			memdelete(o);
		}
		QNScriptLoadingTest::TearDown();
	}
	// A script of the file p_path compiled from a tree with the exported
	// (stored) members p_members, extending p_base when given. Its source is a template, so
	// that reloading it keeps the compiled tables.
	Ref<QNScript> file_script(const char *p_path, std::initializer_list<const char *> p_members, const Ref<QNScript> &p_base = Ref<QNScript>()) {
		TreeBuilder t;
		if (p_base.is_valid()) {
			t.root->base_type = QP::DataType();
			t.root->base_type.has_type = true;
			t.root->base_type.kind = QP::DataType::QNSCRIPT;
			t.root->base_type.script_type = p_base;
		} else {
			t.root->base_type = TreeBuilder::native_type("LoadingHost");
		}
		for (const char *m : p_members) {
			t.member(t.root, m)._export = PropertyInfo(Variant::STRING, m);
		}
		Ref<QNScript> s;
		s.instance();
		s->set_path(p_path);
		s->path = p_path;
		QNScriptCompiler compiler;
		EXPECT_EQ(compiler.compile(&t.parser, s.ptr()), OK) << u8(compiler.get_error());
		s->set_source_code("%BASE%");
		return s;
	}
	Object *object_with(const Ref<QNScript> &p_script) {
		Object *o = memnew(LoadingHost);
		objects.push_back(o);
		o->set_script(RefPtr(p_script));
		EXPECT_NE(o->get_script_instance(), nullptr);
		return o;
	}
	// Whether p_script comes after each of its bases in p_list.
	static bool bases_first(const List<Ref<QNScript>> &p_list) {
		std::vector<const QNScript *> seen;
		for (const List<Ref<QNScript>>::Element *E = p_list.front(); E; E = E->next()) {
			for (const QNScript *b = E->get()->base_direct; b; b = b->base_direct) {
				if (std::find(seen.begin(), seen.end(), b) == seen.end()) {
					return false;
				}
			}
			seen.push_back(E->get().ptr());
		}
		return true;
	}
};

TEST_F(QNScriptReloadTest, ReloadListPutsEveryBaseFirst) {
	// Two chains and a loose script, made in an order that puts
	// descendants ahead of their bases in the language's list.
	std::vector<Ref<QNScript>> made;
	auto make = [&](const char *p_path, const Ref<QNScript> &p_base) {
		Ref<QNScript> s;
		s.instance();
		s->set_path(p_path);
		s->base = p_base;
		s->base_direct = p_base.ptr();
		made.push_back(s);
		return s;
	};
	Ref<QNScript> a = make("res://a.qn", Ref<QNScript>());
	Ref<QNScript> x = make("res://x.qn", Ref<QNScript>());
	Ref<QNScript> b = make("res://b.qn", a);
	make("res://loose.qn", Ref<QNScript>());
	Ref<QNScript> y = make("res://y.qn", x);
	Ref<QNScript> c = make("res://c.qn", b);
	make("res://d.qn", c);
	make("res://z.qn", y);
	make("res://e.qn", b);
	// Neither an inner class nor a script inside another resource enters.
	make("", a);
	make("res://scene.tscn::2", Ref<QNScript>());

	List<Ref<QNScript>> list = lang->_get_file_scripts_in_dependency_order(false);
	EXPECT_EQ(list.size(), 9);
	EXPECT_TRUE(bases_first(list));
}

TEST_F(QNScriptReloadTest, FullReloadMovesObjectsOfTheChainAndRestoresValues) {
	Ref<QNScript> base = file_script("res://base.qn", { "hp" });
	Ref<QNScript> derived = file_script("res://derived.qn", { "extra" }, base);
	Ref<QNScript> other = file_script("res://other.qn", { "hp" });
	Object *b = object_with(base);
	Object *d = object_with(derived);
	Object *o = object_with(other);
	b->set("hp", 5);
	d->set("hp", 7);
	d->set("extra", "x");
	o->set("hp", 9);
	ScriptInstance *other_instance = o->get_script_instance();

	lang->reload_tool_script(base, false);
	ASSERT_NE(b->get_script_instance(), nullptr);
	ASSERT_NE(d->get_script_instance(), nullptr);
	EXPECT_EQ(b->get("hp"), Variant(5));
	EXPECT_EQ(d->get("hp"), Variant(7));
	EXPECT_EQ(d->get("extra"), Variant("x"));
	EXPECT_TRUE(base->instance_has(b));
	EXPECT_TRUE(derived->instance_has(d));
	// Scripts outside the chain are left alone.
	EXPECT_EQ(o->get_script_instance(), other_instance);
	EXPECT_TRUE(base->reload_saved_state.empty());

	// Another language's script or a script inside another resource
	// reloads nothing.
	ScriptInstance *kept = b->get_script_instance();
	lang->reload_tool_script(Ref<Script>(), false);
	base->set_path("res://scene.tscn::4", true);
	lang->reload_tool_script(base, false);
	EXPECT_EQ(b->get_script_instance(), kept);
}

TEST_F(QNScriptReloadTest, StateOfObjectsLeftWithoutAnInstanceWaitsForTheNextReload) {
	Ref<QNScript> base = file_script("res://base.qn", { "hp" });
	Object *b = object_with(base);
	b->set("hp", 5);
	// The new version does not parse: the object keeps the script but gets
	// no instance, and its values wait in the script.
	base->set_source_code("\"broken");
	ErrorCapture cap;
	lang->reload_tool_script(base, false);
	EXPECT_EQ(b->get_script_instance(), nullptr);
	ASSERT_TRUE(base->reload_saved_state.has(b->get_instance_id()));
	const List<std::pair<StringName, Variant>> &saved = base->reload_saved_state[b->get_instance_id()];
	ASSERT_EQ(saved.size(), 1);
	EXPECT_EQ(saved.front()->get().first, StringName("hp"));
	EXPECT_EQ(saved.front()->get().second, Variant(5));
	EXPECT_EQ(script_errors(cap).size(), 1u);

	// Fixed: the next full reload attaches it again with the old values.
	ErrorCapture cap2;
	base->set_source_code("%BASE%");
	base->valid = true;
	lang->reload_tool_script(base, false);
	ASSERT_NE(b->get_script_instance(), nullptr);
	EXPECT_EQ(b->get("hp"), Variant(5));
	EXPECT_TRUE(base->reload_saved_state.empty());
}

TEST_F(QNScriptReloadTest, SoftReloadKeepsTheInstances) {
	Ref<QNScript> base = file_script("res://base.qn", { "hp" });
	Object *b = object_with(base);
	b->set("hp", 5);
	ScriptInstance *si = b->get_script_instance();
	lang->reload_tool_script(base, true);
	EXPECT_EQ(b->get_script_instance(), si);
	EXPECT_EQ(b->get("hp"), Variant(5));
	EXPECT_TRUE(base->reload_saved_state.empty());
}

TEST_F(QNScriptReloadTest, ReloadAllReadsTheFilesBasesFirst) {
	settings->set_resource_path(String::utf8(dir.c_str()));
	file("base.qn", "\"broken base");
	file("derived.qn", "\"broken derived");
	Ref<QNScript> base;
	base.instance();
	base->set_path("res://base.qn");
	Ref<QNScript> derived;
	derived.instance();
	derived->set_path("res://derived.qn");
	derived->base = base;
	derived->base_direct = base.ptr();

	ErrorCapture cap;
	lang->reload_all_scripts();
	EXPECT_EQ(u8(base->get_source_code()), "\"broken base");
	EXPECT_EQ(u8(derived->get_source_code()), "\"broken derived");
	std::vector<ScriptError> errs = script_errors(cap);
	ASSERT_EQ(errs.size(), 2u);
	EXPECT_EQ(errs[0].file, "res://base.qn");
	EXPECT_EQ(errs[1].file, "res://derived.qn");
}

// --- whole scripts from files ---

class QNScriptFileTest : public QNScriptReloadTest {
protected:
	void SetUp() override {
		QNScriptReloadTest::SetUp();
		settings->set_resource_path(String::utf8(dir.c_str()));
	}
	// Loads res://p_name after writing p_source to it.
	Ref<QNScript> load(const char *p_name, const std::string &p_source, Error *r_error = nullptr) {
		file(p_name, p_source);
		return loader->load(missing(p_name), String("res://") + p_name, r_error);
	}
};

const char *const MOVER = "extends LoadingHost\n"
                          "export var hp = 3\n"
                          "export var speed = 2\n"
                          "class Inner:\n"
                          "\tclass Deep:\n"
                          "\t\tvar x\n"
                          "func hit(n):\n"
                          "\thp -= n\n"
                          "\treturn hp\n";

TEST_F(QNScriptFileTest, ScriptsFromFilesRunAndReportTheirErrors) {
	Error err = FAILED;
	Ref<QNScript> s = load("mover.qn", MOVER, &err);
	ASSERT_TRUE(s.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(s->is_valid());
	Object *o = object_with(s);
	EXPECT_EQ(o->call("hit", 1), Variant(2));
	EXPECT_EQ(o->get("hp"), Variant(2));
	EXPECT_EQ(u8(s->subclasses["Inner"]->subclasses["Deep"]->path), "res://mover.qn");

	ErrorCapture cap;
	Ref<QNScript> bad = load("bad.qn", "extends LoadingHost\nfunc f():\n\treturn nothing_here\n", &err);
	ASSERT_TRUE(bad.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_FALSE(bad->is_valid());
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "QNScript::reload", "res://bad.qn", 3, "Parse Error: The identifier \"nothing_here\" isn't declared in the current scope." } }));

	// Dependencies: the extended file, made absolute against the folder.
	file("child.qn", "extends \"mover.qn\"\nvar extra = 1\n");
	List<String> deps;
	loader->get_dependencies(missing("child.qn"), &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(u8(deps.front()->get()), dir + "/mover.qn");
	List<String> none;
	loader->get_dependencies(missing("mover.qn"), &none);
	EXPECT_TRUE(none.empty());
}

TEST_F(QNScriptFileTest, KeepStateReloadCarriesMemberValues) {
	Ref<QNScript> s = load("three.qn", "extends LoadingHost\nvar a = 1\nvar b = 2\nvar c = 3\n");
	ASSERT_TRUE(s.is_valid() && s->is_valid());
	Object *o = object_with(s);
	o->set("b", "kept b");
	o->set("c", "kept c");
	ScriptInstance *si = o->get_script_instance();
	s->set_source_code("extends LoadingHost\nvar b = 20\nvar c = 30\nfunc sum():\n\treturn b + c\n");
	ASSERT_EQ(s->reload(true), OK);
	EXPECT_EQ(o->get_script_instance(), si);
	EXPECT_EQ(o->get("b"), Variant("kept b"));
	EXPECT_EQ(o->get("c"), Variant("kept c"));
	EXPECT_EQ(o->call("sum"), Variant("kept bkept c"));
}

TEST_F(QNScriptFileTest, SavingReloadsTheObjectsUsingTheScript) {
	Ref<QNScript> s = load("mover.qn", MOVER);
	ASSERT_TRUE(s.is_valid() && s->is_valid());
	Ref<QNScript> child = load("child.qn", "extends \"mover.qn\"\nexport var extra = 1\n");
	ASSERT_TRUE(child.is_valid() && child->is_valid());
	Object *o = object_with(s);
	Object *c = object_with(child);
	o->set("hp", 10);
	o->set("speed", 4);
	c->set("hp", 11);
	c->set("extra", 12);

	// Without reload on save, only the file changes.
	ScriptServer::set_reload_scripts_on_save(false);
	s->set_source_code("extends LoadingHost\nexport var hp = 3\nfunc twice():\n\treturn hp * 2\n");
	ScriptInstance *before = o->get_script_instance();
	ASSERT_EQ(saver->save(missing("mover.qn"), s), OK);
	EXPECT_EQ(o->get_script_instance(), before);
	EXPECT_EQ(read(missing("mover.qn")), u8(s->get_source_code()));

	// With it, the script and the one extending it are rebuilt and the
	// stored values come back; the dropped member goes.
	ScriptServer::set_reload_scripts_on_save(true);
	EXPECT_EQ(saver->save(missing("mover.qn"), s), OK);
	ScriptServer::set_reload_scripts_on_save(false);
	ASSERT_NE(o->get_script_instance(), nullptr);
	EXPECT_EQ(o->call("twice"), Variant(20));
	bool valid = true;
	o->get("speed", &valid);
	EXPECT_FALSE(valid);
	ASSERT_NE(c->get_script_instance(), nullptr);
	EXPECT_EQ(c->get("hp"), Variant(11));
	EXPECT_EQ(c->get("extra"), Variant(12));
	EXPECT_EQ(c->call("twice"), Variant(22));
}

TEST_F(QNScriptFileTest, EditorPlaceholdersGetConvertedExportDefaults) {
	Engine *engine = memnew(Engine);
	engine->set_editor_hint(true);
	ScriptServer::set_scripting_enabled(false);
	Ref<QNScript> s = load("shown.qn", "extends LoadingHost\nexport(float) var speed = 2\nexport var label = \"x\"\n");
	ASSERT_TRUE(s.is_valid());
	Object *o = memnew(LoadingHost);
	o->set_script(RefPtr(s));
	ASSERT_NE(o->get_script_instance(), nullptr);
	EXPECT_TRUE(o->get_script_instance()->is_placeholder_instance());
	Variant v;
	EXPECT_TRUE(o->get_script_instance()->get("speed", v));
	EXPECT_EQ(v.get_type(), Variant::REAL);
	EXPECT_EQ(double(v), 2.0);
	memdelete(o);
	ScriptServer::set_scripting_enabled(true);
	memdelete(engine);
}

} // namespace
