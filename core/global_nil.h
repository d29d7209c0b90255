#ifndef GLOBAL_NIL_H
#define GLOBAL_NIL_H

// The one nil node shared by every red-black tree (Map and Set) of every key
// type: their elements start with the same four fields, so a pointer to this
// node stands in for every missing child.

struct _GlobalNil {
	enum {
		RED = 0,
		BLACK = 1,
	};

	int color;
	_GlobalNil *right;
	_GlobalNil *left;
	_GlobalNil *parent;

	// constexpr so that the shared instance is constant-initialised: it is
	// valid before any dynamic initialiser runs, whatever the order of static
	// constructors that build maps.
	constexpr _GlobalNil()
	    : color(BLACK), right(this), left(this), parent(this) {}

	_GlobalNil(const _GlobalNil &) = delete;
	_GlobalNil &operator=(const _GlobalNil &) = delete;
};

class _GlobalNilClass {
public:
	static _GlobalNil _nil;
};

#endif // GLOBAL_NIL_H
