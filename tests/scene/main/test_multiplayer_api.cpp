// The multiplayer layer between several machines: the wire bytes of calls,
// sets, path announcements and confirmations, the rpc modes on both sides,
// hostile packets, raw packets, peers and their signals, and the profiler.

#include "tests/scene/main/multiplayer_test_fixture.h"

#include "core/os/os.h"

#include "tests/core/test_os.h"
#include <algorithm>

namespace {

typedef std::vector<uint8_t> Bytes;
typedef std::vector<std::string> Lines;

Bytes cat(std::initializer_list<Bytes> p_parts) {
	Bytes out;
	for (const Bytes &part : p_parts) {
		out.insert(out.end(), part.begin(), part.end());
	}
	return out;
}

const Bytes PATH = bytes_of_text("Main/Player");

class MultiplayerWireTest : public MultiplayerFixture {};

TEST_F(MultiplayerWireTest, FirstCallAnnouncesThePathAndLaterCallsUseItsId) {
	Side &a = add_side(1);
	add_side(2);
	connect_all();

	a.player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	sides[2]->player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);

	a.player->rpc_id(2, "hi");
	std::vector<SentPacket> sent = network->take();
	ASSERT_EQ(sent.size(), 2u);
	// The announcement, reliable, then the call with the full path.
	EXPECT_EQ(sent[0].target, 2);
	EXPECT_EQ(sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	EXPECT_EQ(sent[0].bytes, cat({ { 2, 1, 0, 0, 0 }, PATH, { 0 } }));
	EXPECT_EQ(sent[0].bytes.size(), 17u);
	EXPECT_EQ(sent[1].target, 2);
	EXPECT_EQ(sent[1].bytes, cat({ { 0, 9, 0, 0, 0x80, 'h', 'i', 0, 0 }, PATH, { 0 } }));
	EXPECT_EQ(sent[1].bytes.size(), 21u);

	// B runs it on behalf of A and confirms the path.
	sides[2]->api->poll();
	EXPECT_EQ(log, Lines{ "2:Player.hi()@1" });
	sent = network->take();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].from, 2);
	EXPECT_EQ(sent[0].target, 1);
	EXPECT_EQ(sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	EXPECT_EQ(sent[0].bytes, cat({ { 3 }, PATH, { 0 } }));
	EXPECT_EQ(sent[0].bytes.size(), 13u);

	a.api->poll();
	a.player->rpc_unreliable_id(2, "hi");
	sent = network->take();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	EXPECT_EQ(sent[0].bytes, (Bytes{ 0, 1, 0, 0, 0, 0x68, 0x69, 0, 0 }));
	sides[2]->api->poll();
	EXPECT_EQ(log, (Lines{ "2:Player.hi()@1", "2:Player.hi()@1" }));
	// Outside a received packet the sender is 0 again.
	EXPECT_EQ(sides[2]->api->get_rpc_sender_id(), 0);
}

TEST_F(MultiplayerWireTest, ArgumentsAndSetsTravelInTheValueEncoding) {
	Side &a = add_side(1);
	Side &b = add_side(2);
	connect_all();
	b.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	b.player->rset_config("value", MultiplayerAPI::RPC_MODE_REMOTE);

	a.player->rpc("m", 7, "x", Variant());
	std::vector<SentPacket> sent = network->take();
	ASSERT_EQ(sent.size(), 2u);
	// The list stops at the first nil: two arguments.
	Bytes expected = { 0, 0, 0, 0, 0, 'm', 0, 2 };
	for (const Variant &v : { Variant(7), Variant("x") }) {
		int len = 0;
		ASSERT_EQ(encode_variant(v, nullptr, len), OK);
		Bytes enc(len);
		encode_variant(v, enc.data(), len);
		expected.insert(expected.end(), enc.begin(), enc.end());
	}
	const uint32_t ofs = uint32_t(expected.size());
	expected[1] = ofs & 0xFF;
	expected[4] = 0x80;
	expected = cat({ expected, PATH, { 0 } });
	EXPECT_EQ(sent[1].bytes, expected);

	settle();
	a.player->rset("value", 42);
	settle();
	EXPECT_EQ(log, (Lines{ "2:Player.m(7, x)@1", "2:Player.set_value(42)@1" }));
	EXPECT_EQ(b.player->value, 42);
	EXPECT_EQ(a.player->value, 0);
}

TEST_F(MultiplayerWireTest, EachPeerGetsTheFormItCanRead) {
	Side &a = add_side(1);
	add_side(2);
	add_side(3);
	add_side(4);
	for (int id : { 2, 3, 4 }) {
		a.peer->emit_signal("peer_connected", id);
		sides[id]->peer->emit_signal("peer_connected", 1);
		sides[id]->player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	}
	// 2 confirms, 3 is announced but never answers, 4 never had the path.
	a.player->rpc_id(2, "hi");
	sides[2]->api->poll();
	a.api->poll();
	a.player->rpc_id(3, "hi");
	network->take();
	// Drop what 3 received, unread, so that it never confirms.
	while (sides[3]->peer->get_available_packet_count()) {
		const uint8_t *data;
		int size;
		sides[3]->peer->get_packet(&data, size);
	}

	a.player->rpc("hi");
	std::vector<SentPacket> sent = network->take();
	ASSERT_EQ(sent.size(), 4u);
	EXPECT_EQ(sent[0].target, 4);
	EXPECT_EQ(sent[0].bytes, cat({ { 2, 1, 0, 0, 0 }, PATH, { 0 } }));
	EXPECT_EQ(sent[1].target, 2);
	EXPECT_EQ(sent[1].bytes, (Bytes{ 0, 1, 0, 0, 0, 'h', 'i', 0, 0 }));
	EXPECT_EQ(sent[2].target, 3);
	EXPECT_EQ(sent[2].bytes, cat({ { 0, 9, 0, 0, 0x80, 'h', 'i', 0, 0 }, PATH, { 0 } }));
	EXPECT_EQ(sent[3].target, 4);
	EXPECT_EQ(sent[3].bytes, sent[2].bytes);

	// 4 confirms now; 3 is never announced the path again and keeps getting
	// it in full.
	settle();
	network->take();
	a.player->rpc("hi");
	sent = network->take();
	ASSERT_EQ(sent.size(), 3u);
	EXPECT_EQ(sent[0].target, 2);
	EXPECT_EQ(sent[1].target, 3);
	EXPECT_EQ(sent[1].bytes[4], 0x80);
	EXPECT_EQ(sent[2].target, 4);
	EXPECT_EQ(sent[2].bytes, (Bytes{ 0, 1, 0, 0, 0, 'h', 'i', 0, 0 }));

	// Once every target has confirmed, one packet reaches them all.
	a.player->rpc_id(-3, "hi");
	sent = network->take();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].target, -3);
	EXPECT_EQ(sent[0].bytes, (Bytes{ 0, 1, 0, 0, 0, 'h', 'i', 0, 0 }));
}

TEST_F(MultiplayerWireTest, AReconnectedPeerIsAnnouncedAgainAndClearRestartsIds) {
	Side &a = add_side(1);
	add_side(2);
	connect_all();
	sides[2]->player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	a.player->rpc_id(2, "hi");
	settle();
	network->take();

	a.peer->emit_signal("peer_disconnected", 2);
	a.peer->emit_signal("peer_connected", 2);
	a.player->rpc_id(2, "hi");
	std::vector<SentPacket> sent = network->take();
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(sent[0].bytes[0], 2);

	// A new path after clear takes id 1 again.
	a.api->clear();
	a.peer->emit_signal("peer_connected", 2);
	a.main->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	a.main->rpc_id(2, "hi");
	sent = network->take();
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(sent[0].bytes, cat({ { 2, 1, 0, 0, 0 }, bytes_of_text("Main"), { 0 } }));
}

TEST_F(MultiplayerWireTest, AnnouncementsReplaceEarlierPaths) {
	Side &b = add_side(2);
	add_side(1);
	connect_all();
	b.player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	b.main->set("script", Variant()); // Main has no method hi.

	// Id 5 first names Main, then Main/Player.
	b.peer->deliver_packet(pool(cat({ { 2, 5, 0, 0, 0 }, bytes_of_text("Main"), { 0 } })), 1);
	b.peer->deliver_packet(pool(cat({ { 2, 5, 0, 0, 0 }, PATH, { 0 } })), 1);
	b.peer->deliver_packet(pool(Bytes{ 0, 5, 0, 0, 0, 'h', 'i', 0, 0 }), 1);
	b.api->poll();
	EXPECT_EQ(log, Lines{ "2:Player.hi()@1" });
	// Each announcement was confirmed with its path.
	std::vector<SentPacket> sent = network->take();
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(sent[0].bytes, cat({ { 3 }, bytes_of_text("Main"), { 0 } }));
	EXPECT_EQ(sent[1].bytes, cat({ { 3 }, PATH, { 0 } }));
}

// Hostile and malformed packets from peer 1 to side 2: each gives exactly
// these error lines (condition, message) and runs nothing.
TEST_F(MultiplayerWireTest, MalformedPacketsAreReportedAndDropped) {
	Side &b = add_side(2);
	add_side(1);
	connect_all();
	b.player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	b.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	b.player->rset_config("value", MultiplayerAPI::RPC_MODE_REMOTE);
	const std::pair<std::string, std::string> too_small = { "", "Invalid packet received. Size too small." };
	struct Case {
		const char *what;
		Bytes packet;
		ErrorLines lines;
	};
	const Case cases[] = {
		{ "unknown command", { 7 }, {} },
		{ "empty", {}, { { "Condition \"p_packet_len < 1\" is true.", too_small.second } } },
		{ "short call", { 0, 1, 0, 0, 0 }, { { "Condition \"p_packet_len < 6\" is true.", too_small.second } } },
		{ "short announcement", { 2, 1, 0, 0 }, { { "Condition \"p_packet_len < 5\" is true.", too_small.second } } },
		{ "short confirmation", { 3 }, { { "Condition \"p_packet_len < 2\" is true.", too_small.second } } },
		{ "short raw", { 4 }, { { "Condition \"p_packet_len < 2\" is true.", too_small.second } } },
		{ "path offset past the end", { 0, 0xFF, 0, 0, 0x80, 'h', 'i', 0, 0 },
		    { { "Condition \"ofs >= p_packet_len\" is true. Returned: nullptr", "Invalid packet received. Size smaller than declared." },
		        { "Condition \"node == nullptr\" is true.", "Invalid packet received. Requested node was not found." } } },
		{ "huge path offset", { 0, 0xFF, 0xFF, 0xFF, 0xFF, 'h', 'i', 0, 0 },
		    { { "Condition \"ofs >= p_packet_len\" is true. Returned: nullptr", "Invalid packet received. Size smaller than declared." },
		        { "Condition \"node == nullptr\" is true.", "Invalid packet received. Requested node was not found." } } },
		{ "unknown path id", { 0, 9, 0, 0, 0, 'h', 'i', 0, 0 },
		    { { "Condition \"!F\" is true. Returned: nullptr", "Invalid packet received. Unabled to find requested cached node." },
		        { "Condition \"node == nullptr\" is true.", "Invalid packet received. Requested node was not found." } } },
		{ "unknown path", cat({ { 0, 9, 0, 0, 0x80, 'h', 'i', 0, 0 }, bytes_of_text("Nope"), { 0 } }),
		    { { "Method failed. Returning: nullptr", "(Node not found: \"Nope\" (relative to \"/Root\").)" },
		        { "Failed to get path from RPC: Nope.", "" },
		        { "Condition \"node == nullptr\" is true.", "Invalid packet received. Requested node was not found." } } },
		{ "name without terminator", cat({ { 0, 16, 0, 0, 0x80 }, { 'h', 'i', 'h', 'i', 'h', 'i', 'h', 'i', 'h', 'i', 'h' }, PATH }),
		    { { "Condition \"len_end >= p_packet_len\" is true.", too_small.second } } },
		{ "huge argument count", cat({ { 0, 9, 0, 0, 0x80, 'm', 0, 255, 2 }, PATH, { 0 } }),
		    { { "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		        { "Condition \"err != OK\" is true.", "Invalid packet received. Unable to decode RPC argument." } } },
		{ "undecodable argument", cat({ { 0, 12, 0, 0, 0x80, 'm', 0, 1, 0xEE, 0, 0, 0 }, PATH, { 0 } }),
		    { { "Condition \"(type & 0xFF) >= Variant::VARIANT_MAX\" is true. Returned: ERR_INVALID_DATA", "" },
		        { "Condition \"err != OK\" is true.", "Invalid packet received. Unable to decode RPC argument." } } },
		{ "set without value", { 1, 0, 0, 0, 0 }, { { "Condition \"p_packet_len < 6\" is true.", too_small.second } } },
		{ "undecodable set", cat({ { 1, 13, 0, 0, 0x80, 'v', 'a', 'l', 'u', 'e', 0, 0xEE, 0xEE }, PATH, { 0 } }),
		    { { "Condition \"(type & 0xFF) >= Variant::VARIANT_MAX\" is true. Returned: ERR_INVALID_DATA", "" },
		        { "Condition \"err != OK\" is true.", "Invalid packet received. Unable to decode RSET value." } } },
		{ "confirmation of an unknown path", cat({ { 3 }, PATH, { 0 } }),
		    { { "Condition \"!psc\" is true.", "Invalid packet received. Tries to confirm a path which was not found in cache." } } },
		{ "announcement with bit 31", cat({ { 2, 0, 0, 0, 0x80 }, PATH, { 0 } }),
		    { { "Condition \"id & 0x80000000\" is true.", "Invalid packet received. Path id out of range." } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		b.peer->deliver_packet(pool(c.packet), 1);
		ErrorCapture errors;
		b.api->poll();
		EXPECT_EQ(lines(errors), c.lines);
		EXPECT_TRUE(log.empty());
		EXPECT_EQ(b.player->value, 0);
		// Nothing is answered but announcements.
		EXPECT_TRUE(network->take().empty());
	}
}

TEST_F(MultiplayerWireTest, CallsCutShortAreDropped) {
	Side &b = add_side(2);
	add_side(1);
	connect_all();
	b.player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	// Id 1 confirmed, and a packet that ends with the name's zero byte.
	b.peer->deliver_packet(pool(cat({ { 2, 1, 0, 0, 0 }, PATH, { 0 } })), 1);
	b.peer->deliver_packet(pool(Bytes{ 0, 1, 0, 0, 0, 'h', 'i', 0 }), 1);
	// Two arguments announced, the second missing; then one cut short.
	b.peer->deliver_packet(pool(Bytes{ 0, 1, 0, 0, 0, 'h', 'i', 0, 2, 0, 0, 0, 0 }), 1);
	b.peer->deliver_packet(pool(Bytes{ 0, 1, 0, 0, 0, 'h', 'i', 0, 1, 2, 0, 0, 0, 5 }), 1);
	ErrorCapture errors;
	b.api->poll();
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"p_offset >= p_packet_len\" is true.", "Invalid packet received. Size too small." },
	                             { "Condition \"p_offset >= p_packet_len\" is true.", "Invalid packet received. Size too small." },
	                             { "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
	                             { "Condition \"err != OK\" is true.", "Invalid packet received. Unable to decode RPC argument." },
	                         }));
	EXPECT_TRUE(log.empty());
}

TEST_F(MultiplayerWireTest, PacketsFromAnUnknownSenderOrWithoutRootAreRefused) {
	Side &b = add_side(2);
	b.player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	b.peer->deliver_packet(pool(Bytes{ 0, 1, 0, 0, 0, 'h', 'i', 0, 0 }), 9);
	{
		ErrorCapture errors;
		b.api->poll();
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!E\" is true. Returned: nullptr", "Invalid packet received. Requests invalid peer cache." },
		                             { "Condition \"node == nullptr\" is true.", "Invalid packet received. Requested node was not found." } }));
	}
	b.api->set_root_node(nullptr);
	b.peer->deliver_packet(pool(Bytes{ 4, 1 }), 9);
	{
		ErrorCapture errors;
		b.api->poll();
		EXPECT_EQ(errors.errors(), Lines{ "Condition \"root_node == nullptr\" is true." });
		EXPECT_EQ(errors.last().message, "Multiplayer root node was not initialized. If you are using custom multiplayer, remember to set the root node via MultiplayerAPI.set_root_node before using it.");
	}
	EXPECT_TRUE(b.signals->entries.empty());
}

// --- rpc modes ---

class MultiplayerModeTest : public MultiplayerFixture {};

// A call of m made on the server (1) or a client (2) with peers 1, 2 and 3
// connected, the node's master being 1: the sides where it runs, in order.
TEST_F(MultiplayerModeTest, CallsRunWhereTheirModeSays) {
	struct Case {
		MultiplayerAPI::RPCMode mode;
		int caller;
		Lines runs;
		ErrorLines errors; // Of the receivers.
	};
	typedef MultiplayerAPI M;
	auto refused = [](int p_on_side, int p_mode, int p_from) {
		(void)p_on_side;
		return std::make_pair(std::string("Condition \"!can_call\" is true."), "RPC 'm' is not allowed on node /Root/Main/Player from: " + std::to_string(p_from) + ". Mode is " + std::to_string(p_mode) + ", master is 1.");
	};
	const Case cases[] = {
		{ M::RPC_MODE_DISABLED, 1, {}, { refused(2, 0, 1), refused(3, 0, 1) } },
		{ M::RPC_MODE_REMOTE, 1, { "2:Player.m()@1", "3:Player.m()@1" }, {} },
		{ M::RPC_MODE_REMOTE, 2, { "1:Player.m()@2", "3:Player.m()@2" }, {} },
		// On the master: here only, nothing sent, no error.
		{ M::RPC_MODE_MASTER, 1, { "1:Player.m()@1" }, {} },
		// Elsewhere: sent, and only the master runs it.
		{ M::RPC_MODE_MASTER, 2, { "1:Player.m()@2" }, { refused(3, 2, 2) } },
		{ M::RPC_MODE_PUPPET, 1, { "2:Player.m()@1", "3:Player.m()@1" }, {} },
		// Runs here; the master refuses, and so does 3: 2 is not the master.
		{ M::RPC_MODE_PUPPET, 2, { "2:Player.m()@2" }, { refused(1, 3, 2), refused(3, 3, 2) } },
		{ M::RPC_MODE_REMOTESYNC, 1, { "1:Player.m()@1", "2:Player.m()@1", "3:Player.m()@1" }, {} },
		{ M::RPC_MODE_REMOTESYNC, 2, { "2:Player.m()@2", "1:Player.m()@2", "3:Player.m()@2" }, {} },
		{ M::RPC_MODE_MASTERSYNC, 1, { "1:Player.m()@1" }, {} },
		{ M::RPC_MODE_MASTERSYNC, 2, { "2:Player.m()@2", "1:Player.m()@2" }, { refused(3, 5, 2) } },
		{ M::RPC_MODE_PUPPETSYNC, 1, { "1:Player.m()@1", "2:Player.m()@1", "3:Player.m()@1" }, {} },
		{ M::RPC_MODE_PUPPETSYNC, 2, { "2:Player.m()@2" }, { refused(1, 6, 2), refused(3, 6, 2) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.mode) + " from " + std::to_string(c.caller));
		sides.clear();
		log.clear();
		network->peers.clear();
		for (int id : { 1, 2, 3 }) {
			add_side(id).player->rpc_config("m", c.mode);
		}
		connect_all();
		ErrorCapture errors;
		sides[c.caller]->player->rpc("m");
		EXPECT_EQ(errors.count(), 0u);
		settle();
		EXPECT_EQ(log, c.runs);
		EXPECT_EQ(lines(errors), c.errors);
	}
}

TEST_F(MultiplayerModeTest, CallsOnYourselfAndToUnknownPeers) {
	Side &a = add_side(1);
	add_side(2);
	connect_all();
	a.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	{
		ErrorCapture errors;
		a.player->rpc_id(1, "m");
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"skip_rpc && !(call_local_native || call_local_script)\" is true.", "RPC 'm' on yourself is not allowed by selected mode." } }));
	}
	a.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	a.player->rpc_id(1, "m", 5);
	EXPECT_EQ(log, Lines{ "1:Player.m(5)@1" });
	EXPECT_TRUE(network->take().empty());

	// Only peer 2 gets it, and it does not run here.
	log.clear();
	add_side(5);
	a.peer->emit_signal("peer_connected", 5);
	sides[5]->peer->emit_signal("peer_connected", 1);
	sides[5]->player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	a.player->rpc_id(5, "m");
	settle();
	EXPECT_EQ(log, Lines{ "5:Player.m()@1" });

	ErrorCapture errors;
	a.player->rpc_id(9, "m");
	// Excluding yourself is not excluding a connected peer.
	a.player->rpc_id(-1, "m");
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Method failed.", "Attempt to remote call unexisting ID: 9." }, { "Method failed.", "Attempt to remote call unexisting ID: -1." } }));
	// Neither target includes this side: nothing ran here.
	EXPECT_EQ(log, Lines{ "5:Player.m()@1" });
}

TEST_F(MultiplayerModeTest, TheNodeTableComesFirstThenTheScript) {
	Side &a = add_side(1);
	Side &b = add_side(2);
	connect_all();
	for (Side *side : { &a, &b }) {
		RpcScriptInstance *si = memnew(RpcScriptInstance);
		si->log = &script_log;
		si->rpc_modes["m"] = MultiplayerAPI::RPC_MODE_REMOTESYNC;
		si->rpc_modes["only_master"] = MultiplayerAPI::RPC_MODE_MASTER;
		si->methods["m"] = [](const Variant **, int, Variant::CallError &) { return Variant(); };
		side->player->set_script_instance(si);
	}
	// The node says remote, the script remotesync: sent, and run here through
	// the script only.
	a.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	a.player->rpc("m");
	EXPECT_EQ(script_log, Lines{ "script call m" });
	EXPECT_TRUE(log.empty());
	// B has no table entry: the script's remotesync lets the call in, and the
	// object call offers it to the script first.
	script_log.clear();
	settle();
	EXPECT_EQ(script_log, Lines{ "script call m" });

	// A node entry wins over the script on the receiving side too.
	b.player->rpc_config("m", MultiplayerAPI::RPC_MODE_DISABLED);
	b.player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	a.player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	a.player->rpc("hi");
	settle();
	EXPECT_EQ(log, Lines{ "2:Player.hi()@1" });

	// Master-only in the script, with peer 3 the master: sent, and refused
	// on 2, which is not the master.
	a.player->set_network_master(3);
	b.player->set_network_master(3);
	ErrorCapture errors;
	a.player->rpc("only_master");
	settle();
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!can_call\" is true.", "RPC 'only_master' is not allowed on node /Root/Main/Player from: 1. Mode is 2, master is 3." } }));
}

TEST_F(MultiplayerModeTest, FailedCallsReportTheirCallError) {
	Side &a = add_side(1);
	Side &b = add_side(2);
	connect_all();
	a.player->rpc_config("nope", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	b.player->rpc_config("nope", MultiplayerAPI::RPC_MODE_REMOTE);
	ErrorCapture errors;
	a.player->rpc("nope");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "rpc() aborted in local call:  - 'RpcNode::nope': Method not found..");
	settle();
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, "RPC - 'RpcNode::nope': Method not found.");
}

TEST_F(MultiplayerModeTest, SetsRunHereBeforeTheyLeave) {
	Side &a = add_side(1);
	Side &b = add_side(2);
	connect_all();
	a.player->rset_config("value", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	b.player->rset_config("value", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	a.player->rset("value", 3);
	EXPECT_EQ(log, Lines{ "1:Player.set_value(3)@1" });
	settle();
	EXPECT_EQ(log, (Lines{ "1:Player.set_value(3)@1", "2:Player.set_value(3)@1" }));

	// A property that does not exist: the local set fails and nothing leaves.
	network->take();
	a.player->rset_config("missing", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	{
		ErrorCapture errors;
		a.player->rset("missing", 1);
		EXPECT_EQ(errors.errors(), Lines{ "rset() aborted in local set, property not found:  - missing." });
		EXPECT_TRUE(network->take().empty());
	}
	// To yourself without a local mode.
	{
		ErrorCapture errors;
		a.player->rset_id(1, "other", 1);
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!set_local\" is true.", "RSET for 'other' on yourself is not allowed by selected mode." } }));
	}
	// Received for a property the node lacks.
	b.player->rset_config("missing", MultiplayerAPI::RPC_MODE_REMOTE);
	a.player->rset_config("missing", MultiplayerAPI::RPC_MODE_REMOTE);
	ErrorCapture errors;
	a.player->rset_unreliable("missing", 1);
	settle();
	EXPECT_EQ(errors.errors(), Lines{ "Error setting remote property 'missing', not found in object of type RpcNode." });
	// Refused by mode on the receiver.
	errors.clear();
	a.player->rset_config("value", MultiplayerAPI::RPC_MODE_REMOTE);
	b.player->rset_config("value", MultiplayerAPI::RPC_MODE_MASTER);
	a.player->rset_unreliable_id(2, "value", 9);
	settle();
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!can_call\" is true.", "RSET 'value' is not allowed on node /Root/Main/Player from: 1. Mode is 2, master is 1." } }));
	EXPECT_EQ(b.player->value, 3);
}

TEST_F(MultiplayerModeTest, SendingRefusalsLeaveNothingBehind) {
	Side &a = add_side(1);
	a.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	struct Case {
		std::function<void()> act;
		std::pair<std::string, std::string> line;
	};
	Ref<NetworkedMultiplayerCustom> connecting;
	connecting.instance();
	connecting->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	Node *outside = named("Outside");
	outside->set_custom_multiplayer(a.api);
	const Case cases[] = {
		{ [&] { a.main->rpc("m"); }, { "", "" } }, // Main has no entry: sent to nobody.
		{ [&] { outside->rpc("m"); }, { "Condition \"!is_inside_tree()\" is true.", "" } },
		{ [&] { outside->rset("value", 1); }, { "Condition \"!is_inside_tree()\" is true.", "" } },
		{ [&] { a.api->rpcp(outside, 0, false, "m", nullptr, 0); }, { "Condition \"!p_node->is_inside_tree()\" is true.", "Trying to call an RPC on a node which is not inside SceneTree." } },
		{ [&] { a.api->rsetp(outside, 0, false, "value", 1); }, { "Condition \"!p_node->is_inside_tree()\" is true.", "Trying to RSET on a node which is not inside SceneTree." } },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		c.act();
		if (c.line.first.empty()) {
			EXPECT_EQ(errors.count(), 0u);
		} else {
			EXPECT_EQ(lines(errors), ErrorLines{ c.line });
		}
	}
	memdelete(outside);

	std::vector<Variant> many(256, Variant(1));
	std::vector<const Variant *> ptrs;
	for (const Variant &v : many) {
		ptrs.push_back(&v);
	}
	add_side(2);
	a.peer->emit_signal("peer_connected", 2);
	network->take();
	{
		ErrorCapture errors;
		a.player->rpcp(0, false, "m", ptrs.data(), 256);
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"p_argcount > 255\" is true.", "Too many arguments >255." } }));
		EXPECT_TRUE(network->take().empty());
		a.player->rpcp(0, false, "m", ptrs.data(), 255);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(network->take().size(), 2u);
	}

	// Without a peer, and with a peer that is only connecting.
	a.api->set_network_peer(connecting);
	{
		ErrorCapture errors;
		a.player->rpc("m");
		a.player->rset("value", 1);
		EXPECT_EQ(lines(errors), (ErrorLines{
		                             { "Condition \"network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED\" is true.", "Trying to call an RPC via a network peer which is not connected." },
		                             { "Condition \"network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED\" is true.", "Trying to send an RSET via a network peer which is not connected." },
		                         }));
	}
	a.api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	ErrorCapture errors;
	a.player->rpc("m");
	a.player->rset("value", 1);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!network_peer.is_valid()\" is true.", "Trying to call an RPC while no network peer is active." },
	                             { "Condition \"!network_peer.is_valid()\" is true.", "Trying to RSET while no network peer is active." },
	                         }));
}

// --- raw packets, peers, profiler ---

class MultiplayerPeerTest : public MultiplayerFixture {};

TEST_F(MultiplayerPeerTest, RawBytes) {
	Side &a = add_side(1);
	Side &b = add_side(2);
	connect_all();
	EXPECT_EQ(a.api->send_bytes(pool<uint8_t>({ 1, 2, 3 })), OK);
	std::vector<SentPacket> sent = network->sent;
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].target, 0);
	EXPECT_EQ(sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	EXPECT_EQ(sent[0].bytes, (Bytes{ 4, 1, 2, 3 }));
	settle();
	EXPECT_EQ(b.signals->entries, (Lines{ "network_peer_connected(1)", "network_peer_packet(1, [01 02 03])" }));

	// Any id and mode go to the peer unchecked.
	network->take();
	EXPECT_EQ(a.api->send_bytes(pool<uint8_t>({ 9 }), 77, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE_ORDERED), OK);
	EXPECT_EQ(network->sent[0].target, 77);
	EXPECT_EQ(network->sent[0].mode, 1);

	ErrorCapture errors;
	EXPECT_EQ(a.api->send_bytes(PoolVector<uint8_t>()), ERR_INVALID_DATA);
	a.api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	EXPECT_EQ(a.api->send_bytes(pool<uint8_t>({ 1 })), ERR_UNCONFIGURED);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"p_data.size() < 1\" is true. Returned: ERR_INVALID_DATA", "Trying to send an empty raw packet." },
	                             { "Condition \"!network_peer.is_valid()\" is true. Returned: ERR_UNCONFIGURED", "Trying to send a raw packet while no network peer is active." },
	                         }));
}

TEST_F(MultiplayerPeerTest, PeersAndTheirSignals) {
	Side &a = add_side(1);
	for (int id : { 7, 3, 5 }) {
		a.peer->emit_signal("peer_connected", id);
	}
	const Vector<int> peers = a.api->get_network_connected_peers();
	EXPECT_EQ(std::vector<int>(peers.ptr(), peers.ptr() + peers.size()), (std::vector<int>{ 3, 5, 7 }));
	a.peer->emit_signal("peer_disconnected", 5);
	a.peer->emit_signal("connection_succeeded");
	a.peer->emit_signal("connection_failed");
	a.peer->emit_signal("server_disconnected");
	EXPECT_EQ(a.signals->entries, (Lines{ "network_peer_connected(7)", "network_peer_connected(3)", "network_peer_connected(5)", "network_peer_disconnected(5)", "connected_to_server()", "connection_failed()", "server_disconnected()" }));
	EXPECT_EQ(a.api->get_network_unique_id(), 1);
	EXPECT_TRUE(a.api->is_network_server());

	// A disconnected peer is refused; another connected one replaces the old
	// and forgets its peers without a signal.
	Ref<NetworkedMultiplayerCustom> other;
	other.instance();
	{
		ErrorCapture errors;
		a.api->set_network_peer(other);
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"p_peer.is_valid() && p_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED\" is true.", "Supplied NetworkedMultiplayerPeer must be connecting or connected." } }));
		EXPECT_EQ(a.api->get_network_peer(), a.peer);
	}
	other->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	a.signals->entries.clear();
	a.api->set_network_peer(other);
	EXPECT_TRUE(a.api->get_network_connected_peers().empty());
	a.peer->emit_signal("peer_connected", 9);
	EXPECT_TRUE(a.signals->entries.empty());
	EXPECT_FALSE(a.api->is_network_server());

	a.api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	ErrorCapture errors;
	EXPECT_EQ(a.api->get_network_unique_id(), 0);
	EXPECT_FALSE(a.api->is_refusing_new_network_connections());
	a.api->set_refuse_new_network_connections(true);
	EXPECT_TRUE(a.api->get_network_connected_peers().empty());
	EXPECT_FALSE(a.api->is_network_server());
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!network_peer.is_valid()\" is true. Returned: 0", "No network peer is assigned. Unable to get unique network ID." },
	                             { "Condition \"!network_peer.is_valid()\" is true. Returned: false", "No network peer is assigned. Unable to get 'refuse_new_connections'." },
	                             { "Condition \"!network_peer.is_valid()\" is true.", "No network peer is assigned. Unable to set 'refuse_new_connections'." },
	                             { "Condition \"!network_peer.is_valid()\" is true. Returned: Vector<int>()", "No network peer is assigned. Assume no peers are connected." },
	                         }));
}

TEST_F(MultiplayerPeerTest, APeerDroppedInsideAHandlerEndsThePoll) {
	Side &a = add_side(1);
	Side &b = add_side(2);
	connect_all();
	b.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	b.player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	a.player->rpc("m");
	a.player->rpc("hi");
	// B's network peer goes away while the first call runs; the peer's
	// packet stays readable to the end of that call.
	b.player->on_call = [&] { b.api->set_network_peer(Ref<NetworkedMultiplayerPeer>()); };
	b.api->poll();
	EXPECT_EQ(log, Lines{ "2:Player.m()@1" });
	EXPECT_FALSE(b.api->has_network_peer());
}

TEST_F(MultiplayerPeerTest, TransportHandlersMaySendOrClearDuringASend) {
	Side &a = add_side(1);
	add_side(2);
	add_side(3);
	connect_all();
	for (int id : { 2, 3 }) {
		sides[id]->player->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
		sides[id]->player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	}
	// A call sent from inside the first announcement's put leaves the outer
	// call's packets intact.
	network->on_route = [&] { a.player->rpc_id(3, "m", 5); };
	a.player->rpc("hi");
	settle();
	std::sort(log.begin(), log.end());
	EXPECT_EQ(log, (Lines{ "2:Player.hi()@1", "3:Player.hi()@1", "3:Player.m(5)@1" }));

	// Clearing the API there ends the send without touching freed memory.
	log.clear();
	a.main->rpc_config("hi", MultiplayerAPI::RPC_MODE_REMOTE);
	network->take();
	network->on_route = [&] { a.api->clear(); };
	a.main->rpc("hi");
	EXPECT_EQ(network->take().size(), 1u); // The first announcement only.
	EXPECT_TRUE(a.api->get_network_connected_peers().empty());
}

class MultiplayerProfilerTest : public MultiplayerFixture {
protected:
	TestOS *os = nullptr;
	void SetUp() override {
		MultiplayerFixture::SetUp();
		if (!OS::get_singleton()) {
			os = new TestOS;
		}
	}
	void TearDown() override {
		MultiplayerFixture::TearDown();
		delete os;
	}
};

TEST_F(MultiplayerProfilerTest, CountsBandwidthAndCallsPerNode) {
	Side &a = add_side(1);
	Side &b = add_side(2);
	connect_all();
	// Off: nothing counted, and no division by an empty ring.
	EXPECT_EQ(a.api->get_outgoing_bandwidth_usage(), 0);
	a.api->profiling_start();
	b.api->profiling_start();
	EXPECT_EQ(a.api->get_incoming_bandwidth_usage(), 0);
	EXPECT_EQ(a.api->get_outgoing_bandwidth_usage(), 0);

	a.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	b.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	a.main->rset_config("value", MultiplayerAPI::RPC_MODE_REMOTE);
	a.player->rpc("m");                                     // 8 bytes without the path.
	a.player->rpc("m", 1);                                  // 8 + an encoded int of 8.
	a.main->rset("value", 2);                               // 11 + 8.
	EXPECT_EQ(a.api->send_bytes(pool<uint8_t>({ 1 })), OK); // Not counted.
	EXPECT_EQ(a.api->get_outgoing_bandwidth_usage(), 8 + 16 + 19);
	settle();
	// B counts every packet it received, whole: two announcements (17 and
	// 10 bytes), three packets with their full paths and the raw one.
	EXPECT_EQ(b.api->get_incoming_bandwidth_usage(), 17 + 20 + 28 + 10 + 24 + 2);
	// A received the two confirmations.
	EXPECT_EQ(a.api->get_incoming_bandwidth_usage(), 13 + 6);

	MultiplayerAPI::ProfilingInfo frame[4];
	ASSERT_EQ(a.api->get_profiling_frame(frame, 4), 2);
	// Ascending object id: Main was made before Player.
	EXPECT_EQ(frame[0].node, a.main->get_instance_id());
	EXPECT_EQ(u8(frame[0].node_path), "/Root/Main");
	EXPECT_EQ(frame[0].outgoing_rset, 1);
	EXPECT_EQ(frame[1].outgoing_rpc, 2);
	EXPECT_EQ(a.api->get_profiling_frame(frame, 4), 0);
	ASSERT_EQ(b.api->get_profiling_frame(frame, 1), 1);
	EXPECT_EQ(frame[0].incoming_rpc, 2);
	EXPECT_EQ(frame[0].incoming_rset, 0);

	a.api->profiling_end();
	EXPECT_EQ(a.api->get_outgoing_bandwidth_usage(), 0);
}

} // namespace
