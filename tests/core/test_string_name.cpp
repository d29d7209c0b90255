#include "core/core_string_names.h"
#include "core/os/memory.h"
#include "core/string_name.h"
#include "core/vector.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

class StringNameTest : public ::testing::Test {};

// Names are compared with the texts from three origins: C text, String and
// static C text.
const char *const static_texts[] = { "alpha", "beta", "gamma" };

} // namespace

// ---------------------------------------------------------------------------
// Interning

TEST_F(StringNameTest, EveryFormOfOneTextReachesOneRecord) {
	for (const char *text : static_texts) {
		SCOPED_TRACE(text);
		StringName from_c(text);
		StringName from_string{ String(text) };
		StringName from_static{ StaticCString::create(text) };
		StringName from_scs = _scs_create(text);

		ASSERT_NE(from_c.data_unique_pointer(), nullptr);
		EXPECT_EQ(from_c.data_unique_pointer(), from_string.data_unique_pointer());
		EXPECT_EQ(from_c.data_unique_pointer(), from_static.data_unique_pointer());
		EXPECT_EQ(from_c.data_unique_pointer(), from_scs.data_unique_pointer());
		EXPECT_TRUE(from_c == from_string);
		EXPECT_FALSE(from_c != from_static);

		EXPECT_EQ(u8(from_c), text);
		EXPECT_TRUE(from_c == text);
		EXPECT_TRUE(from_c == String(text));
		EXPECT_FALSE(from_c != String(text));
		EXPECT_TRUE(from_c);
	}
	EXPECT_TRUE(StringName("alpha") != StringName("beta"));
	EXPECT_FALSE(StringName("alpha") == "alph");
	EXPECT_FALSE(StringName("alpha") == String("alphab"));
}

TEST_F(StringNameTest, StaticTextIsKeptAndConvertsBack) {
	// A record made from static text reads its text from that pointer.
	static const char text[] = "static_only_name_1";
	StringName n{ StaticCString::create(text) };
	EXPECT_EQ(u8(n), "static_only_name_1");
	EXPECT_TRUE(n == String("static_only_name_1"));
	// A later String lookup compares against the static text.
	StringName again{ String("static_only_name_1") };
	EXPECT_EQ(again, n);
}

TEST_F(StringNameTest, NonAsciiTextsInternAcrossForms) {
	// The 8-bit form reads each byte as its character code.
	const char latin1[] = { 'c', 'a', 'f', char(0xE9), 0 };
	String wide;
	const CharType codes[] = { 'c', 'a', 'f', 0xE9 };
	wide.copy_from_unchecked(codes, 4);
	StringName a(latin1);
	StringName b(wide);
	EXPECT_EQ(a, b);
	EXPECT_EQ(a.hash(), wide.hash());
	StringName c(String::utf8("caf\xC3\xA9"));
	EXPECT_EQ(a, c);
}

TEST_F(StringNameTest, EmptyNameInEveryForm) {
	ErrorCapture errors;
	const StringName def;
	const StringName from_c("");
	const StringName from_null_c((const char *)nullptr);
	const StringName from_string{ String() };
	const StringName from_scs = _scs_create("");
	EXPECT_EQ(errors.count(), 0u);

	for (const StringName *n : { &def, &from_c, &from_null_c, &from_string, &from_scs }) {
		EXPECT_EQ(n->data_unique_pointer(), nullptr);
		EXPECT_TRUE(*n == def);
		EXPECT_TRUE(*n == "");
		EXPECT_TRUE(*n == String());
		EXPECT_FALSE(*n == "a");
		EXPECT_FALSE(*n == String("a"));
		EXPECT_TRUE(*n != String("a"));
		EXPECT_EQ(n->hash(), 0u);
		EXPECT_TRUE(String(*n).empty());
		EXPECT_FALSE(*n);
	}

	// An empty static text is reported.
	const StringName from_static{ StaticCString::create("") };
	EXPECT_EQ(from_static.data_unique_pointer(), nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!p_static_string.ptr || !p_static_string.ptr[0]\" is true.");
	const StringName from_null_static{ StaticCString::create(nullptr) };
	EXPECT_EQ(from_null_static.data_unique_pointer(), nullptr);
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(StringNameTest, RecordLivesExactlyAsLongAsItsHandles) {
	const char *text = "lifetime_probe_name";
	ASSERT_EQ(StringName::search(text).data_unique_pointer(), nullptr);
	{
		StringName first(text);
		const void *record = first.data_unique_pointer();
		{
			StringName second{ String(text) };
			StringName copy(second);
			StringName assigned;
			assigned = copy;
			EXPECT_EQ(assigned.data_unique_pointer(), record);
		}
		// Three handles gone, one left: the record stays.
		EXPECT_EQ(StringName::search(text).data_unique_pointer(), record);
	}
	EXPECT_EQ(StringName::search(text).data_unique_pointer(), nullptr);
	EXPECT_EQ(StringName::search(String(text)).data_unique_pointer(), nullptr);
}

TEST_F(StringNameTest, AssignmentReleasesTheOldNameAndSelfAssignmentKeepsIt) {
	StringName n("assign_old_name");
	StringName other("assign_new_name");
	n = other;
	EXPECT_EQ(n, other);
	EXPECT_EQ(StringName::search("assign_old_name").data_unique_pointer(), nullptr);

	StringName &alias = n;
	n = alias;
	EXPECT_EQ(n, other);
	EXPECT_TRUE(n == "assign_new_name");

	n = StringName();
	EXPECT_EQ(n.data_unique_pointer(), nullptr);
	EXPECT_NE(StringName::search("assign_new_name").data_unique_pointer(), nullptr);
}

TEST_F(StringNameTest, SearchFindsButNeverCreates) {
	ErrorCapture errors;
	const CharType wide_text[] = { 's', 'e', 'a', 'r', 'c', 'h', '_', 'w', 0 };
	EXPECT_EQ(StringName::search("search_w").data_unique_pointer(), nullptr);
	EXPECT_EQ(StringName::search(wide_text).data_unique_pointer(), nullptr);
	EXPECT_EQ(StringName::search(String("search_w")).data_unique_pointer(), nullptr);
	// Still nothing after the failed searches.
	EXPECT_EQ(StringName::search("search_w").data_unique_pointer(), nullptr);

	static const char static_text[] = "search_w";
	StringName held{ StaticCString::create(static_text) };
	EXPECT_EQ(StringName::search("search_w"), held);
	EXPECT_EQ(StringName::search(wide_text), held);
	EXPECT_EQ(StringName::search(String("search_w")), held);
	EXPECT_EQ(StringName::search("").data_unique_pointer(), nullptr);
	const CharType empty_wide[] = { 0 };
	EXPECT_EQ(StringName::search(empty_wide).data_unique_pointer(), nullptr);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(StringName::search((const char *)nullptr).data_unique_pointer(), nullptr);
	EXPECT_EQ(StringName::search((const CharType *)nullptr).data_unique_pointer(), nullptr);
	EXPECT_EQ(StringName::search(String()).data_unique_pointer(), nullptr);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"!p_name\" is true. Returned: StringName()",
	                               "Condition \"!p_name\" is true. Returned: StringName()",
	                               "Condition \"p_name == \"\"\" is true. Returned: StringName()",
	                           }));
	EXPECT_EQ(errors.records[0].function, "search");
}

TEST_F(StringNameTest, SecondSetupIsReportedAndChangesNothing) {
	StringName kept("kept_across_setup");
	ErrorCapture errors;
	StringName::setup();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"configured\" is true.");
	EXPECT_EQ(errors.last().function, "setup");
	EXPECT_EQ(StringName::search("kept_across_setup"), kept);
}

// ---------------------------------------------------------------------------
// Hashing, ordering, comparison

TEST_F(StringNameTest, HashIsTheTextHashStoredOnce) {
	EXPECT_EQ(StringName("a").hash(), 177670u);
	for (const char *text : { "position", "hash_me", "_iter_next" }) {
		EXPECT_EQ(StringName(text).hash(), String(text).hash());
		EXPECT_EQ(StringName(String(text)).hash(), String::hash(text));
	}
}

TEST_F(StringNameTest, BucketNeighboursStayReachableWhenOneGoes) {
	// Three texts in one bucket (equal low 12 bits of the hash).
	std::vector<std::string> same_bucket;
	const uint32_t bucket = String::hash("bucket_probe_0") & 0xfff;
	for (int i = 0; same_bucket.size() < 3 && i < 1000000; i++) {
		std::string t = "bucket_probe_" + std::to_string(i);
		if ((String::hash(t.c_str()) & 0xfff) == bucket) {
			same_bucket.push_back(t);
		}
	}
	ASSERT_EQ(same_bucket.size(), 3u);

	// Each release removes a different position of the chain: the middle,
	// then the head, then the last.
	for (int victim = 0; victim < 3; victim++) {
		SCOPED_TRACE(victim);
		std::vector<StringName> names;
		for (const std::string &t : same_bucket) {
			names.push_back(StringName(t.c_str()));
		}
		std::vector<const void *> records;
		for (const StringName &n : names) {
			records.push_back(n.data_unique_pointer());
		}
		const int order[3] = { 1, 2, 0 };
		names[order[victim]] = StringName();
		for (int i = 0; i < 3; i++) {
			const StringName found = StringName::search(same_bucket[i].c_str());
			if (i == order[victim]) {
				EXPECT_EQ(found.data_unique_pointer(), nullptr);
			} else {
				EXPECT_EQ(found.data_unique_pointer(), records[i]) << same_bucket[i];
			}
		}
	}
}

TEST_F(StringNameTest, TextsWithOneFullHashStayDistinct) {
	// djb2 of "b!" and "aB" agree: 33 * ('b' - 'a') == 'B' - '!'.
	ASSERT_EQ(String::hash("b!"), String::hash("aB"));
	StringName a("b!");
	StringName b("aB");
	EXPECT_NE(a, b);
	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_EQ(u8(a), "b!");
	EXPECT_EQ(u8(b), "aB");
	EXPECT_EQ(StringName::search("aB"), b);
	a = StringName();
	EXPECT_EQ(StringName::search("aB"), b);
}

TEST_F(StringNameTest, LessThanOrdersByRecordNotByText) {
	// Interned in a scrambled order so that record addresses do not follow
	// the texts.
	const char *texts[] = { "order_m", "order_c", "order_x", "order_a", "order_q", "order_f", "order_z", "order_b", "order_k", "order_d" };
	std::vector<StringName> names;
	for (const char *t : texts) {
		names.push_back(StringName(t));
	}
	bool disagrees_with_text = false;
	for (const StringName &l : names) {
		EXPECT_FALSE(l < l);
		for (const StringName &r : names) {
			EXPECT_EQ(l < r, l.data_unique_pointer() < r.data_unique_pointer());
			if ((l < r) != (String(l) < String(r))) {
				disagrees_with_text = true;
			}
		}
	}
	EXPECT_TRUE(disagrees_with_text);
	// The empty name has no record and sorts first.
	EXPECT_TRUE(StringName() < names[0]);
}

TEST_F(StringNameTest, AlphabeticalComparatorComparesTexts) {
	static const char s_abc[] = "abc";
	struct Case {
		StringName l, r;
		bool less;
	};
	const Case cases[] = {
		{ StringName("abc"), StringName("abd"), true },
		{ StringName("abd"), StringName("abc"), false },
		{ StringName("ab"), StringName("abc"), true },
		{ StringName(String("abc")), StringName("ab"), false },
		{ StringName{ StaticCString::create(s_abc) }, StringName(String("abc")), false },
		{ StringName(), StringName("a"), true },
		{ StringName("a"), StringName(), false },
		{ StringName(), StringName(), false },
		{ StringName("B"), StringName("a"), true },                       // Code order: upper case first.
		{ StringName(String::utf8("\xC3\xA9")), StringName("z"), false }, // U+00E9 after 'z'.
		{ StringName("z"), StringName(String::utf8("\xC3\xA9")), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(c.l) + " < " + u8(c.r));
		EXPECT_EQ(StringName::compare_alphabetically(c.l, c.r), c.less);
		EXPECT_EQ(StringName::AlphCompare()(c.l, c.r), c.less);
	}

	Vector<StringName> list;
	for (const char *t : { "delta", "alpha", "charlie", "alphabet", "bravo" }) {
		list.push_back(StringName(t));
	}
	list.sort_custom<StringName::AlphCompare>();
	std::vector<std::string> sorted;
	for (int i = 0; i < list.size(); i++) {
		sorted.push_back(u8(list[i]));
	}
	EXPECT_EQ(sorted, (std::vector<std::string>{ "alpha", "alphabet", "bravo", "charlie", "delta" }));
}

// ---------------------------------------------------------------------------
// The pre-interned names

TEST_F(StringNameTest, CoreStringNamesHoldTheThirtySixNames) {
	const bool made_here = CoreStringNames::get_singleton() == nullptr;
	if (made_here) {
		CoreStringNames::create();
	}
	const CoreStringNames *cs = CoreStringNames::get_singleton();
	ASSERT_NE(cs, nullptr);
	const StringName *fields[] = {
		&cs->free, &cs->changed, &cs->meta, &cs->script, &cs->script_changed, &cs->pdcdata,
		&cs->getvar, &cs->iter_init, &cs->iter_next, &cs->iter_get, &cs->get_rid, &cs->to_string,
		&cs->sections_unfolded, &cs->custom_features, &cs->x, &cs->y, &cs->z, &cs->w, &cs->r, &cs->g,
		&cs->b, &cs->a, &cs->position, &cs->size, &cs->end, &cs->basis, &cs->origin, &cs->normal,
		&cs->d, &cs->h, &cs->s, &cs->v, &cs->r8, &cs->g8, &cs->b8, &cs->a8
	};
	const char *texts[] = {
		"free", "changed", "__meta__", "script", "script_changed", "___pdcdata",
		"__getvar", "_iter_init", "_iter_next", "_iter_get", "get_rid", "_to_string",
		"_sections_unfolded", "_custom_features", "x", "y", "z", "w", "r", "g",
		"b", "a", "position", "size", "end", "basis", "origin", "normal",
		"d", "h", "s", "v", "r8", "g8", "b8", "a8"
	};
	static_assert(sizeof(fields) / sizeof(fields[0]) == 36, "36 names");
	for (int i = 0; i < 36; i++) {
		EXPECT_EQ(u8(*fields[i]), texts[i]);
		EXPECT_EQ(*fields[i], StringName(texts[i]));
	}
	if (made_here) {
		CoreStringNames::destroy();
		EXPECT_EQ(CoreStringNames::get_singleton(), nullptr);
		// Its names went with it.
		EXPECT_EQ(StringName::search("___pdcdata").data_unique_pointer(), nullptr);
	}
}

// ---------------------------------------------------------------------------
// Threads

TEST_F(StringNameTest, ThreadsInternAndReleaseSharedAndOwnNames) {
	const StringName anchor("thread_anchor");
	const int thread_count = 4;
	const int rounds = 3000;
	std::atomic<int> failures(0);

	auto work = [&](int p_id) {
		for (int i = 0; i < rounds; i++) {
			// Shared names come and go in every thread at once, so records
			// die while other threads look them up.
			const std::string shared = "thread_shared_" + std::to_string(i % 8);
			const std::string own = "thread_own_" + std::to_string(p_id) + "_" + std::to_string(i % 16);
			StringName a(shared.c_str());
			StringName b{ String(shared.c_str()) };
			StringName c(own.c_str());
			StringName copy = a;
			StringName found = StringName::search(shared.c_str());
			if (a != b || copy != a || !(a == shared.c_str()) || !(c == own.c_str()) || found != a) {
				failures++;
			}
			StringName x("thread_anchor");
			if (x != anchor) {
				failures++;
			}
			copy = c;
			if (copy != c) {
				failures++;
			}
		}
	};

	std::vector<std::thread> threads;
	for (int t = 0; t < thread_count; t++) {
		threads.emplace_back(work, t);
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(failures.load(), 0);
	for (int i = 0; i < 8; i++) {
		const std::string shared = "thread_shared_" + std::to_string(i);
		EXPECT_EQ(StringName::search(shared.c_str()).data_unique_pointer(), nullptr) << shared;
	}
	EXPECT_EQ(StringName::search("thread_anchor"), anchor);
}

// ---------------------------------------------------------------------------
// Set-up and clean-up. These change the process-wide table for good, so each
// runs in a child process of its own.

namespace {

int check_failures = 0;
void check(bool p_ok, const char *p_what) {
	if (!p_ok) {
		fprintf(stderr, "check failed: %s\n", p_what);
		check_failures++;
	}
}
#define CHECK(m_cond) check((m_cond), #m_cond)

} // namespace

TEST(StringNameDeathTest, HandlesOutliveCleanupSafely) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    ensure_name_table();
		    TestOS os;
		    os.set_stdout_verbose(true);

		    StringName outliving_handle("outlives_cleanup");
		    StringName shared_handle{ String("outlives_cleanup_too") };
		    StringName copy_handle(shared_handle);
		    StringName *outliving = &outliving_handle;
		    StringName *shared = &shared_handle;
		    StringName *copy = &copy_handle;
		    const void *old_record = outliving->data_unique_pointer();

		    PrintCapture prints;
		    // A print handler that interns a name: the report comes after
		    // the table lock is released, so this must not hang.
		    PrintHandlerList interning;
		    interning.printfunc = [](void *, const String &p_string, bool) {
			    StringName touched(String("printed: ") + p_string);
			    (void)touched;
		    };
		    add_print_handler(&interning);
		    StringName::cleanup();
		    remove_print_handler(&interning);

		    // One line per record, in bucket order, then the summary.
		    std::vector<std::string> lines = prints.lines;
		    CHECK(lines.size() == 3);
		    if (lines.size() == 3) {
			    std::sort(lines.begin(), lines.end() - 1);
			    CHECK(lines[0] == "Orphan StringName: outlives_cleanup");
			    CHECK(lines[1] == "Orphan StringName: outlives_cleanup_too");
			    CHECK(lines[2] == "StringName: 2 unclaimed string names at exit.");
		    }

		    // The handles still read their records.
		    CHECK(*outliving == "outlives_cleanup");
		    CHECK(String(*shared) == String("outlives_cleanup_too"));
		    CHECK(*copy == *shared);

		    // The table is empty now: the text gets a new record.
		    CHECK(StringName::search("outlives_cleanup").data_unique_pointer() == nullptr);
		    StringName fresh("outlives_cleanup");
		    CHECK(fresh.data_unique_pointer() != nullptr);
		    CHECK(fresh.data_unique_pointer() != old_record);

		    // The last late release frees the record, once.
		    ErrorCapture errors;
		    const uint64_t before = Memory::get_mem_usage();
		    *outliving = StringName();
		    CHECK(Memory::get_mem_usage() < before);
		    const uint64_t after_first = Memory::get_mem_usage();
		    *shared = StringName(); // The copy still holds the record.
		    CHECK(Memory::get_mem_usage() == after_first);
		    *copy = StringName();
		    CHECK(Memory::get_mem_usage() < after_first);
		    CHECK(errors.count() == 0);

		    // A second cleanup with verbose output off prints nothing.
		    os.set_stdout_verbose(false);
		    prints.lines.clear();
		    StringName::cleanup();
		    CHECK(prints.lines.empty());
		    CHECK(fresh == "outlives_cleanup");
		    fflush(stderr);
		    _exit(check_failures == 0 ? 0 : 1);
	    },
	    ::testing::ExitedWithCode(0), "");
}

TEST(StringNameDeathTest, EverythingBeforeSetupIsReported) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    CHECK(!StringName::is_configured());
		    ErrorCapture errors;
		    const std::string not_configured = "Condition \"!configured\" is true.";
		    {
			    StringName from_c("early");
			    CHECK(from_c.data_unique_pointer() == nullptr);
			    CHECK(errors.count() == 1 && errors.last().error == not_configured);
		    }
		    // Its release was reported too.
		    CHECK(errors.count() == 2 && errors.last().error == not_configured && errors.last().function == "unref");
		    errors.clear();
		    {
			    StringName from_string{ String("early") };
			    StringName from_static{ StaticCString::create("early") };
			    StringName copy(from_string);
			    CHECK(from_string.data_unique_pointer() == nullptr);
			    CHECK(from_static.data_unique_pointer() == nullptr);
			    CHECK(copy.data_unique_pointer() == nullptr);
			    CHECK(errors.count() == 3);
			    for (const ErrorRecord &r : errors.records) {
				    CHECK(r.error == not_configured);
			    }
			    errors.clear();
			    // Each search result is a null handle whose release is
			    // reported as well; the String form has no set-up check.
			    CHECK(StringName::search("early").data_unique_pointer() == nullptr);
			    CHECK(StringName::search(L"early").data_unique_pointer() == nullptr);
			    CHECK(StringName::search(String("early")).data_unique_pointer() == nullptr);
			    const std::string search_error = "Condition \"!configured\" is true. Returned: StringName()";
			    CHECK(errors.errors() == (std::vector<std::string>{ search_error, not_configured, search_error, not_configured, not_configured }));
		    }
		    errors.clear();
		    StringName::setup();
		    CHECK(StringName::is_configured());
		    StringName late("early");
		    CHECK(late == "early");
		    CHECK(errors.count() == 0);
		    fflush(stderr);
		    _exit(check_failures == 0 ? 0 : 1);
	    },
	    ::testing::ExitedWithCode(0), "");
}
