#include "core/node_path.h"
#include "core/string_name.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class NodePathTest : public ::testing::Test {};

std::vector<std::string> texts(const Vector<StringName> &p_names) {
	std::vector<std::string> out;
	for (int i = 0; i < p_names.size(); i++) {
		out.push_back(u8(p_names[i]));
	}
	return out;
}

Vector<StringName> names(std::initializer_list<const char *> p_texts) {
	Vector<StringName> out;
	for (const char *t : p_texts) {
		out.push_back(StringName(t));
	}
	return out;
}

NodePath np(const char *p_text) {
	return NodePath(String(p_text));
}

} // namespace

// ---------------------------------------------------------------------------
// Parsing and the text form

TEST_F(NodePathTest, ParsesNamesSubnamesAndTheAbsoluteFlag) {
	struct Case {
		const char *input;
		bool empty;
		bool absolute;
		std::vector<std::string> names;
		std::vector<std::string> subnames;
		const char *text_form;
	};
	const Case cases[] = {
		{ "", true, false, {}, {}, "" },
		{ ":", true, false, {}, {}, "" },
		{ "/", false, true, {}, {}, "/" },
		{ "a", false, false, { "a" }, {}, "a" },
		{ "a//b/", false, false, { "a", "b" }, {}, "a/b" },
		{ "//a", false, true, { "a" }, {}, "/a" },
		{ " a/b ", false, false, { " a", "b " }, {}, " a/b " },
		{ "a:b:", false, false, { "a" }, { "b" }, "a:b" },
		{ ":x", false, false, {}, { "x" }, ":x" },
		{ "/:x", false, true, {}, { "x" }, "/:x" },
		{ "/root/a:b:c", false, true, { "root", "a" }, { "b", "c" }, "/root/a:b:c" },
		{ "Sprite/Child:position:x", false, false, { "Sprite", "Child" }, { "position", "x" }, "Sprite/Child:position:x" },
		{ "../a/./b", false, false, { "..", "a", ".", "b" }, {}, "../a/./b" },
		{ "a:b/c", false, false, { "a" }, { "b/c" }, "a:b/c" },
		{ "a/:b", false, false, { "a" }, { "b" }, "a:b" },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.input);
		const NodePath p = np(c.input);
		EXPECT_EQ(p.is_empty(), c.empty);
		EXPECT_EQ(p.is_absolute(), c.absolute);
		EXPECT_EQ(p.get_name_count(), int(c.names.size()));
		EXPECT_EQ(p.get_subname_count(), int(c.subnames.size()));
		EXPECT_EQ(texts(p.get_names()), c.names);
		EXPECT_EQ(texts(p.get_subnames()), c.subnames);
		for (size_t i = 0; i < c.names.size(); i++) {
			EXPECT_EQ(u8(p.get_name(int(i))), c.names[i]);
		}
		for (size_t i = 0; i < c.subnames.size(); i++) {
			EXPECT_EQ(u8(p.get_subname(int(i))), c.subnames[i]);
		}
		EXPECT_EQ(text(p), c.text_form);

		// The text form parses back to an equal path.
		const NodePath again{ String(p) };
		EXPECT_TRUE(again == p);
		EXPECT_EQ(again.hash(), p.hash());
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(NodePathTest, EmptySubnameBeforeTheEndRejectsTheText) {
	for (const char *input : { "a::b", "::", ":a::", "a:b::c", "/x:::" }) {
		SCOPED_TRACE(input);
		ErrorCapture errors;
		const NodePath p = np(input);
		EXPECT_TRUE(p.is_empty());
		EXPECT_EQ(text(p), "");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Method failed.");
		EXPECT_EQ(errors.last().message, std::string("Invalid NodePath '") + input + "'.");
		EXPECT_EQ(errors.last().function, "NodePath");
	}
}

TEST_F(NodePathTest, ConstructorsFromNameVectors) {
	EXPECT_TRUE(NodePath(Vector<StringName>(), true).is_empty());
	EXPECT_TRUE(NodePath(Vector<StringName>(), Vector<StringName>(), true).is_empty());

	const NodePath abs(names({ "root", "a" }), true);
	EXPECT_EQ(text(abs), "/root/a");
	EXPECT_TRUE(abs == np("/root/a"));

	const NodePath with_sub(names({ "a" }), names({ "b", "c" }), false);
	EXPECT_EQ(text(with_sub), "a:b:c");
	EXPECT_TRUE(with_sub == np("a:b:c"));

	const NodePath sub_only(Vector<StringName>(), names({ "x" }), true);
	EXPECT_FALSE(sub_only.is_empty());
	EXPECT_EQ(text(sub_only), "/:x");
}

// ---------------------------------------------------------------------------
// Accessors and their failures

TEST_F(NodePathTest, AccessorsOnTheEmptyPathAndBadIndices) {
	const NodePath empty;
	EXPECT_FALSE(empty.is_absolute());
	EXPECT_EQ(empty.get_name_count(), 0);
	EXPECT_EQ(empty.get_subname_count(), 0);
	EXPECT_EQ(empty.get_names().size(), 0);
	EXPECT_EQ(empty.get_subnames().size(), 0);
	EXPECT_EQ(empty.hash(), 0u);

	ErrorCapture errors;
	EXPECT_EQ(empty.get_name(0), StringName());
	EXPECT_EQ(empty.get_subname(0), StringName());
	EXPECT_EQ(empty.get_concatenated_subnames(), StringName());
	const std::string no_data = "Condition \"!data\" is true. Returned: StringName()";
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ no_data, no_data, no_data }));

	errors.clear();
	const NodePath p = np("a/b:c");
	EXPECT_EQ(p.get_name(2), StringName());
	EXPECT_EQ(p.get_name(-1), StringName());
	EXPECT_EQ(p.get_subname(1), StringName());
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Index p_idx = 2 is out of bounds (data->path.size() = 2).",
	                               "Index p_idx = -1 is out of bounds (data->path.size() = 2).",
	                               "Index p_idx = 1 is out of bounds (data->subpath.size() = 1).",
	                           }));
	EXPECT_EQ(errors.records[2].function, "get_subname");
}

TEST_F(NodePathTest, ConcatenatedSubnames) {
	const NodePath p = np("a/b:c:d/e:f");
	const StringName joined = p.get_concatenated_subnames();
	EXPECT_EQ(u8(joined), "c:d/e:f");
	// Interned: the same record as the text interned directly, and cached.
	EXPECT_EQ(joined, StringName("c:d/e:f"));
	EXPECT_EQ(p.get_concatenated_subnames(), joined);
	EXPECT_EQ(np(":x").get_concatenated_subnames(), StringName("x"));
	EXPECT_EQ(np("a/b").get_concatenated_subnames(), StringName());
}

// ---------------------------------------------------------------------------
// Equality and hashing

TEST_F(NodePathTest, EqualityIsByInternedNamesAndFlag) {
	EXPECT_TRUE(np("/root/a:b") == np("/root/a:b"));
	EXPECT_TRUE(np("a//b") == np("a/b/"));
	EXPECT_TRUE(NodePath() == NodePath());
	const std::pair<const char *, const char *> unequal[] = {
		{ "/a", "a" },
		{ "a/b", "a/c" },
		{ "a/b", "a" },
		{ "a:b", "a:c" },
		{ "a:b", "a:b:c" },
		{ "a", ":a" },
		{ "/", "" },
		{ "b/a", "a/b" },
	};
	for (const auto &pair : unequal) {
		SCOPED_TRACE(std::string(pair.first) + " vs " + pair.second);
		EXPECT_FALSE(np(pair.first) == np(pair.second));
		EXPECT_TRUE(np(pair.first) != np(pair.second));
	}
}

TEST_F(NodePathTest, HashMixesTheFlagAndEveryName) {
	const NodePath p = np("a/b:c");
	EXPECT_EQ(p.hash(), StringName("a").hash() ^ StringName("b").hash() ^ StringName("c").hash());
	EXPECT_EQ(np("/a").hash() ^ np("a").hash(), 1u);
	EXPECT_EQ(np("/").hash(), 1u);
	EXPECT_EQ(np("/root/x:y").hash(), np("/root/x:y").hash());
}

// ---------------------------------------------------------------------------
// Derived paths

TEST_F(NodePathTest, PropertyPathJoinsTheNamesIntoTheFirstSubname) {
	struct Case {
		const char *input;
		const char *expected;
	};
	const Case cases[] = {
		{ "/root/a:b", ":root/a:b" },
		{ "Node/Child:position:x", ":Node/Child:position:x" },
		{ "a", ":a" },
		{ ":x:y", ":x:y" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.input);
		const NodePath prop = np(c.input).get_as_property_path();
		EXPECT_EQ(text(prop), c.expected);
		EXPECT_FALSE(prop.is_absolute());
		EXPECT_EQ(prop.get_name_count(), 0);
	}
	const NodePath p = np("/root/a:b");
	EXPECT_EQ(u8(p.get_as_property_path().get_subname(0)), "root/a");
}

TEST_F(NodePathTest, RelativePathBetweenTwoAbsolutePaths) {
	struct Case {
		const char *from;
		const char *to;
		const char *expected;
	};
	const Case cases[] = {
		{ "/root/a/b", "/root/c:x", "../../c:x" },
		{ "/root/a", "/root/a", "." },
		{ "/root/a:p", "/root/a", "." },
		{ "/root", "/root/a/b", "a/b" },
		{ "/a", "/", ".." },
		{ "/", "/a:q:r", "a:q:r" },
		{ "/x/y", "/z", "../../z" },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
		const NodePath rel = np(c.from).rel_path_to(np(c.to));
		EXPECT_EQ(text(rel), c.expected);
		EXPECT_FALSE(rel.is_absolute());
	}
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_TRUE(np("root/a").rel_path_to(np("/root")).is_empty());
	EXPECT_TRUE(np("/root").rel_path_to(np("a")).is_empty());
	EXPECT_TRUE(NodePath().rel_path_to(np("/a")).is_empty());
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"!is_absolute()\" is true. Returned: NodePath()",
	                               "Condition \"!p_np.is_absolute()\" is true. Returned: NodePath()",
	                               "Condition \"!is_absolute()\" is true. Returned: NodePath()",
	                           }));
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(NodePathTest, SimplifyRemovesDotsAndCancelledSteps) {
	struct Case {
		const char *input;
		const char *expected;
	};
	const Case cases[] = {
		{ "a/./b", "a/b" },
		{ "a/../b", "b" },
		{ "a/..", "." },
		{ "../a", "../a" },
		{ "./a", "a" },
		{ ".", "." },
		{ "./.", "." },
		{ "a/b/../../c", "c" },
		{ "a/b/..", "a" },
		{ "../../a/..", "../.." },
		{ "./../a", "../a" },
		{ "/a/..:x:..", "/.:x:.." },
		{ "/root/./a:.", "/root/a:." },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.input);
		NodePath p = np(c.input);
		const uint32_t unused = p.hash(); // Fill the cache before the edit.
		(void)unused;
		p.simplify();
		EXPECT_EQ(text(p), c.expected);
		// The hash follows the edit.
		EXPECT_EQ(p.hash(), np(c.expected).hash());
		EXPECT_EQ(text(np(c.input).simplified()), c.expected);
	}
}

TEST_F(NodePathTest, EditingOneHandleLeavesItsCopiesAlone) {
	const NodePath original = np("a/./b/..:x");
	NodePath copy = original;
	const uint32_t original_hash = original.hash();

	copy.simplify();
	EXPECT_EQ(text(copy), "a:x");
	EXPECT_EQ(text(original), "a/./b/..:x");
	EXPECT_EQ(original.hash(), original_hash);
	EXPECT_EQ(original.get_name_count(), 4);

	const NodePath simple = original.simplified();
	EXPECT_EQ(text(simple), "a:x");
	EXPECT_EQ(text(original), "a/./b/..:x");

	NodePath for_period = original;
	NodePath periodic = np("a/b");
	NodePath periodic_copy = periodic;
	periodic.prepend_period();
	EXPECT_EQ(text(periodic), "./a/b");
	EXPECT_EQ(text(periodic_copy), "a/b");
	EXPECT_EQ(text(for_period), "a/./b/..:x");
}

TEST_F(NodePathTest, PrependPeriod) {
	NodePath relative = np("a");
	const uint32_t before = relative.hash();
	relative.prepend_period();
	EXPECT_EQ(text(relative), "./a");
	EXPECT_NE(relative.hash(), before);
	EXPECT_EQ(relative.hash(), np("./a").hash());

	for (const char *unchanged : { "./a", ".", ":x", "/:x", "" }) {
		SCOPED_TRACE(unchanged);
		NodePath p = np(unchanged);
		p.prepend_period();
		EXPECT_EQ(text(p), unchanged);
	}
	NodePath abs = np("/a");
	abs.prepend_period();
	EXPECT_EQ(text(abs), "/./a");
}

// ---------------------------------------------------------------------------
// Sharing between threads

TEST_F(NodePathTest, CopiesFromSeveralThreads) {
	const NodePath shared = np("/root/shared/node:prop");
	const uint32_t hash = shared.hash();
	std::atomic<int> failures(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&]() {
			for (int i = 0; i < 2000; i++) {
				NodePath copy = shared;
				NodePath other;
				other = copy;
				if (!(other == shared) || other.hash() != hash) {
					failures++;
				}
				// Editing a copy gives it its own record.
				copy.simplify();
				if (!(copy == shared)) {
					failures++;
				}
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(failures.load(), 0);
	EXPECT_EQ(text(shared), "/root/shared/node:prop");
}
