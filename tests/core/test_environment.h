#ifndef TEST_ENVIRONMENT_H
#define TEST_ENVIRONMENT_H

// What start-up sets up before any value exists, for every test executable
// that includes this (through test_utils.h): the memory pool that pool
// arrays take their records from, and the name table of StringName.

#include "core/pool_vector.h"
#include "core/string_name.h"

#include <gtest/gtest.h>

// The name table is process-wide and set up once.
inline void ensure_name_table() {
	if (!StringName::is_configured()) {
		StringName::setup();
	}
}

class CoreTestEnvironment : public ::testing::Environment {
public:
	void SetUp() override {
		// Fixtures that need a pool of their own swap it out and restore it.
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		// A death-test child that runs the program anew ("threadsafe"
		// style) starts without names, as the program does, so that cases
		// can check start-up itself; cases whose child needs names call
		// ensure_name_table() there.
		if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
			ensure_name_table();
		}
	}
	void TearDown() override {
		if (MemoryPool::allocs && MemoryPool::allocs_used == 0) {
			MemoryPool::cleanup();
		}
	}
};

// Registered once per executable, however many files include this.
inline ::testing::Environment *const core_test_environment = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

#endif // TEST_ENVIRONMENT_H
