#ifndef TOKEN_TEXT_H
#define TOKEN_TEXT_H

#include "core/os/memory.h"
#include "core/typedefs.h"

#include <string.h>

// Collects text (the text of one token, or a piece of written text): short
// texts in place, longer ones on the heap with a capacity that doubles. The
// text is kept 0-terminated.
template <class C>
class TokenText {
	enum {
		INLINE_SIZE = 64
	};

	C inline_buf[INLINE_SIZE];
	C *heap = nullptr;
	int len = 0;
	int cap = INLINE_SIZE;

	void _grow() {
		const int new_cap = cap * 2;
		C *n = (C *)Memory::alloc_static(sizeof(C) * size_t(new_cap));
		memcpy(n, data(), sizeof(C) * size_t(len));
		if (heap) {
			Memory::free_static(heap);
		}
		heap = n;
		cap = new_cap;
	}

public:
	_FORCE_INLINE_ C *data() { return heap ? heap : inline_buf; }
	_FORCE_INLINE_ int length() const { return len; }
	_FORCE_INLINE_ void push(C p_char) {
		if (unlikely(len + 1 >= cap)) {
			_grow();
		}
		C *d = data();
		d[len++] = p_char;
		d[len] = 0;
	}

	void clear() {
		len = 0;
		data()[0] = 0;
	}

	TokenText() { inline_buf[0] = 0; }
	~TokenText() {
		if (heap) {
			Memory::free_static(heap);
		}
	}
	TokenText(const TokenText &) = delete;
	TokenText &operator=(const TokenText &) = delete;
};

#endif // TOKEN_TEXT_H
