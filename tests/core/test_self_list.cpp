#include "core/self_list.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
	int id;
	SelfList<Item> link;
	explicit Item(int p_id)
	    : id(p_id), link(this) {}
};

std::vector<int> ids(const SelfList<Item>::List &p_list) {
	std::vector<int> out;
	const SelfList<Item> *prev = nullptr;
	for (const SelfList<Item> *e = p_list.first(); e; e = e->next()) {
		EXPECT_EQ(e->prev(), prev);
		out.push_back(e->self()->id);
		prev = e;
	}
	return out;
}

typedef std::vector<int> Ints;

} // namespace

TEST(SelfList, AddRemoveAndOrder) {
	Item a(1), b(2), c(3), d(4);
	SelfList<Item>::List list;
	EXPECT_TRUE(list.empty());
	list.add(&a.link);
	list.add(&b.link); // At the front.
	list.add_last(&c.link);
	EXPECT_EQ(ids(list), (Ints{ 2, 1, 3 }));
	EXPECT_TRUE(a.link.in_list());
	EXPECT_FALSE(d.link.in_list());
	EXPECT_EQ(list.first()->self(), &b);

	list.remove(&a.link); // Middle.
	EXPECT_FALSE(a.link.in_list());
	EXPECT_EQ(a.link.next(), nullptr);
	EXPECT_EQ(a.link.prev(), nullptr);
	EXPECT_EQ(ids(list), (Ints{ 2, 3 }));
	list.remove(&c.link); // Last: adding at the back still works after it.
	list.add_last(&d.link);
	EXPECT_EQ(ids(list), (Ints{ 2, 4 }));
	d.link.remove_from_list();
	b.link.remove_from_list();
	EXPECT_TRUE(list.empty());
	list.add_last(&a.link); // Into an empty list.
	EXPECT_EQ(ids(list), (Ints{ 1 }));
	list.remove(&a.link);
}

TEST(SelfList, RefusesLinksOfOtherLists) {
	Item a(1), b(2);
	SelfList<Item>::List one, two;
	one.add(&a.link);

	ErrorCapture cap;
	two.add(&a.link); // Already in a list.
	one.add_last(&a.link);
	two.remove(&a.link); // In another list.
	two.remove(&b.link); // In none.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
	                            "Condition \"p_elem->_root\" is true.",
	                            "Condition \"p_elem->_root\" is true.",
	                            "Condition \"p_elem->_root != this\" is true.",
	                            "Condition \"p_elem->_root != this\" is true.",
	                        }));
	EXPECT_EQ(cap.records[0].function, "add");
	EXPECT_EQ(cap.records[2].function, "remove");
	EXPECT_EQ(cap.records[2].file, "./core/self_list.h");
	EXPECT_EQ(ids(one), (Ints{ 1 }));
	EXPECT_TRUE(two.empty());
	one.remove(&a.link);
}

TEST(SelfList, DestroyingALinkUnlinksIt) {
	SelfList<Item>::List list;
	Item a(1);
	{
		Item b(2);
		list.add(&a.link);
		list.add(&b.link);
		EXPECT_EQ(ids(list), (Ints{ 2, 1 }));
	}
	EXPECT_EQ(ids(list), (Ints{ 1 }));
	list.remove(&a.link);
}

TEST(SelfList, DestroyingANonEmptyListReportsAndDetaches) {
	Item a(1), b(2);
	ErrorCapture cap;
	{
		SelfList<Item>::List list;
		list.add(&a.link);
		list.add(&b.link);
	}
	ASSERT_EQ(cap.count(), 1u);
	EXPECT_EQ(cap.last().error, "Condition \"_first != nullptr\" is true.");
	EXPECT_EQ(cap.last().function, "~List");
	EXPECT_EQ(cap.last().file, "./core/self_list.h");
	// The links no longer point at the dead list, so their own destructors
	// (at the end of this test) touch nothing freed.
	EXPECT_FALSE(a.link.in_list());
	EXPECT_FALSE(b.link.in_list());
	EXPECT_EQ(a.link.next(), nullptr);

	cap.clear();
	{
		SelfList<Item>::List empty; // An empty list goes quietly.
	}
	EXPECT_EQ(cap.count(), 0u);
}
