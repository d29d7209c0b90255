#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

// The counters are process-wide and other tests allocate too, but a test
// body runs on one thread with nothing else allocating in between, so exact
// deltas hold.

TEST(Memory, UsageAndPeakCounters) {
	uint64_t base = Memory::get_mem_usage();
	uint64_t base_count = Memory::get_alloc_count();

	void *a = Memory::alloc_static(100);
	void *b = Memory::alloc_static(50);
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(Memory::get_mem_usage(), base + 150);
	EXPECT_GE(Memory::get_mem_max_usage(), base + 150);
	EXPECT_EQ(Memory::get_alloc_count(), base_count + 2);

	// The header keeps the system allocator's 16-byte alignment and holds
	// the requested size.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
	EXPECT_EQ(*reinterpret_cast<uint64_t *>(static_cast<uint8_t *>(a) - 16), 100u);

	uint64_t peak = Memory::get_mem_max_usage();
	Memory::free_static(a);
	EXPECT_EQ(Memory::get_mem_usage(), base + 50);
	EXPECT_EQ(Memory::get_mem_max_usage(), peak);
	Memory::free_static(b);
	EXPECT_EQ(Memory::get_mem_usage(), base);
	EXPECT_EQ(Memory::get_alloc_count(), base_count);
	EXPECT_EQ(Memory::get_mem_available(), UINT64_MAX);
}

TEST(Memory, ReallocKeepsContentsAndUserHeaderBytes) {
	uint64_t base = Memory::get_mem_usage();
	uint8_t *p = static_cast<uint8_t *>(Memory::alloc_static(100));
	for (int i = 0; i < 100; i++) {
		p[i] = uint8_t(i);
	}
	// Bytes 8-15 of the header belong to the block's user.
	*reinterpret_cast<uint64_t *>(p - 8) = 0x1122334455667788ull;

	p = static_cast<uint8_t *>(Memory::realloc_static(p, 40));
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(Memory::get_mem_usage(), base + 40);
	for (int i = 0; i < 40; i++) {
		ASSERT_EQ(p[i], uint8_t(i));
	}
	EXPECT_EQ(*reinterpret_cast<uint64_t *>(p - 8), 0x1122334455667788ull);

	p = static_cast<uint8_t *>(Memory::realloc_static(p, 4000));
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(Memory::get_mem_usage(), base + 4000);
	EXPECT_EQ(p[39], 39);
	EXPECT_EQ(*reinterpret_cast<uint64_t *>(p - 16), 4000u);

	ErrorCapture cap;
	EXPECT_EQ(Memory::realloc_static(p, 0), nullptr);
	EXPECT_EQ(cap.count(), 0u); // Releasing by a size of 0 is silent.
	EXPECT_EQ(Memory::get_mem_usage(), base);

	void *q = Memory::realloc_static(nullptr, 32);
	ASSERT_NE(q, nullptr);
	EXPECT_EQ(Memory::get_mem_usage(), base + 32);
	Memory::free_static(q);
}

TEST(Memory, RefusedRequestsReportAndReturnNull) {
	ErrorCapture cap;
	uint64_t base = Memory::get_mem_usage();

	// A size next to the top of the address space must not wrap when the
	// header is added.
	EXPECT_EQ(Memory::alloc_static(SIZE_MAX - 8), nullptr);
	EXPECT_EQ(Memory::alloc_static(SIZE_MAX), nullptr);
	void *p = Memory::alloc_static(8);
	EXPECT_EQ(Memory::realloc_static(p, SIZE_MAX - 4), nullptr);
	EXPECT_EQ(Memory::get_mem_usage(), base + 8); // The old block is untouched.
	Memory::free_static(p);

	Memory::free_static(nullptr);

	ASSERT_EQ(cap.count(), 4u);
	EXPECT_EQ(cap.records[0].error, "Condition \"!mem\" is true. Returned: nullptr");
	EXPECT_EQ(cap.records[0].function, "alloc_static");
	EXPECT_EQ(cap.records[0].file, "core/os/memory.cpp");
	EXPECT_EQ(cap.records[2].function, "realloc_static");
	EXPECT_EQ(cap.records[3].error, "Condition \"p_ptr == nullptr\" is true.");
	EXPECT_EQ(cap.records[3].function, "free_static");
	EXPECT_EQ(Memory::get_mem_usage(), base);
}

struct Counted {
	static int alive;
	int value = 7;
	Counted() { alive++; }
	~Counted() { alive--; }
};
int Counted::alive = 0;

TEST(Memory, ArraysKeepTheirCountAndDestroyElements) {
	Counted *arr = memnew_arr(Counted, 5);
	ASSERT_NE(arr, nullptr);
	EXPECT_EQ(Counted::alive, 5);
	EXPECT_EQ(memarr_len(arr), 5u);
	EXPECT_EQ(*(reinterpret_cast<uint64_t *>(arr) - 1), 5u); // Header bytes 8-15.
	EXPECT_EQ(arr[4].value, 7);
	memdelete_arr(arr);
	EXPECT_EQ(Counted::alive, 0);

	EXPECT_EQ(memnew_arr(int, 0), nullptr);

	ErrorCapture cap;
	EXPECT_EQ(memnew_arr(uint64_t, SIZE_MAX / 4), nullptr); // Byte size would overflow.
	EXPECT_EQ(cap.count(), 1u);
}

TEST(Memory, ObjectsThroughTheEngineAllocator) {
	uint64_t base = Memory::get_mem_usage();
	Counted *c = memnew(Counted);
	EXPECT_EQ(Counted::alive, 1);
	EXPECT_EQ(Memory::get_mem_usage(), base + sizeof(Counted));
	memdelete(c);
	EXPECT_EQ(Counted::alive, 0);
	EXPECT_EQ(Memory::get_mem_usage(), base);
}

TEST(Memory, CountersStayExactUnderThreads) {
	uint64_t base = Memory::get_mem_usage();
	std::atomic<bool> go(false);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&go, t]() {
			while (!go.load()) {
			}
			for (int i = 0; i < 2000; i++) {
				void *p = Memory::alloc_static(size_t(16 + t + i % 64));
				p = Memory::realloc_static(p, size_t(32 + i % 128));
				Memory::free_static(p);
			}
		});
	}
	go = true;
	for (std::thread &th : threads) {
		th.join();
	}
	EXPECT_EQ(Memory::get_mem_usage(), base);
}

TEST(Mutex, TryLockReportsBusyAcrossThreads) {
	Mutex recursive;
	BinaryMutex plain;
	recursive.lock();
	EXPECT_EQ(recursive.try_lock(), OK); // Same thread may take it again.
	recursive.unlock();
	plain.lock();

	Error other_recursive = OK, other_plain = OK;
	std::thread th([&]() {
		other_recursive = recursive.try_lock();
		other_plain = plain.try_lock();
	});
	th.join();
	EXPECT_EQ(other_recursive, ERR_BUSY);
	EXPECT_EQ(other_plain, ERR_BUSY);
	recursive.unlock();
	plain.unlock();

	// The global lock is recursive too.
	_global_lock();
	_global_lock();
	_global_unlock();
	_global_unlock();
}
