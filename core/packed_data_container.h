#ifndef PACKED_DATA_CONTAINER_H
#define PACKED_DATA_CONTAINER_H

#include "core/array.h"
#include "core/map.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

// A nested Array or Dictionary packed into one flat byte buffer, read in
// place: indexing and iteration decode only the block they touch, and a
// nested container comes back as a PackedDataContainerRef view into the same
// buffer. The buffer (property "__data__") is the only saved state.
//
// Layout: every integer is u32 little-endian, every offset counts from the
// buffer start, the root block is at 0. A block starts with a tag:
// TYPE_DICT (count, then count entries of key hash, key offset, value
// offset, sorted by hash), TYPE_ARRAY (count, then count element offsets),
// or any other value: a plain value in the binary value encoding, whose
// first word is the tag.
//
// Buffers may come from outside: every tag, count, table and offset is
// checked against the buffer before it is read.
class PackedDataContainer : public Resource {
	QNCLASS(PackedDataContainer, Resource);

	enum : uint32_t {
		TYPE_DICT = 0xFFFFFFFF,
		TYPE_ARRAY = 0xFFFFFFFE,
	};

	PoolVector<uint8_t> data;
	int data_size = 0;

	friend class PackedDataContainerRef;

	// Appends the block of p_value (strings are stored once per distinct
	// text) and returns its offset; false in r_ok when nesting is too deep.
	uint32_t _pack(const Variant &p_data, Vector<uint8_t> &r_buffer, Map<String, uint32_t> &r_string_cache, int p_depth, bool &r_ok);

	// Offsets are taken 64-bit wide so that the bounds tests cannot wrap.
	Variant _get_at_ofs(uint64_t p_ofs, const uint8_t *p_buf, bool &r_err) const;
	uint32_t _type_at_ofs(uint64_t p_ofs) const;
	int _size(uint64_t p_ofs) const;
	Variant _key_at_ofs(uint64_t p_ofs, const Variant &p_key, bool &r_err) const;
	// The tag and count of the container block at p_ofs (whose tag the
	// caller has bounds-checked); false, with an error line, when the count
	// or the entry table runs past the buffer.
	bool _container_header(const uint8_t *p_buf, uint64_t p_ofs, uint32_t &r_type, uint32_t &r_count) const;

	Variant _iter_init_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_next_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_get_ofs(const Variant &p_iter, uint32_t p_offset);

protected:
	static void _bind_methods();

public:
	// Indexing hook: the value stored under p_key in the root container.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;

	// Replaces the buffer with the packing of p_data. Refuses (and keeps the
	// old buffer) a value nested deeper than Variant::MAX_RECURSION_DEPTH,
	// which is also how a container holding itself ends.
	Error pack(const Variant &p_data);
	// The element count of the root container; -1 for a plain value.
	int size() const;

	// The script loop protocol over the root (see Variant::iter_init).
	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);

	void _set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> _get_data() const;

	PackedDataContainer() {}
};

// A view of one container block inside a PackedDataContainer's buffer; it
// keeps the container alive. Made only by reads of the container.
class PackedDataContainerRef : public Reference {
	QNCLASS(PackedDataContainerRef, Reference);

	friend class PackedDataContainer;
	uint32_t offset = 0;
	Ref<PackedDataContainer> from;

protected:
	static void _bind_methods();

public:
	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);
	bool _is_dictionary() const;

	int size() const;
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;

	PackedDataContainerRef() {}
};

#endif // PACKED_DATA_CONTAINER_H
