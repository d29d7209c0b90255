// The module tests start like the core tests: with the memory pool that
// pool arrays take their records from.
#include "tests/core/test_environment.cpp"
