// The typed value encoding of every byte stream, seen through the in-memory
// stream: byte layouts in both byte orders, the length-prefixed readers and
// their failures, the script wrappers; and the byte buffer's own position,
// seek, resize and copy-on-write rules.

#include "core/io/marshalls.h"
#include "core/os/memory.h"

#include "tests/core/io/net_test_utils.h"

#include <gtest/gtest.h>

namespace {

class StreamPeerBufferTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { net_test_setup(); }

	Ref<StreamPeerBuffer> spb;

	void SetUp() override { spb.instance(); }

	std::vector<uint8_t> written() { return bytes_of(spb->get_data_array()); }
	void feed(const std::vector<uint8_t> &p_bytes) { spb->set_data_array(pool_of(p_bytes)); }
};

TEST_F(StreamPeerBufferTest, TypedWritersLayBytesOutInTheStreamsByteOrder) {
	struct Case {
		const char *what;
		bool big_endian;
		std::function<void(StreamPeer *)> put;
		std::vector<uint8_t> bytes;
	};
	const std::vector<Case> cases = {
		{ "u16", false, [](StreamPeer *p) { p->put_u16(0x1234); }, { 0x34, 0x12 } },
		{ "u16 be", true, [](StreamPeer *p) { p->put_u16(0x1234); }, { 0x12, 0x34 } },
		{ "32", false, [](StreamPeer *p) { p->put_32(-2); }, { 0xFE, 0xFF, 0xFF, 0xFF } },
		{ "32 be", true, [](StreamPeer *p) { p->put_32(-2); }, { 0xFF, 0xFF, 0xFF, 0xFE } },
		{ "u64 be", true, [](StreamPeer *p) { p->put_u64(0x0102030405060708ULL); }, { 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ "float", false, [](StreamPeer *p) { p->put_float(1.0f); }, { 0x00, 0x00, 0x80, 0x3F } },
		{ "float be", true, [](StreamPeer *p) { p->put_float(1.0f); }, { 0x3F, 0x80, 0x00, 0x00 } },
		{ "double", false, [](StreamPeer *p) { p->put_double(1.0); }, { 0, 0, 0, 0, 0, 0, 0xF0, 0x3F } },
		{ "8", true, [](StreamPeer *p) { p->put_8(-1); }, { 0xFF } },
		{ "empty string", false, [](StreamPeer *p) { p->put_string(""); }, { 0, 0, 0, 0 } },
		{ "latin-1 string", false, [](StreamPeer *p) { p->put_string(String::chr(0xE9)); }, { 1, 0, 0, 0, 0xE9 } },
		{ "string keeps low bits", false, [](StreamPeer *p) { p->put_string(String::chr(0x20AC)); }, { 1, 0, 0, 0, 0xAC } },
		{ "utf-8 string", false, [](StreamPeer *p) { p->put_utf8_string(String::chr(0xE9)); }, { 2, 0, 0, 0, 0xC3, 0xA9 } },
		{ "utf-8 string be", true, [](StreamPeer *p) { p->put_utf8_string(String::chr(0xE9)); }, { 0, 0, 0, 2, 0xC3, 0xA9 } },
	};
	for (const Case &c : cases) {
		Ref<StreamPeerBuffer> s;
		s.instance();
		s->set_big_endian(c.big_endian);
		c.put(s.ptr());
		EXPECT_EQ(bytes_of(s->get_data_array()), c.bytes) << c.what;
	}
}

TEST_F(StreamPeerBufferTest, ScriptWritersKeepOnlyTheWidthAndReadersWiden) {
	net_call(spb.ptr(), "put_u8", { 300 });
	net_call(spb.ptr(), "put_16", { -1 });
	EXPECT_EQ(written(), (std::vector<uint8_t>{ 0x2C, 0xFF, 0xFF }));

	feed(std::vector<uint8_t>(8, 0xFF));
	EXPECT_EQ(int64_t(net_call(spb.ptr(), "get_u32")), 4294967295LL);
	spb->seek(0);
	EXPECT_EQ(int64_t(net_call(spb.ptr(), "get_32")), -1);
	spb->seek(0);
	EXPECT_EQ(int64_t(net_call(spb.ptr(), "get_u64")), -1);
	spb->seek(0);
	EXPECT_EQ(int64_t(net_call(spb.ptr(), "get_8")), -1);
	EXPECT_EQ(int64_t(net_call(spb.ptr(), "get_u8")), 255);
}

TEST_F(StreamPeerBufferTest, TypedValuesRoundTripInBothByteOrders) {
	for (bool be : { false, true }) {
		Ref<StreamPeerBuffer> s;
		s.instance();
		s->set_big_endian(be);
		s->put_16(-12345);
		s->put_u32(0xDEADBEEF);
		s->put_64(-1234567890123LL);
		s->put_double(-2.5);
		s->put_utf8_string(String::utf8("h\xC3\xA9llo"));
		s->put_var(Vector2(1, 2));
		s->seek(0);
		EXPECT_EQ(s->get_16(), -12345);
		EXPECT_EQ(s->get_u32(), 0xDEADBEEFu);
		EXPECT_EQ(s->get_64(), -1234567890123LL);
		EXPECT_EQ(s->get_double(), -2.5);
		EXPECT_EQ(S(s->get_utf8_string()), "h\xC3\xA9llo");
		EXPECT_EQ(s->get_var(), Variant(Vector2(1, 2)));
		EXPECT_EQ(s->get_available_bytes(), 0);
	}
}

TEST_F(StreamPeerBufferTest, StringReadersAndTheirFailures) {
	ErrorCapture errors;
	// Bytes after an embedded zero are consumed and dropped.
	feed({ 3, 0, 0, 0, 0x61, 0x00, 0x62 });
	EXPECT_EQ(S(spb->get_string()), "a");
	EXPECT_EQ(spb->get_position(), 7);

	feed({ 5, 0, 0, 0, 0xEF, 0xBB, 0xBF, 0x68, 0x69 });
	EXPECT_EQ(S(spb->get_utf8_string()), "hi");

	feed({ 0xFF, 0xFF, 0xFF, 0xFF, 1, 2 });
	EXPECT_EQ(S(spb->get_string()), "");
	EXPECT_EQ(spb->get_position(), 4);
	spb->seek(0);
	EXPECT_EQ(S(spb->get_utf8_string()), "");

	feed({ 9, 9 });
	EXPECT_EQ(S(spb->get_string(0)), "");
	EXPECT_EQ(S(spb->get_utf8_string(0)), "");
	EXPECT_EQ(spb->get_position(), 0);

	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"p_bytes < 0\" is true. Returned: String()",
	                               "Condition \"p_bytes < 0\" is true. Returned: String()",
	                           }));
}

TEST_F(StreamPeerBufferTest, AnnouncedLengthsAreNotAllocatedBeforeTheBytesArrive) {
	// A peer may announce up to 2 GiB; only what arrives may be allocated.
	for (const char *reader : { "get_string", "get_utf8_string", "get_var" }) {
		ErrorCapture errors;
		feed({ 0xF0, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c' });
		const uint64_t peak_before = Memory::get_mem_max_usage();
		Variant v = net_call(spb.ptr(), reader);
		EXPECT_LT(Memory::get_mem_max_usage() - peak_before, uint64_t(16 * 1024 * 1024)) << reader;
		EXPECT_EQ(spb->get_position(), 7) << reader;
		ASSERT_EQ(errors.count(), 1u) << reader;
		EXPECT_EQ(errors.last().error, std::string(reader) == "get_var" ? "Condition \"err != OK\" is true. Returned: Variant()" : "Condition \"err != OK\" is true. Returned: String()");
		EXPECT_TRUE(std::string(reader) == "get_var" ? v.get_type() == Variant::NIL : S(v).empty());
	}

	// A length of 2^31 - 1 leaves no room for the string's terminator.
	ErrorCapture errors;
	feed({ 0xFF, 0xFF, 0xFF, 0x7F, 'a' });
	EXPECT_EQ(S(spb->get_string()), "");
	EXPECT_EQ(spb->get_position(), 4);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"err != OK\" is true. Returned: String()");
}

TEST_F(StreamPeerBufferTest, RecordsLongerThanOneChunkArriveWhole) {
	String text;
	for (int i = 0; i < 70000; i++) {
		text += CharType('a' + i % 26);
	}
	spb->put_string(text);
	spb->put_utf8_string(text);
	PoolVector<uint8_t> blob;
	blob.resize(300000);
	spb->put_var(blob);
	spb->seek(0);
	EXPECT_TRUE(spb->get_string() == text);
	EXPECT_TRUE(spb->get_utf8_string() == text);
	EXPECT_EQ(PoolVector<uint8_t>(spb->get_var()).size(), 300000);
}

TEST_F(StreamPeerBufferTest, VariantRecords) {
	ErrorCapture errors;
	feed({ 0, 0, 0, 0 });
	EXPECT_EQ(spb->get_var().get_type(), Variant::NIL);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA");
	EXPECT_EQ(errors.records[1].error, "Condition \"err != OK\" is true. Returned: Variant()");
	EXPECT_EQ(errors.records[1].message, "Error when trying to decode Variant.");

	// The record is the encoding's exact size behind its prefix; bytes after
	// the value inside the record are consumed.
	spb->clear();
	spb->put_var(int64_t(7));
	std::vector<uint8_t> bytes = written();
	ASSERT_EQ(bytes.size(), 12u);
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{ 8, 0, 0, 0 }));
	feed({ 12, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0x55 });
	EXPECT_EQ(spb->get_var(), Variant(7));
	EXPECT_EQ(spb->get_position(), 16);

	// Objects in full form are refused unless allowed.
	Ref<StreamPeerBuffer> obj;
	obj.instance();
	spb->clear();
	spb->put_var(Variant(obj.ptr()), true);
	spb->seek(0);
	errors.clear();
	EXPECT_EQ(spb->get_var(false).get_type(), Variant::NIL);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!p_allow_objects\" is true. Returned: ERR_UNAUTHORIZED");
}

TEST_F(StreamPeerBufferTest, ScriptTransferWrappers) {
	EXPECT_EQ(int(net_call(spb.ptr(), "put_data", { PoolVector<uint8_t>() })), int(OK));
	EXPECT_EQ(spb->get_size(), 0);
	Array partial = net_call(spb.ptr(), "put_partial_data", { PoolVector<uint8_t>() });
	EXPECT_EQ(int(partial[0]), 0);
	EXPECT_EQ(int(partial[1]), 0);

	feed({ 1, 2, 3, 4 });
	Array got = net_call(spb.ptr(), "get_data", { 10 });
	EXPECT_EQ(int(got[0]), int(ERR_INVALID_PARAMETER));
	std::vector<uint8_t> data = bytes_of(got[1]);
	ASSERT_EQ(data.size(), 10u);
	EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 4), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
	EXPECT_EQ(spb->get_position(), 4);

	spb->seek(0);
	got = net_call(spb.ptr(), "get_partial_data", { 10 });
	EXPECT_EQ(int(got[0]), int(OK));
	EXPECT_EQ(bytes_of(got[1]), (std::vector<uint8_t>{ 1, 2, 3, 4 }));

	ErrorCapture errors;
	got = net_call(spb.ptr(), "get_data", { -1 });
	EXPECT_EQ(int(got[0]), int(ERR_OUT_OF_MEMORY));
	EXPECT_EQ(PoolVector<uint8_t>(got[1]).size(), 0);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message, "Size of PoolVector cannot be negative.");
}

TEST_F(StreamPeerBufferTest, PositionSeekAndResize) {
	EXPECT_EQ(spb->get_available_bytes(), 0);
	uint8_t b;
	EXPECT_EQ(spb->get_data(&b, 1), ERR_INVALID_PARAMETER);

	spb->put_32(7);
	EXPECT_EQ(written(), (std::vector<uint8_t>{ 7, 0, 0, 0 }));
	EXPECT_EQ(spb->get_position(), 4);

	feed({ 1, 2, 3, 4 });
	spb->seek(1);
	spb->put_u8(9);
	EXPECT_EQ(written(), (std::vector<uint8_t>{ 1, 9, 3, 4 }));
	spb->put_32(5);
	EXPECT_EQ(written(), (std::vector<uint8_t>{ 1, 9, 5, 0, 0, 0 }));

	ErrorCapture errors;
	spb->seek(spb->get_size());
	spb->seek(spb->get_size() + 1);
	spb->seek(-1);
	EXPECT_EQ(spb->get_position(), 6);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"p_pos > data.size()\" is true.", "Condition \"p_pos < 0\" is true." }));

	spb->resize(10);
	spb->seek(8);
	spb->resize(4);
	EXPECT_EQ(spb->get_available_bytes(), -4);
	int got = -1;
	EXPECT_EQ(spb->get_partial_data(&b, 1, got), OK);
	EXPECT_EQ(got, 0);
	spb->put_u16(1);
	EXPECT_EQ(spb->get_size(), 10);
	EXPECT_EQ(written()[8], 1);
	EXPECT_EQ(written()[9], 0);
}

TEST_F(StreamPeerBufferTest, ArraysHandedInAndOutNeverChange) {
	PoolVector<uint8_t> in = pool_of({ 1, 2, 3, 4, 5, 6 });
	spb->set_data_array(in);
	spb->set_big_endian(true);
	spb->seek(5);
	Ref<StreamPeerBuffer> dup = spb->duplicate();
	EXPECT_EQ(dup->get_position(), 0);
	EXPECT_FALSE(dup->is_big_endian_enabled());

	PoolVector<uint8_t> out = spb->get_data_array();
	spb->put_u8(0xEE);
	dup->put_u8(0xDD);
	EXPECT_EQ(bytes_of(in), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6 }));
	EXPECT_EQ(bytes_of(out), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6 }));
	EXPECT_EQ(written(), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 0xEE }));
	EXPECT_EQ(bytes_of(dup->get_data_array()), (std::vector<uint8_t>{ 0xDD, 2, 3, 4, 5, 6 }));

	// Assigning the property moves the position back to the start.
	spb->set("data_array", pool_of({ 7 }));
	EXPECT_EQ(spb->get_position(), 0);
}

} // namespace
