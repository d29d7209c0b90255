#ifndef RECURSION_GUARD_H
#define RECURSION_GUARD_H

// One level of a walk that can meet itself again or nest without end:
// hashing, comparing or copying containers that may hold themselves, and
// reading text nested deeper than the native stack can take. Each level is a
// guard on the native stack, linked to the level above it, so asking how deep
// a walk is, or whether it is already visiting a container (or a pair of
// them), allocates nothing.
class RecursionGuard {
public:
	// The levels of one kind of walk: thread_local for walks over values that
	// threads share, a member for one object's own walk.
	struct Stack {
		const RecursionGuard *top = nullptr;
		int depth = 0;
	};

private:
	Stack &stack;
	const RecursionGuard *prev;
	const void *a;
	const void *b;
	void *data;

public:
	// The level that visits p_a (with p_b, the other side of a comparison),
	// or null when none does.
	static const RecursionGuard *find(const Stack &p_stack, const void *p_a, const void *p_b = nullptr) {
		for (const RecursionGuard *g = p_stack.top; g; g = g->prev) {
			if (g->a == p_a && g->b == p_b) {
				return g;
			}
		}
		return nullptr;
	}

	// What the walk keeps for this level, such as the copy being filled.
	void *get_data() const { return data; }

	// Enters one level of p_stack for the guard's lifetime.
	explicit RecursionGuard(Stack &p_stack, const void *p_a = nullptr, const void *p_b = nullptr, void *p_data = nullptr)
	    : stack(p_stack), prev(p_stack.top), a(p_a), b(p_b), data(p_data) {
		p_stack.top = this;
		p_stack.depth++;
	}
	~RecursionGuard() {
		stack.top = prev;
		stack.depth--;
	}

	RecursionGuard(const RecursionGuard &) = delete;
	RecursionGuard &operator=(const RecursionGuard &) = delete;
};

#endif // RECURSION_GUARD_H
