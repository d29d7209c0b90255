#include "core/pool_vector.h"

#include "core/color.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/ustring.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts live elements to catch leaked or doubly destroyed ones.
struct Counted {
	static int alive;
	int v = 0;
	Counted() { alive++; }
	Counted(int p_v) :
			v(p_v) { alive++; }
	Counted(const Counted &p_o) :
			v(p_o.v) { alive++; }
	Counted &operator=(const Counted &p_o) {
		v = p_o.v;
		return *this;
	}
	~Counted() { alive--; }
	bool operator==(const Counted &p_o) const { return v == p_o.v; }
	bool operator<(const Counted &p_o) const { return v < p_o.v; }
};
int Counted::alive = 0;

struct ExpectedError {
	const char *function;
	const char *error;
	const char *message;
};

void expect_errors(const ErrorCapture &p_cap, const std::vector<ExpectedError> &p_expected) {
	ASSERT_EQ(p_cap.count(), p_expected.size());
	for (size_t i = 0; i < p_expected.size(); i++) {
		const ErrorRecord &r = p_cap.records[i];
		EXPECT_EQ(r.function, p_expected[i].function) << i;
		EXPECT_EQ(r.error, p_expected[i].error) << i;
		EXPECT_EQ(r.message, p_expected[i].message) << i;
		EXPECT_EQ(r.type, ERR_HANDLER_ERROR) << i;
	}
}

template <class T>
std::vector<T> items(const PoolVector<T> &p_pv) {
	std::vector<T> out;
	typename PoolVector<T>::Read r = p_pv.read();
	for (int i = 0; i < p_pv.size(); i++) {
		out.push_back(r[i]);
	}
	return out;
}

const char *const LOCKED = "Condition \"alloc->lock.get() > 0\" is true. Returned: ERR_LOCKED";

// Every test gets a small pool of its own, so running out of records is
// cheap to reach; a pool set up by someone else is put back afterwards.
class PoolVectorTest : public ::testing::Test {
protected:
	static constexpr uint32_t RECORDS = 8;
	bool had_pool = false;

	void SetUp() override {
		had_pool = MemoryPool::allocs != nullptr;
		if (had_pool) {
			ASSERT_EQ(MemoryPool::allocs_used, 0u);
			MemoryPool::cleanup();
		}
		MemoryPool::setup(RECORDS);
		MemoryPool::total_memory = 0;
		MemoryPool::max_memory = 0;
		Counted::alive = 0;
	}

	void TearDown() override {
		EXPECT_EQ(MemoryPool::allocs_used, 0u);
		EXPECT_EQ(MemoryPool::total_memory, 0u);
		EXPECT_EQ(Counted::alive, 0);
		MemoryPool::cleanup();
		if (had_pool) {
			MemoryPool::setup(65536);
		}
	}
};

using PoolVectorDeathTest = PoolVectorTest;

} // namespace

TEST_F(PoolVectorTest, EmptyArrayHoldsNoRecord) {
	PoolVector<int> a;
	EXPECT_EQ(a.size(), 0);
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.read().ptr(), nullptr);
	EXPECT_EQ(a.write().ptr(), nullptr);
	EXPECT_EQ(a.resize(0), OK);
	PoolVector<int> b = a;
	EXPECT_EQ(MemoryPool::allocs_used, 0u);

	a.resize(2);
	EXPECT_EQ(MemoryPool::allocs_used, 1u);
	EXPECT_FALSE(a.empty());
	a.resize(0);
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(MemoryPool::allocs_used, 0u);
}

TEST_F(PoolVectorTest, CopiesShareUntilTheFirstWrite) {
	PoolVector<int> a = pool({ 1, 2, 3 });
	const int *storage = a.read().ptr();
	{
		PoolVector<int> b = a;
		EXPECT_EQ(b.read().ptr(), storage);
		EXPECT_EQ(MemoryPool::allocs_used, 1u);

		b.set(0, 9);
		EXPECT_EQ(MemoryPool::allocs_used, 2u);
		EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3 }));
		EXPECT_EQ(items(b), (std::vector<int>{ 9, 2, 3 }));
		EXPECT_EQ(a.read().ptr(), storage);
		EXPECT_NE(b.read().ptr(), storage);

		// A private record is written in place.
		const int *own = b.read().ptr();
		b.set(1, 8);
		EXPECT_EQ(b.read().ptr(), own);
		EXPECT_EQ(MemoryPool::allocs_used, 2u);
	}
	EXPECT_EQ(MemoryPool::allocs_used, 1u);

	// Assignment releases the old record and shares the new one.
	PoolVector<int> c = pool({ 7 });
	EXPECT_EQ(MemoryPool::allocs_used, 2u);
	c = a;
	EXPECT_EQ(MemoryPool::allocs_used, 1u);
	PoolVector<int> &same = c;
	c = same; // Self-assignment keeps the record.
	EXPECT_EQ(items(c), (std::vector<int>{ 1, 2, 3 }));
}

TEST_F(PoolVectorTest, AccessObjectsAcrossCopyOnWrite) {
	PoolVector<int> a = pool({ 1, 2, 3 });
	PoolVector<int> b = a;

	// A Read taken through one holder keeps seeing the old contents after
	// another holder detached by writing.
	PoolVector<int>::Read ra = a.read();
	{
		PoolVector<int>::Write wb = b.write();
		ASSERT_NE(wb.ptr(), nullptr);
		EXPECT_NE(wb.ptr(), ra.ptr());
		wb[0] = 100;
		wb[2] = 300;
		EXPECT_EQ(ra[0], 1);
		EXPECT_EQ(ra[2], 3);
	}
	EXPECT_EQ(items(b), (std::vector<int>{ 100, 2, 300 }));

	// Reads and Writes may coexist on a private record; both see the writes.
	PoolVector<int>::Write wa = a.write();
	EXPECT_EQ(wa.ptr(), ra.ptr());
	wa[1] = 20;
	EXPECT_EQ(ra[1], 20);

	// Copies of an access object count too; resetting one releases it.
	PoolVector<int>::Read ra2 = ra;
	EXPECT_EQ(ra2.ptr(), ra.ptr());
	ra = PoolVector<int>::Read();
	wa.release();
	EXPECT_EQ(ra.ptr(), nullptr);
	EXPECT_EQ(wa.ptr(), nullptr);
	{
		ErrorCapture cap;
		EXPECT_EQ(a.resize(5), ERR_LOCKED);
		expect_errors(cap, { { "resize", LOCKED, "Can't resize PoolVector if locked." } });
	}
	ra2.release();
	EXPECT_EQ(a.resize(5), OK);
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 20, 3, 0, 0 }));
}

TEST_F(PoolVectorTest, ResizeCases) {
	PoolVector<int> a = pool({ 1, 2, 3 });
	PoolVector<int> b = a;

	// Same size: no copy even though the record is shared.
	EXPECT_EQ(b.resize(3), OK);
	EXPECT_EQ(b.read().ptr(), a.read().ptr());
	EXPECT_EQ(MemoryPool::allocs_used, 1u);

	{
		ErrorCapture cap;
		EXPECT_EQ(b.resize(-1), ERR_INVALID_PARAMETER);
		expect_errors(cap, { { "resize", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER", "Size of PoolVector cannot be negative." } });
		EXPECT_EQ(b.size(), 3);
	}

	// Growing a shared array copies first.
	EXPECT_EQ(b.resize(4), OK);
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(items(b), (std::vector<int>{ 1, 2, 3, 0 }));

	// Emptying releases only this holder's reference.
	PoolVector<int> c = a;
	EXPECT_EQ(a.resize(0), OK);
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(items(c), (std::vector<int>{ 1, 2, 3 }));

	EXPECT_EQ(c.resize(1), OK);
	EXPECT_EQ(items(c), (std::vector<int>{ 1 }));
}

TEST_F(PoolVectorTest, GrowingValueInitialisesNewElements) {
	// Shrink over written bytes, then grow back into the same block: the
	// bytes that come back must be zero, not what was there before.
	PoolVector<uint8_t> bytes;
	ASSERT_EQ(bytes.resize(256), OK);
	bytes.fill(0xAB);
	ASSERT_EQ(bytes.resize(1), OK);
	ASSERT_EQ(bytes.resize(256), OK);
	PoolVector<uint8_t>::Read r = bytes.read();
	EXPECT_EQ(r[0], 0xAB);
	int nonzero = 0;
	for (int i = 1; i < 256; i++) {
		nonzero += r[i] != 0;
	}
	EXPECT_EQ(nonzero, 0);
	r.release();

	PoolVector<float> floats;
	floats.resize(3);
	EXPECT_EQ(items(floats), (std::vector<float>{ 0, 0, 0 }));

	PoolVector<Color> colors;
	colors.resize(2);
	EXPECT_EQ(colors[1], Color(0, 0, 0, 1));

	PoolVector<Vector2> v2;
	v2.resize(1);
	EXPECT_EQ(v2[0], Vector2(0, 0));

	PoolVector<Vector3> v3;
	v3.resize(1);
	EXPECT_EQ(v3[0], Vector3(0, 0, 0));

	PoolVector<String> strings;
	strings.resize(2);
	EXPECT_TRUE(strings[0].empty());
	EXPECT_TRUE(strings[1].empty());
}

TEST_F(PoolVectorTest, MemoryCounters) {
	PoolVector<int> a;
	a.resize(10);
	EXPECT_EQ(MemoryPool::total_memory, 40u);
	PoolVector<int> b = a;
	EXPECT_EQ(MemoryPool::total_memory, 40u);
	b.set(0, 1); // Copy on write: a second storage of the same size.
	EXPECT_EQ(MemoryPool::total_memory, 80u);
	EXPECT_EQ(MemoryPool::max_memory, 80u);
	b.resize(2);
	EXPECT_EQ(MemoryPool::total_memory, 48u);
	EXPECT_EQ(MemoryPool::max_memory, 80u);
	a = PoolVector<int>();
	EXPECT_EQ(MemoryPool::total_memory, 8u);
	b.resize(30);
	EXPECT_EQ(MemoryPool::total_memory, 120u);
	EXPECT_EQ(MemoryPool::max_memory, 120u);
	b = a;
	EXPECT_EQ(MemoryPool::total_memory, 0u);
	EXPECT_EQ(MemoryPool::max_memory, 120u);
	EXPECT_EQ(MemoryPool::allocs_used, 0u);
}

TEST_F(PoolVectorTest, RunningOutOfRecords) {
	std::vector<PoolVector<int>> held(RECORDS);
	for (PoolVector<int> &h : held) {
		ASSERT_EQ(h.resize(2), OK);
	}
	EXPECT_EQ(MemoryPool::allocs_used, RECORDS);
	held[0].set(0, 5);

	{
		ErrorCapture cap;
		PoolVector<int> extra;
		EXPECT_EQ(extra.resize(1), ERR_OUT_OF_MEMORY);
		EXPECT_TRUE(extra.empty());
		extra.push_back(3);
		EXPECT_TRUE(extra.empty());
		expect_errors(cap, {
			{ "resize", "Method failed. Returning: ERR_OUT_OF_MEMORY", "All memory pool allocations are in use." },
			{ "resize", "Method failed. Returning: ERR_OUT_OF_MEMORY", "All memory pool allocations are in use." },
		});
	}

	// A write through a shared copy cannot detach: it must leave the storage
	// that the other holder sees alone.
	const char *cow = "All memory pool allocations are in use, can't COW.";
	ErrorCapture cap;
	PoolVector<int> copy = held[0];
	copy.set(0, 99);
	EXPECT_EQ(copy.write().ptr(), nullptr);
	copy.fill(7);
	copy.invert();
	copy.sort();
	copy.remove(0);
	EXPECT_EQ(copy.insert(0, 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(copy.resize(5), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(items(held[0]), (std::vector<int>{ 5, 0 }));
	EXPECT_EQ(items(copy), (std::vector<int>{ 5, 0 }));
	ASSERT_EQ(cap.count(), 8u);
	for (const ErrorRecord &r : cap.records) {
		EXPECT_EQ(r.function, "_copy_on_write");
		EXPECT_EQ(r.error, "Method failed.");
		EXPECT_EQ(r.message, cow);
	}

	// Once a record is free again the copy detaches normally.
	held[1] = PoolVector<int>();
	copy.set(0, 99);
	EXPECT_EQ(items(copy), (std::vector<int>{ 99, 0 }));
	EXPECT_EQ(items(held[0]), (std::vector<int>{ 5, 0 }));
}

TEST_F(PoolVectorTest, RemoveMovesLaterElementsDown) {
	PoolVector<int> a = pool({ 1, 2, 3, 4 });
	a.remove(1);
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 3, 4 }));
	a.remove(2);
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 3 }));

	ErrorCapture cap;
	a.remove(2);
	a.remove(-1);
	expect_errors(cap, {
		{ "remove", "Index p_index = 2 is out of bounds (s = 2).", "" },
		{ "remove", "Index p_index = -1 is out of bounds (s = 2).", "" },
	});
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 3 }));

	a.remove(0);
	a.remove(0);
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(MemoryPool::allocs_used, 0u);
}

TEST_F(PoolVectorTest, RemoveUnderAccessChangesNothing) {
	PoolVector<int> a = pool({ 1, 2, 3 });
	for (int kind = 0; kind < 2; kind++) {
		ErrorCapture cap;
		PoolVector<int>::Read r;
		PoolVector<int>::Write w;
		if (kind == 0) {
			r = a.read();
		} else {
			w = a.write();
		}
		a.remove(0);
		expect_errors(cap, { { "remove", "Condition \"alloc->lock.get() > 1\" is true.", "Can't resize PoolVector if locked." } });
		EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3 })) << kind;
	}

	// The Read is on the record shared with b: removing from a detaches it
	// first, so the removal goes through and the Read keeps the old view.
	PoolVector<int> b = a;
	PoolVector<int>::Read rb = b.read();
	a.remove(0);
	EXPECT_EQ(items(a), (std::vector<int>{ 2, 3 }));
	EXPECT_EQ(rb[0], 1);
	EXPECT_EQ(items(b), (std::vector<int>{ 1, 2, 3 }));
}

TEST_F(PoolVectorTest, InsertAppendAndSet) {
	PoolVector<int> a = pool({ 1, 2 });
	EXPECT_EQ(a.insert(2, 3), OK); // At the size: appends.
	EXPECT_EQ(a.insert(0, 0), OK);
	EXPECT_EQ(a.insert(2, 9), OK);
	EXPECT_EQ(items(a), (std::vector<int>{ 0, 1, 9, 2, 3 }));

	{
		ErrorCapture cap;
		EXPECT_EQ(a.insert(6, 4), ERR_INVALID_PARAMETER);
		EXPECT_EQ(a.insert(-1, 4), ERR_INVALID_PARAMETER);
		a.set(5, 1);
		a.set(-1, 1);
		expect_errors(cap, {
			{ "insert", "Index p_pos = 6 is out of bounds (s + 1 = 6).", "" },
			{ "insert", "Index p_pos = -1 is out of bounds (s + 1 = 6).", "" },
			{ "set", "Index p_index = 5 is out of bounds (size() = 5).", "" },
			{ "set", "Index p_index = -1 is out of bounds (size() = 5).", "" },
		});
		EXPECT_EQ(items(a), (std::vector<int>{ 0, 1, 9, 2, 3 }));
	}

	{
		// Growing is refused under access; nothing is stored.
		ErrorCapture cap;
		PoolVector<int>::Read r = a.read();
		EXPECT_EQ(a.insert(0, 5), ERR_LOCKED);
		a.push_back(5);
		a.append_array(pool({ 5 }));
		expect_errors(cap, {
			{ "resize", LOCKED, "Can't resize PoolVector if locked." },
			{ "resize", LOCKED, "Can't resize PoolVector if locked." },
			{ "resize", LOCKED, "Can't resize PoolVector if locked." },
		});
		EXPECT_EQ(a.size(), 5);
	}

	PoolVector<int> b;
	b.append(4);
	b.append_array(PoolVector<int>());
	b.append_array(pool({ 5, 6 }));
	b.append_array(b); // Its own contents, read after the growth.
	EXPECT_EQ(items(b), (std::vector<int>{ 4, 5, 6, 4, 5, 6 }));

	// Appending to a shared array detaches it.
	PoolVector<int> c = b;
	c.append_array(c);
	EXPECT_EQ(c.size(), 12);
	EXPECT_EQ(b.size(), 6);
}

TEST_F(PoolVectorTest, Searches) {
	PoolVector<int> a = pool({ 5, 1, 5, 2, 5 });
	struct Case {
		int from;
		int find;
		int rfind;
	};
	const Case cases[] = {
		{ 0, 0, 0 },
		{ 1, 2, 0 },
		{ 4, 4, 4 },
		{ 3, 4, 2 },
		{ 5, -1, 4 }, // Not below the size: find gives up, rfind starts at the end.
		{ 10, -1, 4 },
		{ -1, -1, 4 }, // Negative: find gives up, rfind counts from the end.
		{ -2, -1, 2 },
		{ -5, -1, 0 },
		{ -6, -1, 4 }, // Still outside after adding the size once.
	};
	for (const Case &c : cases) {
		EXPECT_EQ(a.find(5, c.from), c.find) << c.from;
		EXPECT_EQ(a.rfind(5, c.from), c.rfind) << c.from;
	}
	EXPECT_EQ(a.find(5), 0);
	EXPECT_EQ(a.rfind(5), 4);
	EXPECT_EQ(a.find(7), -1);
	EXPECT_EQ(a.rfind(7), -1);
	EXPECT_EQ(a.count(5), 3);
	EXPECT_EQ(a.count(7), 0);
	EXPECT_TRUE(a.has(2));
	EXPECT_FALSE(a.has(7));

	PoolVector<int> empty;
	EXPECT_EQ(empty.find(1), -1);
	EXPECT_EQ(empty.rfind(1), -1);
	EXPECT_EQ(empty.count(1), 0);
	EXPECT_FALSE(empty.has(1));

	PoolVector<String> s = pool<String>({ "a", "b", "a" });
	EXPECT_EQ(s.rfind("a"), 2);
	EXPECT_EQ(s.count("a"), 2);
}

TEST_F(PoolVectorTest, Subarray) {
	PoolVector<int> a = pool({ 0, 1, 2, 3, 4 });
	EXPECT_EQ(items(a.subarray(0, -1)), (std::vector<int>{ 0, 1, 2, 3, 4 }));
	EXPECT_EQ(items(a.subarray(1, 3)), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(items(a.subarray(-2, -1)), (std::vector<int>{ 3, 4 }));
	EXPECT_EQ(items(a.subarray(2, 2)), (std::vector<int>{ 2 }));

	ErrorCapture cap;
	EXPECT_TRUE(a.subarray(3, 2).empty()); // One below: empty, silent.
	EXPECT_EQ(cap.count(), 0u);
	EXPECT_TRUE(a.subarray(3, 1).empty());
	EXPECT_TRUE(a.subarray(5, 1).empty());
	EXPECT_TRUE(a.subarray(-6, 1).empty());
	EXPECT_TRUE(a.subarray(1, 5).empty());
	EXPECT_TRUE(a.subarray(9, 9).empty()); // p_from is tested first.
	expect_errors(cap, {
		{ "resize", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER", "Size of PoolVector cannot be negative." },
		{ "subarray", "Index p_from = 5 is out of bounds (size() = 5).", "" },
		{ "subarray", "Index p_from = -1 is out of bounds (size() = 5).", "" },
		{ "subarray", "Index p_to = 5 is out of bounds (size() = 5).", "" },
		{ "subarray", "Index p_from = 9 is out of bounds (size() = 5).", "" },
	});
}

TEST_F(PoolVectorTest, InvertSortFillJoin) {
	PoolVector<int> a = pool({ 3, 1, 2, 5 });
	PoolVector<int> keep = a;
	a.invert();
	EXPECT_EQ(items(a), (std::vector<int>{ 5, 2, 1, 3 }));
	a.sort();
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3, 5 }));
	a.fill(7);
	EXPECT_EQ(items(a), (std::vector<int>{ 7, 7, 7, 7 }));
	EXPECT_EQ(items(keep), (std::vector<int>{ 3, 1, 2, 5 }));

	PoolVector<int> odd = pool({ 1, 2, 3 });
	odd.invert();
	EXPECT_EQ(items(odd), (std::vector<int>{ 3, 2, 1 }));

	PoolVector<int> empty;
	empty.invert();
	empty.sort();
	empty.fill(1);
	EXPECT_TRUE(empty.empty());
	EXPECT_EQ(MemoryPool::allocs_used, 3u);

	PoolVector<String> s = pool<String>({ "b", "c", "a" });
	EXPECT_EQ(s.join(", "), "b, c, a");
	s.sort();
	EXPECT_EQ(s.join(""), "abc");
	EXPECT_EQ(pool<String>({ "x" }).join("-"), "x");
	EXPECT_EQ(PoolVector<String>().join("-"), "");
}

TEST_F(PoolVectorTest, ElementsAreConstructedAndDestroyedOnce) {
	{
		PoolVector<Counted> a;
		a.resize(4);
		EXPECT_EQ(Counted::alive, 4);
		a.set(0, Counted(10));
		PoolVector<Counted> b = a;
		EXPECT_EQ(Counted::alive, 4);
		b.push_back(Counted(11)); // Copy, then grow.
		EXPECT_EQ(Counted::alive, 9);
		b.resize(2);
		EXPECT_EQ(Counted::alive, 6);
		b.remove(0);
		EXPECT_EQ(Counted::alive, 5);
		EXPECT_EQ(b[0].v, 0);
		a.insert(1, Counted(12));
		EXPECT_EQ(a[1].v, 12);
		EXPECT_EQ(Counted::alive, 6);
		a.resize(0);
		EXPECT_EQ(Counted::alive, 1);
	}
	EXPECT_EQ(Counted::alive, 0);

	// Strings: the copy shares each text; both holders keep theirs.
	PoolVector<String> s = pool<String>({ "one", "two" });
	PoolVector<String> t = s;
	t.set(1, "deux");
	EXPECT_EQ(s[1], "two");
	EXPECT_EQ(t[1], "deux");
	EXPECT_EQ(t[0].ptr(), s[0].ptr());
}

TEST_F(PoolVectorTest, OversizedResizeIsRefusedBeforeWrapping) {
	// The byte count of 2^30 elements of 2^34 bytes would wrap to 0.
	struct Huge {
		char bytes[uint64_t(1) << 34];
	};
	ErrorCapture cap;
	PoolVector<Huge> huge;
	EXPECT_EQ(huge.resize(1 << 30), ERR_OUT_OF_MEMORY);
	EXPECT_TRUE(huge.empty());
	expect_errors(cap, { { "resize", "Condition \"(uint64_t)p_size > max_elements\" is true. Returned: ERR_OUT_OF_MEMORY", "Size of PoolVector is too large." } });
	EXPECT_EQ(MemoryPool::allocs_used, 0u);
}

TEST_F(PoolVectorTest, ReadersAndWriterOnCopiesAcrossThreads) {
	const int N = 1000;
	PoolVector<int> source;
	source.resize(N);
	{
		PoolVector<int>::Write w = source.write();
		for (int i = 0; i < N; i++) {
			w[i] = i;
		}
	}
	const int *shared_storage = source.read().ptr();

	std::atomic<int> failures(0);
	std::atomic<bool> go(false);
	auto reader = [&]() {
		while (!go.load()) {
		}
		for (int round = 0; round < 200; round++) {
			PoolVector<int> copy = source;
			PoolVector<int>::Read r = copy.read();
			long sum = 0;
			for (int i = 0; i < N; i++) {
				sum += r[i];
			}
			if (sum != long(N) * (N - 1) / 2 || r.ptr() != shared_storage) {
				failures++;
			}
		}
	};
	auto writer = [&]() {
		while (!go.load()) {
		}
		for (int round = 0; round < 200; round++) {
			PoolVector<int> copy = source;
			copy.set(round % N, -1);
			copy.push_back(round);
			if (copy[round % N] != -1 || copy[N] != round || copy.read().ptr() == shared_storage) {
				failures++;
			}
		}
	};
	std::vector<std::thread> threads;
	threads.emplace_back(writer);
	for (int t = 0; t < 3; t++) {
		threads.emplace_back(reader);
	}
	go.store(true);
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(failures.load(), 0);
	EXPECT_EQ(source.read().ptr(), shared_storage);
	EXPECT_EQ(source[N - 1], N - 1);
	EXPECT_EQ(MemoryPool::allocs_used, 1u);
}

TEST_F(PoolVectorTest, LastHolderReleasesOnAnotherThread) {
	for (int round = 0; round < 100; round++) {
		PoolVector<String> a = pool<String>({ "x", "y" });
		PoolVector<String> b = a;
		std::thread t([moved = b]() mutable { moved = PoolVector<String>(); });
		b = PoolVector<String>();
		a = PoolVector<String>();
		t.join();
		ASSERT_EQ(MemoryPool::allocs_used, 0u);
	}
}

TEST_F(PoolVectorDeathTest, FatalIndexOnRead) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	PoolVector<int> a = pool({ 1, 2, 3 });
	EXPECT_DEATH((void)a[3], "FATAL: Index p_index = 3 is out of bounds \\(size\\(\\) = 3\\)\\.");
}

// The leak check runs before the table is freed, and a table with records
// still in use is kept, so releasing those arrays later is still safe.
TEST(MemoryPool, CleanupReportsRecordsInUseAndKeepsTheirTable) {
	bool had_pool = MemoryPool::allocs != nullptr;
	if (had_pool) {
		ASSERT_EQ(MemoryPool::allocs_used, 0u);
		MemoryPool::cleanup();
	}
	MemoryPool::setup(2);
	EXPECT_EQ(MemoryPool::alloc_count, 2u);
	EXPECT_EQ(MemoryPool::allocs_used, 0u);

	alignas(PoolVector<int>) unsigned char space[sizeof(PoolVector<int>)];
	PoolVector<int> *leaked = new (space) PoolVector<int>();
	leaked->resize(3);
	EXPECT_EQ(MemoryPool::allocs_used, 1u);
	{
		ErrorCapture cap;
		MemoryPool::cleanup();
		ASSERT_EQ(cap.count(), 1u);
		EXPECT_EQ(cap.last().function, "cleanup");
		EXPECT_EQ(cap.last().file, "core/pool_vector.cpp");
		EXPECT_EQ(cap.last().error, "Condition \"allocs_used > 0\" is true.");
		EXPECT_EQ(cap.last().message, "There are still MemoryPool allocs in use at exit!");
	}
	EXPECT_NE(MemoryPool::allocs, nullptr);

	leaked->~PoolVector<int>(); // Reads and returns its record: must not be freed memory.
	EXPECT_EQ(MemoryPool::allocs_used, 0u);
	{
		ErrorCapture cap;
		MemoryPool::cleanup();
		EXPECT_EQ(cap.count(), 0u);
	}
	EXPECT_EQ(MemoryPool::allocs, nullptr);

	if (had_pool) {
		MemoryPool::setup(65536);
	}
}

TEST(MemoryPool, WithoutATableEveryArrayIsRefused) {
	bool had_pool = MemoryPool::allocs != nullptr;
	if (had_pool) {
		ASSERT_EQ(MemoryPool::allocs_used, 0u);
		MemoryPool::cleanup();
	}
	{
		ErrorCapture cap;
		PoolVector<int> a;
		EXPECT_EQ(a.resize(1), ERR_OUT_OF_MEMORY);
		MemoryPool::setup(0);
		ASSERT_EQ(cap.count(), 2u);
		EXPECT_EQ(cap.records[1].error, "Condition \"p_max_allocs == 0\" is true.");
		EXPECT_EQ(MemoryPool::allocs, nullptr);
	}
	if (had_pool) {
		MemoryPool::setup(65536);
	}
}
