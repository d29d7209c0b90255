#ifndef RING_BUFFER_H
#define RING_BUFFER_H

#include "core/error_macros.h"
#include "core/vector.h"

// A ring of power-of-two capacity C whose positions wrap by masking. It holds
// at most C - 1 elements: the free slot tells a full ring from an empty one.
template <class T>
class RingBuffer {
	Vector<T> data;
	int read_pos = 0;
	int write_pos = 0;
	int size_mask = 0;

	inline int inc(int &p_var, int p_size) const {
		int ret = p_var;
		p_var = (p_var + p_size) & size_mask;
		return ret;
	}

public:
	// The largest power accepted: capacities are counted in 32-bit signed
	// ints, so 2^30 is the biggest ring.
	static const int MAX_POWER = 30;

	// Copies out and removes up to p_size elements; returns how many.
	int read(T *p_buf, int p_size, bool p_advance = true) {
		int left = data_left();
		p_size = MIN(left, p_size);
		int pos = read_pos;
		int to_read = p_size;
		int dst = 0;
		const T *src = data.ptr();
		while (to_read) {
			int end = pos + to_read;
			end = MIN(end, size());
			int total = end - pos;
			if (p_buf) {
				for (int i = 0; i < total; i++) {
					p_buf[dst++] = src[pos + i];
				}
			}
			to_read -= total;
			pos = 0;
		}
		if (p_advance) {
			inc(read_pos, p_size);
		}
		return p_size;
	}

	// Copies up to p_size elements that start p_offset elements after the
	// read position, without consuming anything; returns how many.
	int copy(T *p_buf, int p_offset, int p_size) const {
		int left = data_left();
		if ((p_offset + p_size) > left) {
			p_size = left - p_offset;
			if (p_size <= 0) {
				return 0;
			}
		}
		int pos = (read_pos + p_offset) & size_mask;
		int to_read = p_size;
		int dst = 0;
		const T *src = data.ptr();
		while (to_read) {
			int end = pos + to_read;
			end = MIN(end, size());
			int total = end - pos;
			for (int i = 0; i < total; i++) {
				p_buf[dst++] = src[pos + i];
			}
			to_read -= total;
			pos = 0;
		}
		return p_size;
	}

	// Drops up to p_n elements from the read side; returns how many.
	int advance_read(int p_n) {
		p_n = MIN(p_n, data_left());
		inc(read_pos, p_n);
		return p_n;
	}

	// Stores min(p_size, space_left()) elements; returns how many.
	int write(const T *p_buf, int p_size) {
		int left = space_left();
		p_size = MIN(left, p_size);
		int pos = write_pos;
		int to_write = p_size;
		int src = 0;
		T *dst = data.ptrw();
		while (to_write) {
			int end = pos + to_write;
			end = MIN(end, size());
			int total = end - pos;
			for (int i = 0; i < total; i++) {
				dst[pos + i] = p_buf[src++];
			}
			to_write -= total;
			pos = 0;
		}
		inc(write_pos, p_size);
		return p_size;
	}

	inline int space_left() const {
		int s = size();
		if (s == 0) {
			return 0;
		}
		int left = read_pos - write_pos;
		if (left < 0) {
			return s + left - 1;
		}
		if (left == 0) {
			return s - 1;
		}
		return left - 1;
	}

	inline int data_left() const {
		int s = size();
		if (s == 0) {
			return 0;
		}
		return s - space_left() - 1;
	}

	inline int size() const { return data.size(); }

	inline void clear() {
		read_pos = 0;
		write_pos = 0;
	}

	// Capacity 2^p_power. Meant for an empty ring: positions wrap modulo the
	// new capacity, so held elements are not kept in order. Powers above
	// MAX_POWER are refused.
	void resize(int p_power) {
		ERR_FAIL_COND_MSG(p_power < 0 || p_power > MAX_POWER, "Ring buffer size must be a power of two from 1 to 2^30.");
		int old_size = size();
		int new_size = 1 << p_power;
		int mask = new_size - 1;
		data.resize(new_size);
		if (old_size < new_size && read_pos > write_pos) {
			for (int i = 0; i < write_pos; i++) {
				data.write[(old_size + i) & mask] = data[i];
			}
			write_pos = (old_size + write_pos) & mask;
		} else {
			read_pos = read_pos & mask;
			write_pos = write_pos & mask;
		}
		size_mask = mask;
	}

	RingBuffer(int p_power = 0) { resize(p_power); }
};

#endif // RING_BUFFER_H
