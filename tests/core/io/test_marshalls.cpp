#include "core/io/marshalls.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/reference.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// "02 00 00 00" <-> bytes, upper-case hexadecimal separated by blanks.
std::string hexs(const Bytes &p_bytes) {
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	for (size_t i = 0; i < p_bytes.size(); i++) {
		if (i) {
			out += ' ';
		}
		out += digits[p_bytes[i] >> 4];
		out += digits[p_bytes[i] & 0xF];
	}
	return out;
}

Bytes bytes(const std::string &p_hex) {
	Bytes out;
	std::string digits;
	for (char c : p_hex) {
		if (c != ' ') {
			digits += c;
		}
	}
	for (size_t i = 0; i + 1 < digits.size(); i += 2) {
		out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
	}
	return out;
}

Bytes operator+(Bytes p_a, const Bytes &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

// Measures, then writes into a buffer of exactly that many bytes (plus a
// guard area that must stay untouched); both passes must agree.
Bytes encode(const Variant &p_value, bool p_full_objects = false) {
	int measured = -1;
	EXPECT_EQ(encode_variant(p_value, nullptr, measured, p_full_objects), OK);
	EXPECT_GE(measured, 4);
	EXPECT_EQ(measured % 4, 0);
	Bytes buf(size_t(std::max(measured, 0)) + 16, 0xCD);
	int written = -1;
	EXPECT_EQ(encode_variant(p_value, buf.data(), written, p_full_objects), OK);
	EXPECT_EQ(written, measured);
	for (size_t i = size_t(std::max(measured, 0)); i < buf.size(); i++) {
		EXPECT_EQ(buf[i], 0xCD) << "written past the measured length at " << i;
	}
	buf.resize(size_t(std::max(measured, 0)));
	return buf;
}

struct Decoded {
	Error err = FAILED;
	Variant value;
	int len = -1;
};

// Decodes from a heap block of exactly the given size, so that the address
// sanitizer sees any read past its end.
Decoded decode(const Bytes &p_bytes, bool p_allow_objects = false, const Variant &p_initial = Variant()) {
	Decoded d;
	d.value = p_initial;
	uint8_t *block = new uint8_t[p_bytes.size() ? p_bytes.size() : 1];
	if (!p_bytes.empty()) {
		memcpy(block, p_bytes.data(), p_bytes.size());
	}
	d.err = decode_variant(d.value, block, int(p_bytes.size()), &d.len, p_allow_objects);
	delete[] block;
	return d;
}

bool has_error(const ErrorCapture &p_errors, const std::string &p_function, const std::string &p_error, const std::string &p_message = "") {
	for (const ErrorRecord &r : p_errors.records) {
		if (r.function == p_function && r.error == p_error && r.message == p_message && r.file == "core/io/marshalls.cpp") {
			return true;
		}
	}
	return false;
}

// A Reference with stored, editor-only and free-valued properties.
class MarshallsThing : public Reference {
	QNCLASS(MarshallsThing, Reference);

public:
	int size = 0;
	String label;
	int hidden = 7;
	Variant payload;

	void set_size(int p_size) { size = p_size; }
	int get_size() const { return size; }
	void set_label(const String &p_label) { label = p_label; }
	String get_label() const { return label; }
	void set_hidden(int p_hidden) { hidden = p_hidden; }
	int get_hidden() const { return hidden; }
	void set_payload(const Variant &p_payload) { payload = p_payload; }
	Variant get_payload() const { return payload; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_size", "size"), &MarshallsThing::set_size);
		ClassDB::bind_method(D_METHOD("get_size"), &MarshallsThing::get_size);
		ClassDB::bind_method(D_METHOD("set_label", "label"), &MarshallsThing::set_label);
		ClassDB::bind_method(D_METHOD("get_label"), &MarshallsThing::get_label);
		ClassDB::bind_method(D_METHOD("set_hidden", "hidden"), &MarshallsThing::set_hidden);
		ClassDB::bind_method(D_METHOD("get_hidden"), &MarshallsThing::get_hidden);
		ClassDB::bind_method(D_METHOD("set_payload", "payload"), &MarshallsThing::set_payload);
		ClassDB::bind_method(D_METHOD("get_payload"), &MarshallsThing::get_payload);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "size"), "set_size", "get_size");
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "label"), "set_label", "get_label");
		// Not stored: the whole-object form leaves it out.
		ADD_PROPERTY(PropertyInfo(Variant::INT, "hidden", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_hidden", "get_hidden");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "payload", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE), "set_payload", "get_payload");
	}
};

// A plain (not counted) object.
class MarshallsPlain : public Object {
	QNCLASS(MarshallsPlain, Object);

public:
	int n = 0;
	void set_n(int p_n) { n = p_n; }
	int get_n() const { return n; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_n", "n"), &MarshallsPlain::set_n);
		ClassDB::bind_method(D_METHOD("get_n"), &MarshallsPlain::get_n);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "n"), "set_n", "get_n");
	}
};

class MarshallsTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<EncodedObjectAsID>();
			ClassDB::register_class<MarshallsThing>();
			ClassDB::register_class<MarshallsPlain>();
		}
	}
};

using MarshallsEncoding = MarshallsTest;
using MarshallsDecoding = MarshallsTest;
using MarshallsObjects = MarshallsTest;
using MarshallsHelpers = MarshallsTest;

// --- the field helpers ---

TEST_F(MarshallsHelpers, FieldsAreLittleEndianWhateverTheHost) {
	uint8_t b[8];
	EXPECT_EQ(encode_uint16(0x1234, b), 2u);
	EXPECT_EQ(hexs(Bytes(b, b + 2)), "34 12");
	EXPECT_EQ(decode_uint16(b), 0x1234);
	EXPECT_EQ(encode_uint32(0x12345678, b), 4u);
	EXPECT_EQ(hexs(Bytes(b, b + 4)), "78 56 34 12");
	EXPECT_EQ(decode_uint32(b), 0x12345678u);
	EXPECT_EQ(encode_uint64(0x0102030405060708ULL, b), 8u);
	EXPECT_EQ(hexs(Bytes(b, b + 8)), "08 07 06 05 04 03 02 01");
	EXPECT_EQ(decode_uint64(b), 0x0102030405060708ULL);
	EXPECT_EQ(encode_float(1.0f, b), 4u);
	EXPECT_EQ(hexs(Bytes(b, b + 4)), "00 00 80 3F");
	EXPECT_EQ(decode_float(b), 1.0f);
	EXPECT_EQ(encode_double(0.1, b), 8u);
	EXPECT_EQ(hexs(Bytes(b, b + 8)), "9A 99 99 99 99 99 B9 3F");
	EXPECT_EQ(decode_double(b), 0.1);

	uint8_t s[4] = { 9, 9, 9, 9 };
	EXPECT_EQ(encode_cstring("ab", nullptr), 3);
	EXPECT_EQ(encode_cstring("ab", s), 3);
	EXPECT_EQ(hexs(Bytes(s, s + 4)), "61 62 00 09");
}

// --- encoding: the bytes of every type ---

TEST_F(MarshallsEncoding, ScalarAndMathTypes) {
	struct Case {
		Variant value;
		const char *hex;
	};
	const Case cases[] = {
		{ Variant(), "00 00 00 00" },
		{ true, "01 00 00 00 01 00 00 00" },
		{ false, "01 00 00 00 00 00 00 00" },
		{ 1, "02 00 00 00 01 00 00 00" },
		{ -1, "02 00 00 00 FF FF FF FF" },
		{ int64_t(2147483647), "02 00 00 00 FF FF FF 7F" },
		{ int64_t(-2147483648LL), "02 00 00 00 00 00 00 80" },
		{ int64_t(4294967296LL), "02 00 01 00 00 00 00 00 01 00 00 00" },
		{ int64_t(-2147483649LL), "02 00 01 00 FF FF FF 7F FF FF FF FF" },
		{ 0.5, "03 00 00 00 00 00 00 3F" },
		{ 1.0, "03 00 00 00 00 00 80 3F" },
		{ 0.1, "03 00 01 00 9A 99 99 99 99 99 B9 3F" },
		{ "abc", "04 00 00 00 03 00 00 00 61 62 63 00" },
		{ "abcd", "04 00 00 00 04 00 00 00 61 62 63 64" },
		{ "", "04 00 00 00 00 00 00 00" },
		{ String::utf8("\xc3\xa9"), "04 00 00 00 02 00 00 00 C3 A9 00 00" },
		{ Vector2(1, 2), "05 00 00 00 00 00 80 3F 00 00 00 40" },
		{ Rect2(1, 2, 3, 4), "06 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40" },
		{ Vector3(1, 2, 3), "07 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40" },
		// x axis (1, 2), y axis (3, 4), origin (5, 6).
		{ Transform2D(1, 2, 3, 4, 5, 6), "08 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40 00 00 A0 40 00 00 C0 40" },
		{ Plane(1, 2, 3, 4), "09 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40" },
		{ Quat(1, 2, 3, 4), "0A 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40" },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "0B 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40 00 00 A0 40 00 00 C0 40" },
		// Axes x = (1, 4, 7), y = (2, 5, 8), z = (3, 6, 9): row 0 holds the
		// x components of the three axes, so the rows read 1 to 9.
		{ Basis(Vector3(1, 4, 7), Vector3(2, 5, 8), Vector3(3, 6, 9)), "0C 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40 00 00 A0 40 00 00 C0 40 00 00 E0 40 00 00 00 41 00 00 10 41" },
		{ Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)), "0D 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40 00 00 A0 40 00 00 C0 40 00 00 E0 40 00 00 00 41 00 00 10 41 00 00 20 41 00 00 30 41 00 00 40 41" },
		{ Color(1, 0.5, 0.25, 0), "0E 00 00 00 00 00 80 3F 00 00 00 3F 00 00 80 3E 00 00 00 00" },
		{ RID(), "10 00 00 00" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(Variant::get_type_name(c.value.get_type())) + " " + c.hex);
		const Bytes b = encode(c.value);
		EXPECT_EQ(hexs(b), c.hex);
		const Decoded d = decode(b);
		ASSERT_EQ(d.err, OK);
		EXPECT_EQ(d.len, int(b.size()));
		EXPECT_EQ(d.value.get_type(), c.value.get_type());
		EXPECT_TRUE(d.value == c.value);
	}
}

TEST_F(MarshallsEncoding, RealsTravelWideUnlessASingleHoldsThemExactly) {
	const Bytes nan_bytes = encode(NAN);
	ASSERT_EQ(nan_bytes.size(), 12u);
	EXPECT_EQ(hexs(Bytes(nan_bytes.begin(), nan_bytes.begin() + 4)), "03 00 01 00");
	const Decoded d = decode(nan_bytes);
	ASSERT_EQ(d.err, OK);
	EXPECT_TRUE(isnan(d.value.operator double()));

	EXPECT_EQ(encode(INFINITY).size(), 8u);
	EXPECT_EQ(encode(-0.0).size(), 8u);
	EXPECT_EQ(encode(1e300).size(), 12u);
	EXPECT_EQ(decode(encode(1e300)).value.operator double(), 1e300);
}

TEST_F(MarshallsEncoding, PoolArrays) {
	PoolVector<uint8_t> pb;
	for (int i = 1; i <= 5; i++) {
		pb.push_back(uint8_t(i));
	}
	PoolVector<int> pi;
	pi.push_back(1);
	pi.push_back(-2);
	PoolVector<real_t> pr;
	pr.push_back(0.5);
	PoolVector<String> ps;
	ps.push_back("abc");
	PoolVector<String> ps2;
	ps2.push_back("");
	ps2.push_back("abcd");
	PoolVector<Vector2> pv2;
	pv2.push_back(Vector2(1, 2));
	PoolVector<Vector3> pv3;
	pv3.push_back(Vector3(1, 2, 3));
	PoolVector<Color> pc;
	pc.push_back(Color(1, 0.5, 0.25, 0));

	struct Case {
		Variant value;
		const char *hex;
	};
	const Case cases[] = {
		{ pb, "14 00 00 00 05 00 00 00 01 02 03 04 05 00 00 00" },
		{ PoolVector<uint8_t>(), "14 00 00 00 00 00 00 00" },
		{ pi, "15 00 00 00 02 00 00 00 01 00 00 00 FE FF FF FF" },
		{ pr, "16 00 00 00 01 00 00 00 00 00 00 3F" },
		// The length word counts the terminating zero: 4 for "abc".
		{ ps, "17 00 00 00 01 00 00 00 04 00 00 00 61 62 63 00" },
		{ ps2, "17 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 05 00 00 00 61 62 63 64 00 00 00 00" },
		{ pv2, "18 00 00 00 01 00 00 00 00 00 80 3F 00 00 00 40" },
		{ pv3, "19 00 00 00 01 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40" },
		{ pc, "1A 00 00 00 01 00 00 00 00 00 80 3F 00 00 00 3F 00 00 80 3E 00 00 00 00" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.hex);
		const Bytes b = encode(c.value);
		EXPECT_EQ(hexs(b), c.hex);
		const Decoded d = decode(b);
		ASSERT_EQ(d.err, OK);
		EXPECT_EQ(d.len, int(b.size()));
		EXPECT_TRUE(d.value == c.value);
	}
}

TEST_F(MarshallsEncoding, NodePaths) {
	// The padding after each name is zeroed (the caller's buffer is full of
	// 0xCD here, so stale bytes would show).
	EXPECT_EQ(hexs(encode(NodePath("a"))), "0F 00 00 00 01 00 00 80 00 00 00 00 00 00 00 00 01 00 00 00 61 00 00 00");
	EXPECT_EQ(hexs(encode(NodePath("/a/bc:x"))),
	    "0F 00 00 00 02 00 00 80 01 00 00 00 01 00 00 00 "
	    "01 00 00 00 61 00 00 00 02 00 00 00 62 63 00 00 01 00 00 00 78 00 00 00");
	EXPECT_EQ(hexs(encode(NodePath())), "0F 00 00 00 00 00 00 80 00 00 00 00 00 00 00 00");

	for (const char *path : { "a", "/a/bc:x", "../b:c:d", "/root" }) {
		const Decoded d = decode(encode(NodePath(path)));
		ASSERT_EQ(d.err, OK) << path;
		EXPECT_EQ(d.value.get_type(), Variant::NODE_PATH);
		EXPECT_EQ(u8(d.value), path);
	}

	// Flag bit 1: one more string than counted, taken as a subname; only the
	// low byte of the flags word is looked at.
	const Decoded extra = decode(bytes("0F 00 00 00 01 00 00 80 00 00 00 00 03 FF FF FF 01 00 00 00 61 00 00 00 01 00 00 00 78 00 00 00"));
	ASSERT_EQ(extra.err, OK);
	EXPECT_EQ(u8(extra.value), "/a:x");
	EXPECT_EQ(extra.len, 32);
}

TEST_F(MarshallsEncoding, ContainersHoldCompleteValues) {
	Array a;
	a.push_back(1);
	a.push_back("a");
	EXPECT_EQ(hexs(encode(a)), "13 00 00 00 02 00 00 00 02 00 00 00 01 00 00 00 04 00 00 00 01 00 00 00 61 00 00 00");

	Dictionary d;
	d["a"] = 1;
	d[2] = Variant();
	EXPECT_EQ(hexs(encode(d)), "12 00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 61 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 00 00 00 00");
}

TEST_F(MarshallsEncoding, EverythingRoundTripsAndReadsBackToBack) {
	PoolVector<String> ps;
	ps.push_back(String::utf8("caf\xc3\xa9"));
	ps.push_back("");
	PoolVector<uint8_t> pb;
	pb.push_back(7);
	Dictionary inner;
	inner[Vector2(1, 2)] = Color(0, 1, 0, 1);
	inner[NodePath("x:y")] = pb;
	Array arr;
	arr.push_back(inner);
	arr.push_back(ps);
	arr.push_back(int64_t(1) << 40);
	arr.push_back(0.3);
	arr.push_back(Transform(Basis(1, 0, 0, 0, 0, -1, 0, 1, 0), Vector3(1, 2, 3)));
	arr.push_back(Array());
	arr.push_back(Dictionary());
	Dictionary root;
	root["list"] = arr;
	root[String::utf8("\xe2\x82\xac")] = String::utf8("multi\nline \xf0\x9f\x98\x80");
	root[false] = AABB(Vector3(-1, -2, -3), Vector3(4, 5, 6));

	const Variant values[] = { root, arr, inner, Variant(), String("tail") };
	Bytes stream;
	std::vector<int> lengths;
	for (const Variant &v : values) {
		const Bytes b = encode(v);
		lengths.push_back(int(b.size()));
		stream = stream + b;
	}

	// Read in sequence by advancing by each reported length.
	size_t offset = 0;
	for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); i++) {
		Variant out;
		int len = -1;
		ASSERT_EQ(decode_variant(out, stream.data() + offset, int(stream.size() - offset), &len), OK);
		EXPECT_EQ(len, lengths[i]);
		EXPECT_TRUE(out.deep_equal(values[i])) << i;
		offset += size_t(len);
	}
	EXPECT_EQ(offset, stream.size());
}

// --- decoding: header quirks and lenient fields ---

TEST_F(MarshallsDecoding, HeaderAndPayloadQuirks) {
	// Bytes 1 and 3 of the header are ignored; so is the flag of other types.
	Decoded d = decode(bytes("02 05 00 07 2A 00 00 00"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(d.value.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(d.value), 42);

	d = decode(bytes("02 00 00 00 FE FF FF FF"));
	EXPECT_EQ(int64_t(d.value), -2); // Sign-extended.

	d = decode(bytes("01 00 00 00 02 00 00 00"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(d.value, Variant(true));

	d = decode(bytes("05 00 01 00 00 00 80 3F 00 00 00 40"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(d.value, Variant(Vector2(1, 2)));

	// An RID consumes only its header, whatever follows.
	d = decode(bytes("10 00 00 00 FF FF FF FF"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(d.value.get_type(), Variant::_RID);
	EXPECT_EQ(d.len, 4);

	// Bytes after the value are not examined.
	d = decode(bytes("00 00 00 00 1B 00 00 00"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(d.len, 4);

	// The dictionary and array counts lose bit 31.
	d = decode(bytes("12 00 00 00 01 00 00 80 02 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00"));
	ASSERT_EQ(d.err, OK);
	ASSERT_EQ(d.value.get_type(), Variant::DICTIONARY);
	EXPECT_EQ(Dictionary(d.value).size(), 1);
	EXPECT_EQ(int64_t(Dictionary(d.value)[1]), 2);
	d = decode(bytes("13 00 00 00 01 00 00 80 00 00 00 00"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(Array(d.value).size(), 1);

	// A repeated key keeps the later value, in the first key's place.
	d = decode(bytes("12 00 00 00 03 00 00 00 "
	                 "02 00 00 00 01 00 00 00 02 00 00 00 0A 00 00 00 "
	                 "02 00 00 00 02 00 00 00 02 00 00 00 14 00 00 00 "
	                 "02 00 00 00 01 00 00 00 02 00 00 00 1E 00 00 00"));
	ASSERT_EQ(d.err, OK);
	const Dictionary dict = d.value;
	ASSERT_EQ(dict.size(), 2);
	EXPECT_EQ(int64_t(dict.get_key_at_index(0)), 1);
	EXPECT_EQ(int64_t(dict[1]), 30);
}

TEST_F(MarshallsDecoding, LenientStringsAndPools) {
	// The text stops at a zero byte; a byte-order mark is dropped.
	Decoded d = decode(bytes("04 00 00 00 05 00 00 00 61 62 00 63 64 00 00 00"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(u8(d.value), "ab");
	EXPECT_EQ(d.len, 16);
	d = decode(bytes("04 00 00 00 04 00 00 00 EF BB BF 7A"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(u8(d.value), "z");

	// A pool byte array's padding may lie past the end of the buffer; it is
	// counted all the same.
	d = decode(bytes("14 00 00 00 05 00 00 00 01 02 03 04 05"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(PoolVector<uint8_t>(d.value).size(), 5);
	EXPECT_EQ(d.len, 16);

	// A negative pool string count is an empty array.
	d = decode(bytes("17 00 00 00 FF FF FF FF"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(d.value.get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(PoolVector<String>(d.value).size(), 0);
	EXPECT_EQ(d.len, 8);

	// Pool strings are read as string fields: the text ends at its zero.
	d = decode(bytes("17 00 00 00 01 00 00 00 03 00 00 00 61 62 00 00"));
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(u8(PoolVector<String>(d.value)[0]), "ab");
}

// Every element is read at its own offset, field by field, and the length
// counts the array only (the trailing EE bytes belong to the next value).
TEST_F(MarshallsDecoding, PoolArraysOfFieldsReadEveryElement) {
	struct Case {
		const char *hex;
		Variant expected;
		int len;
	};
	const Case cases[] = {
		{ "15 00 00 00 03 00 00 00 01 00 00 00 FE FF FF FF 03 00 00 00 EE EE EE EE", pool<int>({ 1, -2, 3 }), 20 },
		{ "16 00 00 00 02 00 00 00 00 00 00 3F 00 00 00 C0 EE EE EE EE", pool<real_t>({ 0.5, -2 }), 16 },
		{ "18 00 00 00 02 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 00 C0 EE EE EE EE", pool<Vector2>({ Vector2(1, 2), Vector2(3, -2) }), 24 },
		{ "19 00 00 00 02 00 00 00 00 00 80 3F 00 00 00 40 00 00 40 40 "
		  "00 00 00 3F 00 00 00 C0 00 00 00 00 EE EE EE EE",
		    pool<Vector3>({ Vector3(1, 2, 3), Vector3(0.5, -2, 0) }), 32 },
		{ "1A 00 00 00 02 00 00 00 00 00 80 3F 00 00 00 3F 00 00 80 3E 00 00 00 00 "
		  "00 00 40 40 00 00 00 40 00 00 80 3F 00 00 00 C0 EE EE EE EE",
		    pool<Color>({ Color(1, 0.5, 0.25, 0), Color(3, 2, 1, -2) }), 40 },
		// An empty array reads no elements.
		{ "1A 00 00 00 00 00 00 00 EE EE EE EE", PoolVector<Color>(), 8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.hex);
		const Decoded d = decode(bytes(c.hex));
		ASSERT_EQ(d.err, OK);
		EXPECT_EQ(d.value.get_type(), c.expected.get_type());
		EXPECT_TRUE(d.value == c.expected);
		EXPECT_EQ(d.len, c.len);
	}
}

// --- decoding: every failure, with its text and code ---

TEST_F(MarshallsDecoding, FailuresReportTheirConditionAndCode) {
	struct Case {
		const char *hex;
		Error err;
		const char *function;
		const char *error;
		const char *message;
	};
	const Case cases[] = {
		{ "", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "1B 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"(type & 0xFF) >= Variant::VARIANT_MAX\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "FF 00 00 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"(type & 0xFF) >= Variant::VARIANT_MAX\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "01 00 00 00 01 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "02 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "02 00 01 00 01 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 8\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "03 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "03 00 01 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 8\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "05 00 00 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 2\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "06 00 00 00 00 00 00 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "07 00 00 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 3\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "08 00 00 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 6\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "09 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "0A 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "0B 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 6\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "0C 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 9\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "0D 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 12\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "0E 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 4\" is true. Returned: ERR_INVALID_DATA", "" },
		// Node paths: no first word, the older layout, short counts.
		{ "0F 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "0F 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Method failed. Returning: ERR_INVALID_DATA", "" },
		{ "0F 00 00 00 01 00 00 80 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 12\" is true. Returned: ERR_INVALID_DATA", "" },
		// A node-path name that is missing fails without a line of its own.
		{ "0F 00 00 00 01 00 00 80 00 00 00 00 00 00 00 00", ERR_INVALID_DATA, "_decode_string", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		// Objects: an id without its 8 bytes; whole ones not allowed.
		{ "11 00 01 00 01 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 8\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "11 00 00 00 00 00 00 00", ERR_UNAUTHORIZED, "decode_variant", "Condition \"!p_allow_objects\" is true. Returned: ERR_UNAUTHORIZED", "" },
		// Containers: counts missing, an element that fails.
		{ "12 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "13 00 00 00 01 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "13 00 00 00 02 00 00 00 02 00 00 00 01 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"err != OK\" is true. Returned: err", "Error when trying to decode Variant." },
		{ "12 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 1C 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"err != OK\" is true. Returned: err", "Error when trying to decode Variant." },
		{ "13 00 00 00 01 00 00 00 04 00 00 00 09 00 00 00 61", ERR_FILE_EOF, "decode_variant", "Condition \"err != OK\" is true. Returned: err", "Error when trying to decode Variant." },
		// Pool arrays: counts beyond the limit and beyond the data.
		{ "14 00 00 00 05 00 00 00 01 02 03 04", ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count > len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "14 00 00 00 FF FF FF FF", ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count > len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "15 00 00 00 00 00 00 20", ERR_INVALID_DATA, "decode_variant", "Condition \"((int32_t)count) < 0 || ((int32_t)4) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4)\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "15 00 00 00 02 00 00 00 01 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count * 4 > len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "16 00 00 00 FF FF FF FF", ERR_INVALID_DATA, "decode_variant", "Condition \"((int32_t)count) < 0 || ((int32_t)4) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4)\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "16 00 00 00 01 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count * 4 > len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "18 00 00 00 00 00 00 10", ERR_INVALID_DATA, "decode_variant", "Condition \"((int32_t)count) < 0 || ((int32_t)4 * 2) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4 * 2)\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "18 00 00 00 01 00 00 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count * 4 * 2 > len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "19 00 00 00 AB AA AA 0A", ERR_INVALID_DATA, "decode_variant", "Condition \"((int32_t)count) < 0 || ((int32_t)4 * 3) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4 * 3)\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "19 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count * 4 * 3 > len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "1A 00 00 00 00 00 00 08", ERR_INVALID_DATA, "decode_variant", "Condition \"((int32_t)count) < 0 || ((int32_t)4 * 4) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4 * 4)\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "1A 00 00 00 01 00 00 00", ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count * 4 * 4 > len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "19 00 00 00 01 00", ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "17 00 00 00 01 00 00 00", ERR_INVALID_DATA, "_decode_string", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		// String fields.
		{ "04 00 00 00", ERR_INVALID_DATA, "_decode_string", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "04 00 00 00 FF FF FF FF", ERR_FILE_EOF, "_decode_string", "Condition \"((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 2147483647 - ((int32_t)pad)\" is true. Returned: ERR_FILE_EOF", "" },
		{ "04 00 00 00 FF FF FF 7F", ERR_FILE_EOF, "_decode_string", "Condition \"((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 2147483647 - ((int32_t)pad)\" is true. Returned: ERR_FILE_EOF", "" },
		{ "04 00 00 00 05 00 00 00 61 62 63 64 65", ERR_FILE_EOF, "_decode_string", "Condition \"strlen < 0 || strlen + pad > len\" is true. Returned: ERR_FILE_EOF", "" },
		{ "04 00 00 00 01 00 00 00 FF 00 00 00", ERR_INVALID_DATA, "_decode_string", "Condition \"str.parse_utf8((const char *)buf, strlen)\" is true. Returned: ERR_INVALID_DATA", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.hex);
		ErrorCapture errors;
		const Decoded d = decode(bytes(c.hex), false, Variant("untouched"));
		EXPECT_EQ(d.err, c.err);
		EXPECT_EQ(d.value, Variant("untouched"));
		EXPECT_TRUE(has_error(errors, c.function, c.error, c.message));
	}
}

TEST_F(MarshallsDecoding, EveryTruncationFailsCleanly) {
	PoolVector<String> ps;
	ps.push_back("abc");
	ps.push_back("de");
	PoolVector<Vector3> pv3;
	pv3.push_back(Vector3(1, 2, 3));
	PoolVector<uint8_t> pb;
	pb.push_back(1);
	pb.push_back(2);
	pb.push_back(3);
	pb.push_back(4);
	Dictionary d;
	d["k"] = ps;
	d[NodePath("/a:b")] = pv3;
	Array a;
	a.push_back(d);
	a.push_back(Transform());
	a.push_back(pb);
	a.push_back(String::utf8("\xc3\xa9t\xc3\xa9"));

	const Bytes full = encode(a);
	ErrorCapture errors;
	for (size_t n = 0; n < full.size(); n++) {
		const Decoded r = decode(Bytes(full.begin(), full.begin() + long(n)), false, Variant(7));
		EXPECT_TRUE(r.err == ERR_INVALID_DATA || r.err == ERR_FILE_EOF) << n << " bytes: " << r.err;
		EXPECT_EQ(r.value, Variant(7)) << n;
	}
	const Decoded r = decode(full);
	ASSERT_EQ(r.err, OK);
	EXPECT_TRUE(r.value.deep_equal(a));
}

TEST_F(MarshallsDecoding, HostileCountsClaimNoMemory) {
	const uint64_t usage_before = Memory::get_mem_usage();
	const uint64_t max_before = Memory::get_mem_max_usage();
	// Counts as large as the format allows, over a few bytes of data.
	const char *cases[] = {
		"13 00 00 00 FF FF FF 7F 00 00 00 00",
		"12 00 00 00 FF FF FF 7F 00 00 00 00",
		"17 00 00 00 FF FF FF 7F 00 00 00 00",
		"17 00 00 00 00 00 80 00",
		"13 00 00 00 00 00 80 00",
		"0F 00 00 00 FF FF FF FF FF FF FF FF 02 00 00 00 00 00 00 00",
		"11 00 00 00 0E 00 00 00 4D 61 72 73 68 61 6C 6C 73 54 68 69 6E 67 00 00 FF FF FF 7F",
	};
	ErrorCapture errors;
	for (const char *hex : cases) {
		const Decoded r = decode(bytes(hex), true);
		EXPECT_NE(r.err, OK) << hex;
	}
	const uint64_t limit = std::max(max_before, usage_before + (1 << 20));
	EXPECT_LE(Memory::get_mem_max_usage(), limit);
}

// --- depth ---

TEST_F(MarshallsDecoding, NestingStopsAt1024LevelsOnBothSides) {
	auto nest = [](int p_levels) {
		Variant v = 1;
		for (int i = 0; i < p_levels; i++) {
			Array a;
			a.push_back(v);
			v = a;
		}
		return v;
	};

	// The integer at depth 1024.
	const Variant ok = nest(1024);
	const Bytes b = encode(ok);
	EXPECT_EQ(b.size(), 1024u * 8 + 8);
	const Decoded d = decode(b);
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(d.len, int(b.size()));
	EXPECT_TRUE(d.value.deep_equal(ok));

	// One more level: the integer at depth 1025.
	{
		ErrorCapture errors;
		int len = 0;
		EXPECT_EQ(encode_variant(nest(1025), nullptr, len), ERR_OUT_OF_MEMORY);
		EXPECT_TRUE(has_error(errors, "encode_variant", "Condition \"p_depth > Variant::MAX_RECURSION_DEPTH\" is true. Returned: ERR_OUT_OF_MEMORY", "Potential infinite recursion detected. Bailing."));
		EXPECT_TRUE(has_error(errors, "encode_variant", "Condition \"err\" is true. Returned: err"));
	}
	{
		ErrorCapture errors;
		Bytes deep;
		for (int i = 0; i < 1025; i++) {
			deep = deep + bytes("13 00 00 00 01 00 00 00");
		}
		deep = deep + bytes("02 00 00 00 01 00 00 00");
		EXPECT_EQ(decode(deep).err, ERR_OUT_OF_MEMORY);
		EXPECT_TRUE(has_error(errors, "decode_variant", "Condition \"p_depth > Variant::MAX_RECURSION_DEPTH\" is true. Returned: ERR_OUT_OF_MEMORY", "Variant is too deep. Bailing."));
	}

	// Outside input nested far deeper is refused at the same depth, without
	// exhausting the stack.
	{
		ErrorCapture errors;
		Bytes deep;
		const Bytes level = bytes("13 00 00 00 01 00 00 00 12 00 00 00 01 00 00 00 00 00 00 00");
		for (int i = 0; i < 20000; i++) {
			deep.insert(deep.end(), level.begin(), level.end());
		}
		EXPECT_EQ(decode(deep).err, ERR_OUT_OF_MEMORY);
	}
}

TEST_F(MarshallsEncoding, AnArrayInsideItselfFailsInTheMeasuringPassToo) {
	Array a;
	a.push_back(1);
	a.push_back(a);
	ErrorCapture errors;
	int len = 0;
	EXPECT_EQ(encode_variant(a, nullptr, len), ERR_OUT_OF_MEMORY);
	EXPECT_TRUE(has_error(errors, "encode_variant", "Condition \"p_depth > Variant::MAX_RECURSION_DEPTH\" is true. Returned: ERR_OUT_OF_MEMORY", "Potential infinite recursion detected. Bailing."));
	std::vector<uint8_t> buf(1 << 16);
	EXPECT_EQ(encode_variant(a, buf.data(), len), ERR_OUT_OF_MEMORY);
	a.clear(); // Breaks the cycle.
}

// --- objects ---

TEST_F(MarshallsObjects, EncodedObjectAsIDIsRegisteredWithItsMethodsAndProperty) {
	ASSERT_TRUE(ClassDB::class_exists("EncodedObjectAsID"));
	EXPECT_EQ(ClassDB::get_parent_class("EncodedObjectAsID"), StringName("Reference"));
	ASSERT_TRUE(ClassDB::can_instance("EncodedObjectAsID"));

	MethodBind *setter = ClassDB::get_method("EncodedObjectAsID", "set_object_id");
	MethodBind *getter = ClassDB::get_method("EncodedObjectAsID", "get_object_id");
	ASSERT_TRUE(setter && getter);
	EXPECT_EQ(setter->get_argument_count(), 1);
	EXPECT_EQ(setter->get_argument_info(0).name, "id");
	EXPECT_EQ(setter->get_argument_info(0).type, Variant::INT);
	EXPECT_EQ(getter->get_argument_count(), 0);

	List<PropertyInfo> props;
	ClassDB::get_property_list("EncodedObjectAsID", &props, true);
	const PropertyInfo *object_id = nullptr;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "object_id") {
			object_id = &E->get();
		}
	}
	ASSERT_TRUE(object_id);
	EXPECT_EQ(object_id->type, Variant::INT);
	EXPECT_EQ(object_id->hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(object_id->usage, 7u);
	EXPECT_EQ(ClassDB::get_property_setter("EncodedObjectAsID", "object_id"), StringName("set_object_id"));
	EXPECT_EQ(ClassDB::get_property_getter("EncodedObjectAsID", "object_id"), StringName("get_object_id"));

	// Made by name, starting at 0, driven through its binds.
	Object *obj = ClassDB::instance("EncodedObjectAsID");
	ASSERT_TRUE(obj);
	const Variant held = obj; // Takes the first reference.
	EXPECT_EQ(Object::cast_to<EncodedObjectAsID>(obj)->get_object_id(), 0u);
	const Variant id = int64_t(1) << 40;
	const Variant *args[] = { &id };
	Variant::CallError ce;
	setter->call(obj, args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int64_t(getter->call(obj, nullptr, 0, ce)), int64_t(1) << 40);
	Variant via_property;
	EXPECT_TRUE(ClassDB::get_property(obj, "object_id", via_property));
	EXPECT_EQ(via_property, id);
}

TEST_F(MarshallsObjects, ObjectsAsIds) {
	Ref<MarshallsThing> thing;
	thing.instance();
	const ObjectID id = thing->get_instance_id();
	const Variant v = Variant(RefPtr(thing));

	const Bytes b = encode(v);
	ASSERT_EQ(b.size(), 12u);
	uint8_t expected[12];
	encode_uint32(0x10011, expected);
	encode_uint64(id, expected + 4);
	EXPECT_EQ(hexs(b), hexs(Bytes(expected, expected + 12)));
	EXPECT_EQ(b[2], 1);

	// Read even where whole objects are refused; one new placeholder each.
	const Decoded d1 = decode(b, false);
	const Decoded d2 = decode(b, false);
	ASSERT_EQ(d1.err, OK);
	EXPECT_EQ(d1.len, 12);
	EncodedObjectAsID *e1 = Object::cast_to<EncodedObjectAsID>(d1.value.operator Object *());
	EncodedObjectAsID *e2 = Object::cast_to<EncodedObjectAsID>(d2.value.operator Object *());
	ASSERT_TRUE(e1 && e2);
	EXPECT_NE(e1, e2);
	EXPECT_EQ(e1->get_object_id(), id);
	EXPECT_EQ(e1->reference_get_count(), 1u);

	// Id 0: a null object value, not NIL.
	const Decoded zero = decode(bytes("11 00 01 00 00 00 00 00 00 00 00 00"));
	ASSERT_EQ(zero.err, OK);
	EXPECT_EQ(zero.value.get_type(), Variant::OBJECT);
	EXPECT_EQ(zero.value.operator Object *(), nullptr);

	// A null object value and a freed object travel as NIL.
	EXPECT_EQ(hexs(encode(Variant((Object *)nullptr))), "00 00 00 00");
	MarshallsPlain *plain = memnew(MarshallsPlain);
	const Variant dangling = plain;
	memdelete(plain);
	for (bool full : { false, true }) {
		const Bytes nil = encode(dangling, full);
		EXPECT_EQ(hexs(nil), "00 00 00 00");
		const Decoded back = decode(nil, true);
		ASSERT_EQ(back.err, OK);
		EXPECT_EQ(back.value.get_type(), Variant::NIL);
	}
}

TEST_F(MarshallsObjects, WholeObjectsCarryTheirStoredProperties) {
	Ref<MarshallsThing> thing;
	thing.instance();
	thing->size = 5;
	thing->label = "hi";
	thing->hidden = 99;
	const Bytes b = encode(Variant(RefPtr(thing)), true);

	const Bytes head = bytes("11 00 00 00 0E 00 00 00 4D 61 72 73 68 61 6C 6C 73 54 68 69 6E 67 00 00");
	const Bytes props = bytes(
	    "04 00 00 00 73 69 7A 65 02 00 00 00 05 00 00 00 "
	    "05 00 00 00 6C 61 62 65 6C 00 00 00 04 00 00 00 02 00 00 00 68 69 00 00 "
	    "07 00 00 00 70 61 79 6C 6F 61 64 00 00 00 00 00");
	// The class's stored properties in list order, then the object's
	// (empty) script slot; "hidden" is not stored.
	const Bytes script = bytes("06 00 00 00 73 63 72 69 70 74 00 00 00 00 00 00");
	EXPECT_EQ(hexs(b), hexs(head + bytes("04 00 00 00") + props + script));

	const int objects_before = ObjectDB::get_object_count();
	const Decoded d = decode(b, true);
	ASSERT_EQ(d.err, OK);
	EXPECT_EQ(d.len, int(b.size()));
	MarshallsThing *copy = Object::cast_to<MarshallsThing>(d.value.operator Object *());
	ASSERT_TRUE(copy);
	EXPECT_NE(copy, thing.ptr());
	EXPECT_EQ(copy->size, 5);
	EXPECT_EQ(copy->label, "hi");
	EXPECT_EQ(copy->hidden, 7); // Not stored, so not sent.
	EXPECT_EQ(copy->reference_get_count(), 1u);
	EXPECT_EQ(ObjectDB::get_object_count(), objects_before + 1);

	// Metadata travels as "__meta__".
	thing->set_meta("m", 5);
	const Decoded with_meta = decode(encode(Variant(RefPtr(thing)), true), true);
	ASSERT_EQ(with_meta.err, OK);
	Object *meta_copy = with_meta.value.operator Object *();
	ASSERT_TRUE(meta_copy);
	EXPECT_EQ(meta_copy->get_meta("m"), Variant(5));

	// Whole objects need the caller's permission.
	{
		ErrorCapture errors;
		EXPECT_EQ(decode(b, false).err, ERR_UNAUTHORIZED);
	}
}

TEST_F(MarshallsObjects, NestedWholeObjectsAndPlainObjects) {
	MarshallsPlain *plain = memnew(MarshallsPlain);
	plain->n = 3;
	Ref<MarshallsThing> outer;
	outer.instance();
	Array payload;
	payload.push_back(Variant(plain));
	outer->payload = payload;

	// Nested objects travel whole too; with ids, only the outer id is sent.
	const Bytes whole = encode(Variant(RefPtr(outer)), true);
	EXPECT_EQ(encode(Variant(RefPtr(outer)), false).size(), 12u);

	const Decoded d = decode(whole, true);
	ASSERT_EQ(d.err, OK);
	MarshallsThing *copy = Object::cast_to<MarshallsThing>(d.value.operator Object *());
	ASSERT_TRUE(copy);
	const Array copied_payload = copy->payload;
	ASSERT_EQ(copied_payload.size(), 1);
	MarshallsPlain *plain_copy = Object::cast_to<MarshallsPlain>(copied_payload[0].operator Object *());
	ASSERT_TRUE(plain_copy);
	EXPECT_NE(plain_copy, plain);
	EXPECT_EQ(plain_copy->n, 3);

	memdelete(plain_copy);
	memdelete(plain);
}

TEST_F(MarshallsObjects, ClassFilterDecidesWhatIsMade) {
	// Only MarshallsThing may be made, at any depth; a refused class leaves
	// nothing made, the caller's value untouched, and no object behind.
	const DecodeObjectFilter only_things = [](const StringName &p_class) {
		return p_class == StringName("MarshallsThing");
	};
	Ref<MarshallsThing> thing;
	thing.instance();
	thing->size = 4;
	Array in_thing;
	in_thing.push_back(Variant(memnew(MarshallsPlain)));
	Ref<MarshallsThing> holder;
	holder.instance();
	holder->payload = in_thing;
	Dictionary in_dict;
	in_dict["k"] = Variant(in_thing[0]);

	auto run = [&](const Bytes &p_bytes, Variant &r_value) {
		return decode_variant(r_value, p_bytes.data(), int(p_bytes.size()), nullptr, true, 0, only_things);
	};
	Variant value = 1;
	ASSERT_EQ(run(encode(Variant(RefPtr(thing)), true), value), OK);
	EXPECT_EQ(Object::cast_to<MarshallsThing>(value.operator Object *())->size, 4);
	value = 1;

	const int objects_before = ObjectDB::get_object_count();
	ErrorCapture errors;
	const Bytes refused[] = {
		encode(Variant(RefPtr(holder)), true),
		encode(in_dict, true),
		encode(Variant(in_thing[0]), true),
		// The stand-in of an id is an object made by decoding as well.
		encode(Variant(RefPtr(thing)), false),
	};
	for (const Bytes &b : refused) {
		value = 1;
		EXPECT_EQ(run(b, value), ERR_UNAUTHORIZED) << hexs(b);
		EXPECT_EQ(value, Variant(1));
	}
	EXPECT_EQ(ObjectDB::get_object_count(), objects_before);
	EXPECT_TRUE(has_error(errors, "decode_variant", "Condition \"p_filter && !p_filter(class_name)\" is true. Returned: ERR_UNAUTHORIZED", "Objects of class 'MarshallsPlain' are not accepted here."));
	EXPECT_TRUE(has_error(errors, "decode_variant", "Condition \"p_filter && !p_filter(EncodedObjectAsID::get_class_static())\" is true. Returned: ERR_UNAUTHORIZED", "Objects of class 'EncodedObjectAsID' are not accepted here."));
	memdelete(Object::cast_to<MarshallsPlain>(in_thing[0].operator Object *()));
}

TEST_F(MarshallsObjects, FailedWholeObjectsLeaveNothingBehind) {
	// Unknown class, empty class name, a property value that fails half-way.
	{
		ErrorCapture errors;
		const Decoded d = decode(bytes("11 00 00 00 04 00 00 00 4E 6F 6E 65 00 00 00 00"), true);
		EXPECT_EQ(d.err, ERR_UNAVAILABLE);
		EXPECT_TRUE(has_error(errors, "decode_variant", "Condition \"!obj\" is true. Returned: ERR_UNAVAILABLE"));
	}
	const Decoded empty = decode(bytes("11 00 00 00 00 00 00 00"), true);
	ASSERT_EQ(empty.err, OK);
	EXPECT_EQ(empty.value.get_type(), Variant::OBJECT);
	EXPECT_EQ(empty.value.operator Object *(), nullptr);
	EXPECT_EQ(empty.len, 8);

	const int objects_before = ObjectDB::get_object_count();
	const Bytes head = bytes("11 00 00 00 0E 00 00 00 4D 61 72 73 68 61 6C 6C 73 54 68 69 6E 67 00 00");
	const Bytes plain_head = bytes("11 00 00 00 0E 00 00 00 4D 61 72 73 68 61 6C 6C 73 50 6C 61 69 6E 00 00");
	const Bytes failing[] = {
		head,                                                            // No property count.
		head + bytes("01 00 00 00"),                                     // No property name.
		head + bytes("01 00 00 00 04 00 00 00 73 69 7A 65"),             // No value.
		head + bytes("01 00 00 00 04 00 00 00 73 69 7A 65 1C 00 00 00"), // A bad value.
		plain_head + bytes("01 00 00 00 01 00 00 00 6E 00 00 00 02 00"),
		// A nested object made before the outer one fails: it goes with it.
		head + bytes("02 00 00 00 07 00 00 00 70 61 79 6C 6F 61 64 00") + head + bytes("00 00 00 00") + bytes("04 00 00 00"),
	};
	ErrorCapture errors;
	for (const Bytes &b : failing) {
		const Decoded d = decode(b, true, Variant(1));
		EXPECT_NE(d.err, OK) << hexs(b);
		EXPECT_EQ(d.value, Variant(1));
	}
	EXPECT_EQ(ObjectDB::get_object_count(), objects_before);
}

TEST_F(MarshallsObjects, UnknownPropertyNamesAreIgnored) {
	const Bytes b = bytes("11 00 00 00 0E 00 00 00 4D 61 72 73 68 61 6C 6C 73 54 68 69 6E 67 00 00 02 00 00 00 "
	                      "04 00 00 00 6E 6F 70 65 02 00 00 00 01 00 00 00 "
	                      "04 00 00 00 73 69 7A 65 02 00 00 00 09 00 00 00");
	const Decoded d = decode(b, true);
	ASSERT_EQ(d.err, OK);
	MarshallsThing *thing = Object::cast_to<MarshallsThing>(d.value.operator Object *());
	ASSERT_TRUE(thing);
	EXPECT_EQ(thing->size, 9);
}

} // namespace
