// The host-name resolver over a test double of the platform lookup (no real
// DNS): blocking and queued lookups, the cache and its bound, the queue's
// limits and ids, and the interface lists. The platform half is checked
// with "localhost" and the machine's own interfaces.

#include "core/os/semaphore.h"

#include "tests/core/test_os.h"
#include "tests/core/io/net_test_utils.h"
#include "tests/core/test_os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

// Answers from a table; names listed in `hold` wait until released, so that
// tests can act while the resolver thread is inside a lookup.
class TableIP : public IP {
public:
	mutable std::mutex lock;
	std::map<std::string, std::vector<std::string>> table;
	mutable std::map<std::string, int> lookups;
	std::string hold;
	Semaphore entered;
	Semaphore release;

	void _resolve_hostname(List<IP_Address> &r_addresses, const String &p_hostname, Type p_type) const override {
		const std::string name = S(p_hostname);
		std::vector<std::string> found;
		{
			std::lock_guard<std::mutex> l(lock);
			lookups[name]++;
			auto it = table.find(name);
			if (it != table.end()) {
				found = it->second;
			}
		}
		if (name == hold) {
			entered.post();
			release.wait();
		}
		for (const std::string &a : found) {
			IP_Address ip(String(a.c_str()));
			if (p_type == TYPE_IPV4 && !ip.is_ipv4()) {
				continue;
			}
			if (p_type == TYPE_IPV6 && ip.is_ipv4()) {
				continue;
			}
			r_addresses.push_back(ip);
		}
	}

	void get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const override {
		Interface_Info a;
		a.name = "eth0";
		a.friendly = "eth0";
		a.index = "2";
		a.ip_addresses.push_back(IP_Address("10.0.0.1"));
		a.ip_addresses.push_back(IP_Address("fe80::1"));
		Interface_Info b;
		b.name = "lo";
		b.friendly = "lo";
		b.index = "1";
		b.ip_addresses.push_back(IP_Address("127.0.0.1"));
		r_interfaces->insert("lo", b);
		r_interfaces->insert("eth0", a);
	}

	int lookups_of(const std::string &p_name) const {
		std::lock_guard<std::mutex> l(lock);
		auto it = lookups.find(p_name);
		return it == lookups.end() ? 0 : it->second;
	}

	~TableIP() override { _stop_resolver(); }
};

class IPTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { net_test_setup(); }

	TableIP *ip = nullptr;

	void SetUp() override {
		ASSERT_EQ(IP::get_singleton(), nullptr);
		ip = memnew(TableIP);
		ip->table["two"] = { "192.168.0.1", "::1" };
		ip->table["v6"] = { "fe80::1" };
	}
	void TearDown() override {
		memdelete(ip);
		EXPECT_EQ(IP::get_singleton(), nullptr);
	}

	IP::ResolverStatus wait_status(int p_id) {
		IP::ResolverStatus st = IP::RESOLVER_STATUS_WAITING;
		wait_until([&]() {
			st = ip->get_resolve_item_status(p_id);
			return st != IP::RESOLVER_STATUS_WAITING;
		});
		return st;
	}
};

TEST_F(IPTest, BlockingLookupsAndTheCache) {
	EXPECT_EQ(S(ip->resolve_hostname("two")), "192.168.0.1");
	EXPECT_EQ(S(ip->resolve_hostname("two", IP::TYPE_IPV6)), "0:0:0:0:0:0:0:1");
	Array all = ip->resolve_hostname_addresses("two");
	ASSERT_EQ(all.size(), 2);
	EXPECT_EQ(S(all[1]), "0:0:0:0:0:0:0:1");
	// Cached per name and type.
	EXPECT_EQ(ip->lookups_of("two"), 2);

	// A name that does not resolve is asked again each time.
	EXPECT_FALSE(ip->resolve_hostname("nothing").is_valid());
	EXPECT_EQ(ip->resolve_hostname_addresses("nothing").size(), 0);
	EXPECT_EQ(ip->lookups_of("nothing"), 2);

	// Clearing one name drops all its types; clearing all drops the rest.
	ip->resolve_hostname("v6");
	ip->clear_cache("two");
	ip->resolve_hostname("two");
	ip->resolve_hostname("two", IP::TYPE_IPV6);
	ip->resolve_hostname("v6");
	EXPECT_EQ(ip->lookups_of("two"), 4);
	EXPECT_EQ(ip->lookups_of("v6"), 1);
	net_call(ip, "clear_cache");
	ip->resolve_hostname("v6");
	EXPECT_EQ(ip->lookups_of("v6"), 2);
}

TEST_F(IPTest, CacheIsBounded) {
	for (int i = 0; i < IP::CACHE_MAX_ENTRIES + 10; i++) {
		const std::string name = "host" + std::to_string(i);
		ip->table[name] = { "10.0.0.1" };
		ip->resolve_hostname(String(name.c_str()));
	}
	// The newest entries are still cached, the oldest were dropped.
	ip->resolve_hostname("host" + itos(IP::CACHE_MAX_ENTRIES + 9));
	EXPECT_EQ(ip->lookups_of("host" + std::to_string(IP::CACHE_MAX_ENTRIES + 9)), 1);
	ip->resolve_hostname("host0");
	EXPECT_EQ(ip->lookups_of("host0"), 2);
}

TEST_F(IPTest, QueuedLookups) {
	ErrorCapture errors;
	int id = ip->resolve_hostname_queue_item("two");
	EXPECT_EQ(id, 0);
	EXPECT_EQ(wait_status(id), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(S(ip->get_resolve_item_address(id)), "192.168.0.1");
	Array addresses = ip->get_resolve_item_addresses(id);
	EXPECT_EQ(addresses.size(), 2);
	ip->erase_resolve_item(id);

	// A name already resolved the same way is done at once, by the cache.
	int cached = ip->resolve_hostname_queue_item("two");
	EXPECT_EQ(ip->get_resolve_item_status(cached), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(ip->lookups_of("two"), 1);
	int other_type = ip->resolve_hostname_queue_item("two", IP::TYPE_IPV4);
	EXPECT_EQ(wait_status(other_type), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(ip->lookups_of("two"), 2);

	int failed = ip->resolve_hostname_queue_item("nothing");
	EXPECT_EQ(wait_status(failed), IP::RESOLVER_STATUS_ERROR);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_FALSE(ip->get_resolve_item_address(failed).is_valid());
	EXPECT_EQ(ip->get_resolve_item_addresses(failed).size(), 0);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Resolve of 'nothing'' didn't complete yet.", "Resolve of 'nothing'' didn't complete yet." }));

	// Free items and bad ids.
	errors.clear();
	ip->erase_resolve_item(failed);
	EXPECT_EQ(ip->get_resolve_item_status(failed), IP::RESOLVER_STATUS_NONE);
	EXPECT_EQ(ip->get_resolve_item_status(256), IP::RESOLVER_STATUS_NONE);
	EXPECT_EQ(ip->get_resolve_item_status(-1), IP::RESOLVER_STATUS_NONE);
	ip->erase_resolve_item(300);
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.records[0].error, "Condition status == IP::RESOLVER_STATUS_NONE");
	EXPECT_EQ(errors.records[1].error, "Index p_id = 256 is out of bounds (IP::RESOLVER_MAX_QUERIES = 256).");
	EXPECT_EQ(errors.records[1].message, "Too many concurrent DNS resolver queries (256, but should be 256 at most). Try performing less network requests at once.");
}

TEST_F(IPTest, QueueRunsOutAndReusesTheLowestFreeId) {
	std::vector<int> ids;
	for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
		ids.push_back(ip->resolve_hostname_queue_item("two"));
	}
	EXPECT_EQ(ids.back(), 255);
	ErrorCapture errors;
	EXPECT_EQ(ip->resolve_hostname_queue_item("two"), IP::RESOLVER_INVALID_ID);
	EXPECT_EQ(errors.last().error, "Out of resolver queries");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	ip->erase_resolve_item(17);
	EXPECT_EQ(ip->resolve_hostname_queue_item("two"), 17);
}

TEST_F(IPTest, AnItemRequeuedDuringItsLookupGetsItsOwnName) {
	ip->table["first"] = { "1.1.1.1" };
	ip->table["second"] = { "2.2.2.2" };
	ip->hold = "first";
	int id = ip->resolve_hostname_queue_item("first");
	ip->entered.wait();
	ip->hold.clear();
	// The thread is inside the lookup of "first": erase and queue again.
	ip->erase_resolve_item(id);
	int again = ip->resolve_hostname_queue_item("second");
	ASSERT_EQ(again, id);
	ip->release.post();
	EXPECT_EQ(wait_status(again), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(S(ip->get_resolve_item_address(again)), "2.2.2.2");
	// The stale result was not cached either.
	ip->resolve_hostname("first");
	EXPECT_EQ(ip->lookups_of("first"), 2);
}

TEST_F(IPTest, InterfaceLists) {
	Array addresses = net_call(ip, "get_local_addresses");
	ASSERT_EQ(addresses.size(), 3);
	// Interfaces in name order, each list from the front, each put first.
	EXPECT_EQ(S(addresses[0]), "127.0.0.1");
	EXPECT_EQ(S(addresses[1]), "fe80:0:0:0:0:0:0:1");
	EXPECT_EQ(S(addresses[2]), "10.0.0.1");

	Array interfaces = net_call(ip, "get_local_interfaces");
	ASSERT_EQ(interfaces.size(), 2);
	Dictionary lo = interfaces[0];
	Dictionary eth = interfaces[1];
	EXPECT_EQ(S(lo["name"]), "lo");
	EXPECT_EQ(S(eth["index"]), "2");
	Array eth_addresses = eth["addresses"];
	ASSERT_EQ(eth_addresses.size(), 2);
	EXPECT_EQ(S(eth_addresses[0]), "fe80:0:0:0:0:0:0:1");
}

TEST_F(IPTest, HostNamesReachTheTCPAndUDPScriptForms) {
	TestOS os;
	ip->table["server.test"] = { "127.0.0.1" };
	Ref<TCP_Server> server;
	server.instance();
	uint16_t port = free_port(true);
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	Ref<StreamPeerTCP> client;
	client.instance();
	EXPECT_EQ(int(net_call(client.ptr(), "connect_to_host", { "server.test", port })), int(OK));
	EXPECT_EQ(S(client->get_connected_host()), "127.0.0.1");
	Ref<PacketPeerUDP> udp;
	udp.instance();
	EXPECT_EQ(int(net_call(udp.ptr(), "set_dest_address", { "server.test", port })), int(OK));
	EXPECT_EQ(int(net_call(udp.ptr(), "set_dest_address", { "nothing", port })), int(ERR_CANT_RESOLVE));
}

TEST(IPUnixTest, PlatformLookupAndInterfaces) {
	net_test_setup();
	ErrorCapture errors;
	IP *ip = IP::create();
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(IP::create(), nullptr);
	EXPECT_EQ(errors.last().message, "IP singleton already exist.");
	EXPECT_EQ(ip->get_class(), "IP_Unix");

	List<IP_Address> found;
	ip->_resolve_hostname(found, "localhost", IP::TYPE_IPV4);
	ASSERT_GE(found.size(), 1);
	EXPECT_EQ(S(found.front()->get()), "127.0.0.1");
	// Each address once, though the system lists it per socket type.
	EXPECT_EQ(found.size(), 1);
	// Addresses already in the list are not added again.
	ip->_resolve_hostname(found, "localhost", IP::TYPE_IPV4);
	EXPECT_EQ(found.size(), 1);

	Map<String, IP::Interface_Info> interfaces;
	ip->get_local_interfaces(&interfaces);
	bool loopback = false;
	for (Map<String, IP::Interface_Info>::Element *E = interfaces.front(); E; E = E->next()) {
		for (const List<IP_Address>::Element *F = E->get().ip_addresses.front(); F; F = F->next()) {
			if (S(F->get()) == "127.0.0.1") {
				loopback = true;
				EXPECT_NE(E->get().index.to_int(), 0);
			}
		}
	}
	EXPECT_TRUE(loopback);
	memdelete(ip);
}

} // namespace
