// The script-driven multiplayer peer: its connection states and their
// signals, the packet queue and the packets it hands to the script.

#include "tests/core/io/multiplayer_test_utils.h"

#include <gtest/gtest.h>

namespace {

class CustomPeerTest : public ::testing::Test {
protected:
	Ref<NetworkedMultiplayerCustom> peer;
	SignalLog *log = nullptr;

	void SetUp() override {
		multiplayer_test_setup();
		register_signal_log();
		peer.instance();
		log = memnew(SignalLog);
		log->watch(peer.ptr(), { "connection_succeeded", "connection_failed", "server_disconnected", "packet_generated" });
	}
	void TearDown() override {
		peer.unref();
		memdelete(log);
	}
};

TEST_F(CustomPeerTest, StartsDisconnectedWithTheDefaults) {
	EXPECT_EQ(peer->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	EXPECT_EQ(peer->get_unique_id(), 0);
	EXPECT_FALSE(peer->is_server());
	EXPECT_EQ(peer->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	EXPECT_EQ(peer->get_max_packet_size(), 16777216);
	EXPECT_EQ(peer->get_available_packet_count(), 0);
	EXPECT_FALSE(peer->is_refusing_new_connections());
	EXPECT_TRUE(ClassDB::can_instance("NetworkedMultiplayerCustom"));
	EXPECT_FALSE(ClassDB::can_instance("NetworkedMultiplayerPeer"));
	EXPECT_EQ(ClassDB::get_integer_constant("NetworkedMultiplayerPeer", "TARGET_PEER_SERVER"), 1);
	EXPECT_EQ(ClassDB::get_integer_constant("NetworkedMultiplayerPeer", "CONNECTION_CONNECTED"), 2);
	EXPECT_EQ(ClassDB::get_integer_constant("NetworkedMultiplayerPeer", "TRANSFER_MODE_UNRELIABLE_ORDERED"), 1);
}

TEST_F(CustomPeerTest, InitializeOnlyWhileConnecting) {
	{
		ErrorCapture errors;
		peer->initialize(5);
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"connection_status != ConnectionStatus::CONNECTION_CONNECTING\" is true.", "Can only initialize if connection status is CONNECTION_CONNECTING." } }));
	}
	EXPECT_EQ(peer->get_unique_id(), 0);

	peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	{
		ErrorCapture errors;
		peer->initialize(-1);
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"p_self_id < 0 || p_self_id > ~(1 << 31)\" is true.", "Cannot initialize with invalid unique network id." } }));
	}
	EXPECT_EQ(peer->get_unique_id(), 0);

	peer->initialize(5);
	EXPECT_EQ(peer->get_unique_id(), 5);
	EXPECT_EQ(peer->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	EXPECT_TRUE(log->entries.empty());

	peer->initialize(0);
	EXPECT_EQ(peer->get_unique_id(), 0);
}

TEST_F(CustomPeerTest, ServerConnectsAtOnceAndLeavesSilently) {
	peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	peer->initialize(1);
	EXPECT_EQ(peer->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	EXPECT_TRUE(peer->is_server());
	peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	EXPECT_EQ(log->entries, (std::vector<std::string>{ "connection_succeeded()" }));
}

// Each row: the statuses set in turn (after connecting as client 5) and the
// signals and error conditions they give.
TEST_F(CustomPeerTest, ClientStatusChanges) {
	struct Case {
		std::vector<NetworkedMultiplayerPeer::ConnectionStatus> steps;
		std::vector<std::string> signals;
		std::vector<std::string> errors;
	};
	const auto DISC = NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED;
	const auto CONN = NetworkedMultiplayerPeer::CONNECTION_CONNECTING;
	const auto UP = NetworkedMultiplayerPeer::CONNECTION_CONNECTED;
	const std::string to_connecting = "Condition \"p_connection_status == ConnectionStatus::CONNECTION_CONNECTING && connection_status != ConnectionStatus::CONNECTION_DISCONNECTED\" is true.";
	const std::string to_connected = "Condition \"p_connection_status == ConnectionStatus::CONNECTION_CONNECTED && connection_status != ConnectionStatus::CONNECTION_CONNECTING\" is true.";
	const Case cases[] = {
		{ { CONN }, {}, {} }, // The same status again: nothing.
		{ { UP }, { "connection_succeeded()" }, {} },
		{ { UP, UP }, { "connection_succeeded()" }, {} },
		{ { DISC, UP }, { "connection_failed()" }, { to_connected } },
		{ { UP, DISC }, { "connection_succeeded()", "server_disconnected()" }, {} },
		{ { UP, CONN }, { "connection_succeeded()" }, { to_connecting } },
	};
	for (const Case &c : cases) {
		Ref<NetworkedMultiplayerCustom> client;
		client.instance();
		SignalLog *clog = memnew(SignalLog);
		clog->watch(client.ptr(), { "connection_succeeded", "connection_failed", "server_disconnected" });
		client->set_connection_status(CONN);
		client->initialize(5);
		ErrorCapture errors;
		for (auto step : c.steps) {
			client->set_connection_status(step);
		}
		EXPECT_EQ(clog->entries, c.signals) << c.steps.size();
		EXPECT_EQ(errors.errors(), c.errors);
		memdelete(clog);
	}
}

TEST_F(CustomPeerTest, PacketsQueueInOrderWithTheirSenders) {
	peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	peer->initialize(1);

	PoolVector<uint8_t> first = pool<uint8_t>({ 1, 2 });
	peer->deliver_packet(first, 3);
	// The queue shares the array: the caller's later change does not reach it.
	first.set(0, 9);
	peer->deliver_packet(pool<uint8_t>({ 7 }), 4);
	EXPECT_EQ(peer->get_available_packet_count(), 2);

	const uint8_t *data = nullptr;
	int size = 0;
	EXPECT_EQ(peer->get_packet_peer(), 3);
	ASSERT_EQ(peer->get_packet(&data, size), OK);
	EXPECT_EQ(std::vector<uint8_t>(data, data + size), (std::vector<uint8_t>{ 1, 2 }));
	EXPECT_EQ(peer->get_packet_peer(), 4);
	ASSERT_EQ(peer->get_packet(&data, size), OK);
	EXPECT_EQ(std::vector<uint8_t>(data, data + size), (std::vector<uint8_t>{ 7 }));
	EXPECT_EQ(peer->get_available_packet_count(), 0);

	ErrorCapture errors;
	EXPECT_EQ(peer->get_packet(&data, size), ERR_UNAVAILABLE);
	EXPECT_EQ(peer->get_packet_peer(), 1);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"incoming_packets.size() == 0\" is true. Returned: Error::ERR_UNAVAILABLE", "" },
	                             { "Condition \"incoming_packets.size() == 0\" is true. Returned: 1", "" },
	                         }));
}

TEST_F(CustomPeerTest, PacketsDeliveredWhileConnectingHaveNoSender) {
	peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	peer->deliver_packet(pool<uint8_t>({ 5 }), 2);
	ErrorCapture errors;
	EXPECT_EQ(peer->get_packet_peer(), 1);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"connection_status != ConnectionStatus::CONNECTION_CONNECTED\" is true. Returned: 1" }));
	const uint8_t *data = nullptr;
	int size = 0;
	EXPECT_EQ(peer->get_packet(&data, size), OK);
	EXPECT_EQ(size, 1);
}

TEST_F(CustomPeerTest, PutPacketHandsTheBytesToTheScript) {
	peer->set_target_peer(7);
	peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	const uint8_t bytes[] = { 0xAA, 0x01, 0xFF };
	// Any status, any size.
	EXPECT_EQ(peer->put_packet(bytes, 3), OK);
	peer->set_max_packet_size(1);
	EXPECT_EQ(peer->put_packet(bytes, 0), OK);
	EXPECT_EQ(peer->put_packet(bytes, -4), OK);
	EXPECT_EQ(log->entries, (std::vector<std::string>{ "packet_generated(7, [aa 01 ff], 0)", "packet_generated(7, [], 0)", "packet_generated(7, [], 0)" }));
	EXPECT_EQ(peer->get_max_packet_size(), 1);
}

TEST_F(CustomPeerTest, ScriptInterface) {
	Object *obj = ClassDB::instance("NetworkedMultiplayerCustom");
	ASSERT_NE(obj, nullptr);
	Ref<NetworkedMultiplayerCustom> script_peer = Object::cast_to<NetworkedMultiplayerCustom>(obj);
	Variant::CallError ce;
	const Variant connecting = int(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	const Variant *args[] = { &connecting };
	script_peer->call("set_connection_status", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	const Variant id = 1;
	args[0] = &id;
	script_peer->call("initialize", args, 1, ce);
	EXPECT_EQ(int(script_peer->get("transfer_mode")), 2);
	EXPECT_EQ(int(script_peer->call("get_connection_status")), 2);
	EXPECT_EQ(int(script_peer->call("get_unique_id")), 1);
	script_peer->set("refuse_new_connections", true);
	EXPECT_TRUE(script_peer->is_refusing_new_connections());
	EXPECT_FALSE(ClassDB::has_method("NetworkedMultiplayerPeer", "is_server"));
}

} // namespace
