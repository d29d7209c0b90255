#include "core/recursion_guard.h"

#include <gtest/gtest.h>

// Levels of a walk: depth, lookup of what a level visits, and the unwinding
// when a level ends.

TEST(RecursionGuard, LevelsNestAndUnwind) {
	RecursionGuard::Stack stack;
	int a = 0, b = 0, copy = 0;
	EXPECT_EQ(stack.depth, 0);
	EXPECT_EQ(RecursionGuard::find(stack, &a), nullptr);
	{
		RecursionGuard outer(stack, &a, nullptr, &copy);
		EXPECT_EQ(stack.depth, 1);
		{
			RecursionGuard inner(stack, &a, &b);
			EXPECT_EQ(stack.depth, 2);

			// A level is found by its exact pair, at any depth.
			EXPECT_EQ(RecursionGuard::find(stack, &a, &b), &inner);
			EXPECT_EQ(RecursionGuard::find(stack, &a), &outer);
			EXPECT_EQ(RecursionGuard::find(stack, &b, &a), nullptr);
			EXPECT_EQ(RecursionGuard::find(stack, &b), nullptr);
			EXPECT_EQ(RecursionGuard::find(stack, &a)->get_data(), &copy);
			EXPECT_EQ(inner.get_data(), nullptr);
		}
		EXPECT_EQ(stack.depth, 1);
		EXPECT_EQ(RecursionGuard::find(stack, &a, &b), nullptr);
		EXPECT_EQ(RecursionGuard::find(stack, &a), &outer);
	}
	EXPECT_EQ(stack.depth, 0);
	EXPECT_EQ(stack.top, nullptr);
}

TEST(RecursionGuard, StacksAreIndependent) {
	RecursionGuard::Stack hashing, comparing;
	int a = 0;
	RecursionGuard level(hashing, &a);
	EXPECT_EQ(RecursionGuard::find(hashing, &a), &level);
	EXPECT_EQ(RecursionGuard::find(comparing, &a), nullptr);
	EXPECT_EQ(comparing.depth, 0);

	// Counting only: a level that names nothing.
	RecursionGuard counted(comparing);
	EXPECT_EQ(comparing.depth, 1);
	EXPECT_EQ(hashing.depth, 1);
}
