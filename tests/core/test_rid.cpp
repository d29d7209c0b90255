#include "core/rid.h"

#include "core/os/memory.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

struct Texture : public RID_Data {
	int width = 0;
};

struct Mesh : public RID_Data {
	int surfaces = 0;
};

const char *const NOT_OWNED = "Condition \"!id_map.has(p_rid.get_data())\" is true. Returned: nullptr";

void expect_lookup_errors(const ErrorCapture &p_cap, const std::vector<std::pair<std::string, std::string>> &p_expected) {
	ASSERT_EQ(p_cap.count(), p_expected.size());
	for (size_t i = 0; i < p_expected.size(); i++) {
		EXPECT_EQ(p_cap.records[i].function, p_expected[i].first) << i;
		EXPECT_EQ(p_cap.records[i].error, p_expected[i].second) << i;
		EXPECT_EQ(p_cap.records[i].file, "./core/rid.h") << i;
	}
}

std::vector<RID> listed(RID_OwnerBase &p_owner) {
	List<RID> list;
	p_owner.get_owned_list(&list);
	std::vector<RID> out;
	for (List<RID>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

} // namespace

TEST(RID, EmptyHandle) {
	RID empty;
	EXPECT_FALSE(empty.is_valid());
	EXPECT_EQ(empty.get_id(), 0u);
	EXPECT_EQ(empty.get_data(), nullptr);
	EXPECT_EQ(empty, RID());

	RID_Owner<Texture> owner;
	Texture tex;
	RID rid = owner.make_rid(&tex);
	EXPECT_TRUE(empty < rid);
	EXPECT_TRUE(empty != rid);
	EXPECT_FALSE(rid < empty);

	ErrorCapture cap;
	EXPECT_EQ(owner.get(empty), nullptr);
	EXPECT_EQ(owner.getornull(empty), nullptr);
	EXPECT_FALSE(owner.owns(empty));
	owner.free(empty);
	expect_lookup_errors(cap, { { "get", "Condition \"!p_rid.is_valid()\" is true. Returned: nullptr" } });
	EXPECT_TRUE(owner.owns(rid));
}

TEST(RID, IdsComeFromOneCounterAcrossOwners) {
	RID_OwnerBase::init_rid();
	RID_Owner<Texture> textures;
	RID_Owner<Mesh> meshes;
	Texture t;
	Mesh m;
	Texture t2;
	RID rt = textures.make_rid(&t);
	RID rm = meshes.make_rid(&m);
	RID rt2 = textures.make_rid(&t2);
	EXPECT_EQ(rt.get_id(), 2u);
	EXPECT_EQ(rm.get_id(), 3u);
	EXPECT_EQ(rt2.get_id(), 4u);

	EXPECT_EQ(textures.get(rt), &t);
	EXPECT_EQ(textures.getornull(rt2), &t2);
	EXPECT_EQ(meshes.get(rm), &m);
	EXPECT_EQ(rt.get_data(), static_cast<RID_Data *>(&t));

	// A handle of another owner is one this owner never made.
	ErrorCapture cap;
	EXPECT_EQ(meshes.get(rt), nullptr);
	EXPECT_EQ(textures.getornull(rm), nullptr);
	EXPECT_FALSE(meshes.owns(rt));
	meshes.free(rt);
	EXPECT_TRUE(textures.owns(rt));
	expect_lookup_errors(cap, { { "get", NOT_OWNED }, { "getornull", NOT_OWNED } });
}

TEST(RID, FreedHandleIsRefused) {
	RID_Owner<Texture> owner;
	Texture *tex = memnew(Texture);
	RID rid = owner.make_rid(tex);
	uint32_t id = rid.get_id();
	ASSERT_TRUE(owner.owns(rid));
	owner.free(rid);
	owner.free(rid); // Absent: nothing.
	memdelete(tex);

	ErrorCapture cap;
	EXPECT_FALSE(owner.owns(rid));
	EXPECT_EQ(owner.get(rid), nullptr);
	EXPECT_EQ(owner.getornull(rid), nullptr);
	expect_lookup_errors(cap, { { "get", NOT_OWNED }, { "getornull", NOT_OWNED } });
	// The handle still answers its id without touching the deleted record.
	EXPECT_EQ(rid.get_id(), id);
	EXPECT_TRUE(rid.is_valid());
}

// A record deleted and a new one made at the same address: the old handle
// must not reach the new record, nor free it.
TEST(RID, StaleHandleOnAReusedAddressIsRefused) {
	// Ids are all 0 until the counter is started, and the two handles must
	// differ by id.
	RID_OwnerBase::init_rid();
	RID_Owner<Texture> owner;
	alignas(Texture) unsigned char space[sizeof(Texture)];

	Texture *first = new (space) Texture;
	first->width = 1;
	RID stale = owner.make_rid(first);
	owner.free(stale);
	first->~Texture();

	Texture *second = new (space) Texture;
	second->width = 2;
	RID live = owner.make_rid(second);
	ASSERT_EQ(stale.get_data(), live.get_data());

	ErrorCapture cap;
	EXPECT_FALSE(owner.owns(stale));
	EXPECT_EQ(owner.get(stale), nullptr);
	EXPECT_EQ(owner.getornull(stale), nullptr);
	owner.free(stale);
	expect_lookup_errors(cap, { { "get", NOT_OWNED }, { "getornull", NOT_OWNED } });

	EXPECT_TRUE(owner.owns(live));
	EXPECT_EQ(owner.get(live), second);
	EXPECT_NE(stale, live);
	EXPECT_TRUE(stale < live || live < stale);
	EXPECT_NE(stale.get_id(), live.get_id());

	owner.free(live);
	second->~Texture();
	EXPECT_TRUE(listed(owner).empty());
}

TEST(RID, OwnedListInAddressOrderWithFreshIds) {
	RID_Owner<Texture> owner;
	Texture records[3];
	RID_OwnerBase::init_rid();
	RID r2 = owner.make_rid(&records[2]);
	RID r0 = owner.make_rid(&records[0]);
	RID r1 = owner.make_rid(&records[1]);
	owner.free(r1);
	EXPECT_EQ(r2.get_id(), 2u);
	EXPECT_EQ(r0.get_id(), 3u);

	std::vector<RID> list = listed(owner);
	ASSERT_EQ(list.size(), 2u);
	EXPECT_EQ(list[0].get_data(), static_cast<RID_Data *>(&records[0]));
	EXPECT_EQ(list[1].get_data(), static_cast<RID_Data *>(&records[2]));
	EXPECT_EQ(list[0].get_id(), 5u);
	EXPECT_EQ(list[1].get_id(), 6u);

	// Handles made before the listing still name the same records.
	EXPECT_EQ(list[0], r0);
	EXPECT_EQ(list[1], r2);
	EXPECT_TRUE(owner.owns(r0));
	EXPECT_EQ(owner.get(r2), &records[2]);

	// Listing again renumbers again.
	std::vector<RID> again = listed(owner);
	EXPECT_EQ(again[0].get_id(), 7u);
	EXPECT_EQ(again[1].get_id(), 8u);

	// Appends to what the list already holds.
	List<RID> list_with_one;
	list_with_one.push_back(RID());
	owner.get_owned_list(&list_with_one);
	EXPECT_EQ(list_with_one.size(), 3);
}

TEST(RID, ComparisonFollowsRecordAddresses) {
	RID_Owner<Texture> owner;
	Texture records[2];
	RID high = owner.make_rid(&records[1]);
	RID low = owner.make_rid(&records[0]);
	RID low_copy = low;

	EXPECT_TRUE(low < high);
	EXPECT_TRUE(low <= high);
	EXPECT_TRUE(high > low);
	EXPECT_TRUE(high >= low);
	EXPECT_TRUE(low == low_copy);
	EXPECT_TRUE(low <= low_copy);
	EXPECT_TRUE(low >= low_copy);
	EXPECT_FALSE(low < low_copy);
	EXPECT_FALSE(low != low_copy);
	EXPECT_TRUE(low != high);

	Set<RID> set;
	set.insert(high);
	set.insert(low);
	set.insert(low_copy);
	EXPECT_EQ(set.size(), 2);
	EXPECT_EQ(set.front()->get(), low);
}

TEST(RID, CopyingARecordKeepsEachIdentity) {
	RID_Owner<Texture> owner;
	Texture a;
	a.width = 3;
	RID ra = owner.make_rid(&a);

	Texture b(a); // A new record: not reachable through a's handle.
	EXPECT_EQ(b.width, 3);
	RID rb = owner.make_rid(&b);
	EXPECT_NE(ra, rb);

	b.width = 4;
	a = b; // Copies the fields, not the identity.
	EXPECT_EQ(a.width, 4);
	EXPECT_TRUE(owner.owns(ra));
	EXPECT_EQ(owner.get(ra), &a);
	EXPECT_EQ(owner.get(rb), &b);
}
