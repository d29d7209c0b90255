// Packets framed over a byte stream, and the packet base's byte-array and
// Variant packets, over a scripted stream that hands its bytes out in
// pieces, and over a real TCP connection.

#include "core/io/marshalls.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"

#include "tests/core/test_os.h"
#include "tests/core/io/net_test_utils.h"
#include "tests/core/test_os.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A stream whose incoming bytes arrive in pieces of the sizes given (or
// random ones), and which records each outgoing write.
class PieceStream : public StreamPeer {
public:
	std::vector<uint8_t> incoming;
	size_t read_pos = 0;
	std::vector<int> pieces;
	size_t piece_index = 0;
	std::mt19937 rng{ 1234 };
	int max_random_piece = 0;
	std::vector<std::vector<uint8_t>> writes;

	Error put_data(const uint8_t *p_data, int p_bytes) override {
		writes.emplace_back(p_data, p_data + p_bytes);
		return OK;
	}
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return put_data(p_data, p_bytes);
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return ERR_UNAVAILABLE; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		int piece = int(incoming.size() - read_pos);
		if (piece_index < pieces.size()) {
			piece = pieces[piece_index++];
		} else if (max_random_piece) {
			piece = int(rng() % (max_random_piece + 1));
		}
		r_received = std::min({ piece, p_bytes, int(incoming.size() - read_pos) });
		if (r_received > 0) {
			memcpy(p_buffer, incoming.data() + read_pos, r_received);
		}
		read_pos += r_received;
		return OK;
	}
	int get_available_bytes() const override { return int(incoming.size() - read_pos); }
};

std::vector<uint8_t> frame(const std::vector<uint8_t> &p_payload) {
	std::vector<uint8_t> out(4);
	encode_uint32(uint32_t(p_payload.size()), out.data());
	out.insert(out.end(), p_payload.begin(), p_payload.end());
	return out;
}

class PacketPeerStreamTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { net_test_setup(); }

	Ref<PacketPeerStream> pps;
	Ref<PieceStream> stream;

	void SetUp() override {
		pps.instance();
		stream = Ref<PieceStream>(memnew(PieceStream));
		pps->set_stream_peer(stream);
	}

	std::vector<uint8_t> take() {
		const uint8_t *data = nullptr;
		int size = -1;
		EXPECT_EQ(pps->get_packet(&data, size), OK);
		return std::vector<uint8_t>(data, data + std::max(size, 0));
	}
};

TEST_F(PacketPeerStreamTest, OutgoingFramesAreOneWrite) {
	const uint8_t abc[3] = { 0x41, 0x42, 0x43 };
	EXPECT_EQ(pps->put_packet(abc, 3), OK);
	ASSERT_EQ(stream->writes.size(), 1u);
	EXPECT_EQ(stream->writes[0], (std::vector<uint8_t>{ 3, 0, 0, 0, 0x41, 0x42, 0x43 }));
	EXPECT_EQ(pps->put_packet(abc, 0), OK);
	EXPECT_EQ(stream->writes.size(), 1u);

	std::vector<uint8_t> big(65533, 1);
	ErrorCapture errors;
	EXPECT_EQ(pps->get_max_packet_size(), 65536);
	EXPECT_EQ(pps->put_packet(big.data(), 65532), OK);
	EXPECT_EQ(pps->put_packet(big.data(), 65533), ERR_INVALID_PARAMETER);
	EXPECT_EQ(pps->put_packet(big.data(), -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(stream->writes.size(), 2u);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"p_buffer_size + 4 > output_buffer.size()\" is true. Returned: ERR_INVALID_PARAMETER",
	                               "Condition \"p_buffer_size < 0\" is true. Returned: ERR_INVALID_PARAMETER",
	                           }));

	pps->set_output_buffer_max_size(-4);
	errors.clear();
	EXPECT_EQ(pps->put_packet(abc, 1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(pps->get_output_buffer_max_size(), -4);
}

TEST_F(PacketPeerStreamTest, RandomlySplitStreamsGiveWholePacketsInOrder) {
	std::mt19937 rng(99);
	std::vector<std::vector<uint8_t>> sent;
	for (int i = 0; i < 300; i++) {
		std::vector<uint8_t> payload(rng() % 3000);
		for (uint8_t &b : payload) {
			b = uint8_t(rng());
		}
		sent.push_back(payload);
		std::vector<uint8_t> f = frame(payload);
		stream->incoming.insert(stream->incoming.end(), f.begin(), f.end());
	}
	stream->max_random_piece = 700;
	std::vector<std::vector<uint8_t>> got;
	for (int guard = 0; guard < 100000 && got.size() < sent.size(); guard++) {
		int count = pps->get_available_packet_count();
		for (int i = 0; i < count; i++) {
			got.push_back(take());
		}
	}
	EXPECT_TRUE(got == sent);
}

TEST_F(PacketPeerStreamTest, APacketCompletesOnlyWithItsLastByte) {
	stream->incoming = frame({ 9, 8, 7, 6, 5 });
	std::vector<uint8_t> second = frame({ 1 });
	stream->incoming.insert(stream->incoming.end(), second.begin(), second.end());
	stream->pieces = { 2, 3, 3 };
	EXPECT_EQ(pps->get_available_packet_count(), 0);
	EXPECT_EQ(pps->get_available_packet_count(), 0);
	ErrorCapture errors;
	const uint8_t *data;
	int size;
	EXPECT_EQ(pps->get_packet(&data, size), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"remaining < (int)len\" is true. Returned: ERR_UNAVAILABLE" }));
	// The rest arrives at once: both frames.
	EXPECT_EQ(pps->get_available_packet_count(), 2);
	EXPECT_EQ(take(), (std::vector<uint8_t>{ 9, 8, 7, 6, 5 }));
	EXPECT_EQ(take(), (std::vector<uint8_t>{ 1 }));

	errors.clear();
	EXPECT_EQ(pps->get_packet(&data, size), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"remaining < 4\" is true. Returned: ERR_UNAVAILABLE" }));

	// A zero-length frame is an empty packet.
	stream->incoming = frame({});
	stream->read_pos = 0;
	EXPECT_EQ(pps->get_available_packet_count(), 1);
	EXPECT_EQ(take().size(), 0u);
}

TEST_F(PacketPeerStreamTest, LargestFrameAndOversizedFrames) {
	// 65,531 payload bytes fit the default ring; one more never could. The
	// oversized frame is dropped as it arrives and the next one gets through.
	std::vector<uint8_t> fits(65531, 0x11);
	std::vector<uint8_t> too_big(65532, 0x22);
	std::vector<uint8_t> f1 = frame(fits), f2 = frame(too_big), f3 = frame({ 0x33 });
	stream->incoming = f1;
	stream->incoming.insert(stream->incoming.end(), f2.begin(), f2.end());
	stream->incoming.insert(stream->incoming.end(), f3.begin(), f3.end());

	ErrorCapture errors;
	std::vector<std::vector<uint8_t>> got;
	for (int guard = 0; guard < 100 && got.size() < 2; guard++) {
		if (pps->get_available_packet_count() > 0) {
			got.push_back(take());
		}
	}
	ASSERT_EQ(got.size(), 2u);
	EXPECT_TRUE(got[0] == fits);
	EXPECT_EQ(got[1], (std::vector<uint8_t>{ 0x33 }));
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Dropped a packet of 65532 bytes: the input buffer takes at most 65531." }));
	EXPECT_EQ(stream->read_pos, stream->incoming.size());

	// A header claiming 4 GiB is skipped the same way, byte for byte.
	stream->incoming = { 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3 };
	stream->read_pos = 0;
	errors.clear();
	EXPECT_EQ(pps->get_available_packet_count(), 0);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(PacketPeerStreamTest, BufferSizesAndStreamChanges) {
	EXPECT_EQ(pps->get_input_buffer_max_size(), 65531);
	EXPECT_EQ(pps->get_output_buffer_max_size(), 65532);
	pps->set_output_buffer_max_size(8388604);
	EXPECT_EQ(pps->get_output_buffer_max_size(), 8388604);

	stream->incoming = { 5, 0, 0 };
	EXPECT_EQ(pps->get_available_packet_count(), 0);
	ErrorCapture errors;
	pps->set_input_buffer_max_size(100);
	EXPECT_EQ(errors.last().error, "Condition \"ring_buffer.data_left()\" is true.");
	EXPECT_EQ(errors.last().message, "Buffer in use, resizing would cause loss of data.");

	// The same stream keeps the buffered bytes, another drops them.
	pps->set_stream_peer(stream);
	stream->incoming.insert(stream->incoming.end(), { 0, 1, 2, 3, 4, 5 });
	EXPECT_EQ(pps->get_available_packet_count(), 1);
	Ref<PieceStream> other = Ref<PieceStream>(memnew(PieceStream));
	pps->set_stream_peer(other);
	EXPECT_EQ(pps->get_available_packet_count(), 0);

	errors.clear();
	pps->set_input_buffer_max_size(100);
	EXPECT_EQ(errors.count(), 0u);
	// A 128-byte ring: 123 payload bytes at most.
	EXPECT_EQ(pps->get_input_buffer_max_size(), 123);
	pps->set_input_buffer_max_size(-1);
	pps->set_input_buffer_max_size(1 << 30);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"p_max_size < 0\" is true.", "Condition \"p_max_size > MAX_BUFFER_SIZE - 4\" is true." }));
	EXPECT_EQ(pps->get_input_buffer_max_size(), 123);

	errors.clear();
	pps->set_stream_peer(Ref<StreamPeer>());
	EXPECT_EQ(pps->get_available_packet_count(), 0);
	EXPECT_EQ(pps->put_packet((const uint8_t *)"x", 1), ERR_UNCONFIGURED);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"peer.is_null()\" is true. Returned: ERR_UNCONFIGURED",
	                               "Condition \"peer.is_null()\" is true. Returned: ERR_UNCONFIGURED",
	                           }));
}

TEST_F(PacketPeerStreamTest, VariantPacketsAndTheEncodeBuffer) {
	ErrorCapture errors;
	EXPECT_EQ(pps->get_encode_buffer_max_size(), 8388608);
	const std::vector<std::pair<int, int>> sizes = { { 1024, 1024 }, { 1025, 2048 }, { 3000000, 4194304 }, { 268435456, 268435456 }, { 268435457, 268435456 }, { 1023, 268435456 } };
	for (const auto &s : sizes) {
		pps->set_encode_buffer_max_size(s.first);
		EXPECT_EQ(pps->get_encode_buffer_max_size(), s.second) << s.first;
	}
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"p_max_size > 256 * 1024 * 1024\" is true.", "Condition \"p_max_size < 1024\" is true." }));

	// An encoding of exactly the maximum is sent; 4 bytes more is refused.
	pps->set_encode_buffer_max_size(1024);
	PoolVector<uint8_t> exact;
	exact.resize(1024 - 8);
	EXPECT_EQ(pps->put_var(exact), OK);
	PoolVector<uint8_t> over;
	over.resize(1024 - 4);
	errors.clear();
	EXPECT_EQ(pps->put_var(over), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(errors.last().message, "Failed to encode variant, encode size is bigger then encode_buffer_max_size. Consider raising it via 'set_encode_buffer_max_size'.");
	ASSERT_EQ(stream->writes.size(), 1u);
	EXPECT_EQ(stream->writes[0].size(), 1028u);

	// The packet written is the bare encoding: it decodes back.
	stream->incoming = stream->writes[0];
	Variant v;
	EXPECT_EQ(pps->get_var(v), OK);
	EXPECT_EQ(PoolVector<uint8_t>(v).size(), 1016);

	// Objects in full form need permission.
	Ref<StreamPeerBuffer> obj;
	obj.instance();
	stream->writes.clear();
	pps->set_allow_object_decoding(true);
	EXPECT_EQ(pps->put_var(Variant(obj.ptr()), false), OK);
	pps->set_allow_object_decoding(false);
	stream->incoming = stream->writes[0];
	stream->read_pos = 0;
	errors.clear();
	EXPECT_EQ(pps->get_var(v, false), ERR_UNAUTHORIZED);

	// Script faces: the packet error follows the script get_packet only.
	errors.clear();
	EXPECT_EQ(PoolVector<uint8_t>(net_call(pps.ptr(), "get_packet")).size(), 0);
	EXPECT_EQ(int(net_call(pps.ptr(), "get_packet_error")), int(ERR_UNAVAILABLE));
	EXPECT_EQ(net_call(pps.ptr(), "get_var").get_type(), Variant::NIL);
	EXPECT_EQ(errors.last().error, "Condition \"err != OK\" is true. Returned: Variant()");
	stream->writes.clear();
	EXPECT_EQ(int(net_call(pps.ptr(), "put_packet", { PoolVector<uint8_t>() })), int(OK));
	EXPECT_EQ(stream->writes.size(), 0u);
	EXPECT_EQ(int(net_call(pps.ptr(), "put_packet", { pool_of({ 7 }) })), int(OK));
	stream->incoming = stream->writes[0];
	stream->read_pos = 0;
	EXPECT_EQ(bytes_of(net_call(pps.ptr(), "get_packet")), (std::vector<uint8_t>{ 7 }));
	EXPECT_EQ(int(net_call(pps.ptr(), "get_packet_error")), int(OK));
}

TEST_F(PacketPeerStreamTest, OverTCP) {
	TestOS os;
	Ref<TCP_Server> server;
	server.instance();
	uint16_t port = free_port(true);
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	Ref<StreamPeerTCP> client;
	client.instance();
	ASSERT_EQ(client->connect_to_host(IP_Address("127.0.0.1"), port), OK);
	ASSERT_TRUE(wait_until([&]() { return server->is_connection_available(); }));
	Ref<StreamPeerTCP> accepted = server->take_connection();
	ASSERT_TRUE(wait_until([&]() { return client->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));

	Ref<PacketPeerStream> a, b;
	a.instance();
	b.instance();
	a->set_stream_peer(client);
	b->set_stream_peer(accepted);
	Array msg;
	msg.push_back("hello");
	msg.push_back(42);
	for (int i = 0; i < 100; i++) {
		ASSERT_EQ(a->put_var(msg), OK);
	}
	int got = 0;
	ASSERT_TRUE(wait_until([&]() {
		while (b->get_available_packet_count() > 0) {
			Variant v;
			EXPECT_EQ(b->get_var(v), OK);
			EXPECT_EQ(v, Variant(msg));
			got++;
		}
		return got == 100;
	}));
}

} // namespace

// The buffer power and the connect deadline come from the project: read when
// a stream is made and at each connect, the registered defaults without a
// store.
TEST(PacketPeerStreamSettings, BufferPowerAndConnectTimeoutFromTheProject) {
	net_test_setup();
	ASSERT_EQ(ProjectSettings::get_singleton(), nullptr);
	EXPECT_EQ(StreamPeerTCP::get_timeout_msec(), 30000u);

	ProjectSettings *settings = memnew(ProjectSettings);
	register_core_settings();
	EXPECT_EQ(StreamPeerTCP::get_timeout_msec(), 30000u);
	{
		Ref<PacketPeerStream> defaults;
		defaults.instance();
		EXPECT_EQ(defaults->get_output_buffer_max_size(), 65532);
	}

	settings->set_setting("network/limits/tcp/connect_timeout_seconds", 2);
	settings->set_setting("network/limits/packet_peer_stream/max_buffer_po2", 10);
	EXPECT_EQ(StreamPeerTCP::get_timeout_msec(), 2000u);
	Ref<PacketPeerStream> small;
	small.instance();
	EXPECT_EQ(small->get_output_buffer_max_size(), 1020);
	EXPECT_EQ(small->get_input_buffer_max_size(), 1019);

	// A negative power would shift by a negative count: one byte instead.
	settings->set_setting("network/limits/packet_peer_stream/max_buffer_po2", -3);
	{
		ErrorCapture errors;
		Ref<PacketPeerStream> tiny;
		tiny.instance();
		EXPECT_EQ(errors.last().error, "Packet stream buffers cannot be smaller than one byte.");
	}
	memdelete(settings);
	EXPECT_EQ(StreamPeerTCP::get_timeout_msec(), 30000u);
}
