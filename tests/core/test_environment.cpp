#include "core/pool_vector.h"

#include <gtest/gtest.h>

// What start-up sets up before any value exists: the memory pool that pool
// arrays take their records from. Fixtures that need a pool of their own
// swap it out and restore it.
namespace {

class CoreTestEnvironment : public ::testing::Environment {
public:
	void SetUp() override {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
	}
	void TearDown() override {
		if (MemoryPool::allocs && MemoryPool::allocs_used == 0) {
			MemoryPool::cleanup();
		}
	}
};

::testing::Environment *const core_environment = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

} // namespace
