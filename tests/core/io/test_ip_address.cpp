#include "core/io/ip_address.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string ip_text(const IP_Address &p_ip) {
	return String(p_ip).utf8().get_data();
}

struct ExpectedError {
	std::string error;
	std::string message;
};

struct ParseCase {
	const char *text;
	bool valid;
	bool wildcard;
	bool ipv4;
	const char *printed;
	std::vector<ExpectedError> errors;
};

const char *INVALID = "Invalid IP address.";
const char *METHOD_FAILED = "Method failed.";
const char *SLICES = "Condition \"slices != 4\" is true.";

std::vector<ParseCase> parse_cases() {
	return {
		// Wildcard and invalid texts.
		{ "*", false, true, false, "*", {} },
		{ "", false, false, false, "", { { INVALID, "" } } },
		{ "1.2.3", false, false, false, "", { { INVALID, "" } } },
		{ "1.2.3.4.5", false, false, false, "", { { INVALID, "" } } },
		{ "localhost", false, false, false, "", { { INVALID, "" } } },
		// Dotted IPv4: no range check, each field keeps its low 8 bits.
		{ "192.168.0.1", true, false, true, "192.168.0.1", {} },
		{ "0.0.0.0", true, false, true, "0.0.0.0", {} },
		{ "255.255.255.255", true, false, true, "255.255.255.255", {} },
		{ "1.2.3.256", true, false, true, "1.2.3.0", {} },
		{ "1.2.3.300", true, false, true, "1.2.3.44", {} },
		{ "1.2.3.-4", true, false, true, "1.2.3.252", {} },
		{ "010.02.3.4", true, false, true, "10.2.3.4", {} },
		// IPv6: no zero-run compression and no dotted tail in the output.
		{ "::1", true, false, false, "0:0:0:0:0:0:0:1", {} },
		{ "::", true, false, false, "0:0:0:0:0:0:0:0", {} },
		{ "2001:0DB8::1", true, false, false, "2001:db8:0:0:0:0:0:1", {} },
		{ "fe80::52e5:49ff:fe93:1baf", true, false, false, "fe80:0:0:0:52e5:49ff:fe93:1baf", {} },
		{ "1:2:3:4:5:6:7:8", true, false, false, "1:2:3:4:5:6:7:8", {} },
		{ "1::", true, false, false, "1:0:0:0:0:0:0:0", {} },
		{ "1:2", true, false, false, "1:2:0:0:0:0:0:0", {} },
		{ ":1", true, false, false, "1:0:0:0:0:0:0:0", {} },
		{ "::1:2:3:4:5:6:7", true, false, false, "0:1:2:3:4:5:6:7", {} },
		{ "12345::", true, false, false, "1234:0:0:0:0:0:0:0", {} },
		{ "ABCD:ef01::", true, false, false, "abcd:ef01:0:0:0:0:0:0", {} },
		// IPv4-mapped forms are IPv4 however they were written.
		{ "::ffff:192.168.0.1", true, false, true, "192.168.0.1", {} },
		{ "::ffff:c0a8:1", true, false, true, "192.168.0.1", {} },
		{ "0:0:0:0:0:ffff:102:304", true, false, true, "1.2.3.4", {} },
		// Dotted tails that are not IPv4-mapped.
		{ "::1.2.3.4", true, false, false, "0:0:0:0:0:0:102:304", {} },
		{ "1:2:3:4:5:6:1.2.3.4", true, false, false, "1:2:3:4:5:6:102:304", {} },
		// A full set of groups leaves the zero run empty.
		{ "::1:2:3:4:5:6:1.2.3.4", true, false, false, "1:2:3:4:5:6:102:304", {} },
		{ "::5:1.2.3.4", true, false, false, "0:0:0:0:0:5:102:304", {} },
		// Invalid characters: nothing is parsed, the value is the valid
		// all-zero address.
		{ "12:g::", true, false, false, "0:0:0:0:0:0:0:0", { { METHOD_FAILED, "Invalid character in IPv6 address: 12:g::." } } },
		{ "1:2:3 ", true, false, false, "0:0:0:0:0:0:0:0", { { METHOD_FAILED, "Invalid character in IPv6 address: 1:2:3 ." } } },
		// A dot in a group that is not the tail leaves that group zero; a
		// tail without four pieces keeps its bytes zero.
		{ "1.2:3::5", true, false, false, "0:3:0:0:0:0:0:0",
		    { { METHOD_FAILED, "Invalid character in IPv6 address: 1.2:3::5." },
		        { SLICES, "Invalid IP address string: 5." } } },
		{ "7::1.2.3", true, false, false, "7:0:0:0:0:0:0:0", { { SLICES, "Invalid IP address string: 1.2.3." } } },
		{ "1.2::", true, false, false, "0:0:0:0:0:0:0:0", { { METHOD_FAILED, "Invalid character in IPv6 address: 1.2::." } } },
		// Texts that cannot fit: refused before anything is written.
		{ "1::2::3", true, false, false, "0:0:0:0:0:0:0:0", { { METHOD_FAILED, "More than one zero run in IPv6 address: 1::2::3." } } },
		{ ":::", true, false, false, "0:0:0:0:0:0:0:0", { { METHOD_FAILED, "More than one zero run in IPv6 address: :::." } } },
		{ "1:2:3:4:5:6:7:8:9", true, false, false, "0:0:0:0:0:0:0:0", { { METHOD_FAILED, "Too many groups in IPv6 address: 1:2:3:4:5:6:7:8:9." } } },
		{ "1:2:3:4:5:6:7:8::", true, false, false, "0:0:0:0:0:0:0:0", { { METHOD_FAILED, "Too many groups in IPv6 address: 1:2:3:4:5:6:7:8::." } } },
		{ "1:2:3:4:5:6:7:1.2.3.4", true, false, false, "0:0:0:0:0:0:0:0", { { METHOD_FAILED, "Too many groups in IPv6 address: 1:2:3:4:5:6:7:1.2.3.4." } } },
	};
}

} // namespace

TEST(IPAddress, ParseAndPrintTable) {
	for (const ParseCase &c : parse_cases()) {
		SCOPED_TRACE(std::string("text: \"") + c.text + "\"");
		ErrorCapture errors;
		IP_Address ip(String(c.text));

		EXPECT_EQ(ip.is_valid(), c.valid);
		EXPECT_EQ(ip.is_wildcard(), c.wildcard);
		EXPECT_EQ(ip.is_ipv4(), c.ipv4);
		EXPECT_EQ(ip_text(ip), c.printed);

		ASSERT_EQ(errors.count(), c.errors.size());
		for (size_t i = 0; i < c.errors.size(); i++) {
			EXPECT_EQ(errors.records[i].error, c.errors[i].error);
			EXPECT_EQ(errors.records[i].message, c.errors[i].message);
			EXPECT_EQ(errors.records[i].type, ERR_HANDLER_ERROR);
		}

		// The text form of a valid address parses back to the same address.
		if (c.valid) {
			errors.clear();
			IP_Address again = IP_Address(String(ip));
			EXPECT_TRUE(again == ip);
			EXPECT_EQ(ip_text(again), c.printed);
			EXPECT_EQ(errors.count(), 0u);
		}
	}
}

TEST(IPAddress, StorageIsTheMappedFormInNetworkOrder) {
	IP_Address v4(String("192.168.0.1"));
	const uint8_t expected_v4[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 168, 0, 1 };
	EXPECT_EQ(hex(v4.get_ipv6(), 16), hex(expected_v4, 16));

	IP_Address v6(String("2001:db8::ff00:42"));
	const uint8_t expected_v6[16] = { 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0x00, 0x00, 0x42 };
	EXPECT_EQ(hex(v6.get_ipv6(), 16), hex(expected_v6, 16));

	// ::1.2.3.4: bytes 10 and 11 stay zero, so it is not IPv4.
	IP_Address tail(String("::1.2.3.4"));
	const uint8_t expected_tail[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4 };
	EXPECT_EQ(hex(tail.get_ipv6(), 16), hex(expected_tail, 16));
}

TEST(IPAddress, Equality) {
	IP_Address dotted(String("192.168.0.1"));
	EXPECT_TRUE(dotted == IP_Address(String("::ffff:192.168.0.1")));
	EXPECT_TRUE(dotted == IP_Address(String("::ffff:c0a8:1")));
	EXPECT_TRUE(dotted == IP_Address(192, 168, 0, 1));
	EXPECT_FALSE(dotted != IP_Address(192, 168, 0, 1));
	EXPECT_TRUE(dotted != IP_Address(String("192.168.0.2")));

	// A valid value equals a copy of itself; cleared and wildcard values
	// equal nothing, themselves included.
	IP_Address copy = dotted;
	EXPECT_TRUE(copy == dotted);
	IP_Address cleared;
	EXPECT_FALSE(cleared == cleared);
	EXPECT_FALSE(cleared == IP_Address());
	IP_Address wildcard(String("*"));
	EXPECT_FALSE(wildcard == wildcard);
	EXPECT_FALSE(IP_Address(String("::")) == wildcard);
	EXPECT_FALSE(IP_Address(String("::")) == cleared);
	EXPECT_TRUE(IP_Address(String("::")) == IP_Address(String("0:0:0:0:0:0:0:0")));

	// A cleared copy loses its address.
	copy.clear();
	EXPECT_FALSE(copy.is_valid());
	EXPECT_FALSE(copy.is_wildcard());
	EXPECT_EQ(ip_text(copy), "");
	EXPECT_TRUE(dotted.is_valid());
}

TEST(IPAddress, HashFollowsEquality) {
	EXPECT_EQ(IP_Address(String("192.168.0.1")).hash(), IP_Address(String("::ffff:c0a8:1")).hash());
	EXPECT_EQ(IP_Address(String("::1")).hash(), IP_AddressHasher::hash(IP_Address(0, 0, 0, 1, true)));
	EXPECT_NE(IP_Address(String("192.168.0.1")).hash(), IP_Address(String("192.168.0.2")).hash());
	EXPECT_NE(IP_Address(String("::1")).hash(), IP_Address(String("::2")).hash());
}

TEST(IPAddress, FourNumberConstructor) {
	IP_Address v4(192, 168, 0, 1);
	EXPECT_TRUE(v4.is_valid());
	EXPECT_TRUE(v4.is_ipv4());
	EXPECT_EQ(ip_text(v4), "192.168.0.1");
	// Only the low 8 bits of each number count.
	EXPECT_EQ(ip_text(IP_Address(0x101, 0x2ff, 3, 0x1004)), "1.255.3.4");

	IP_Address v6(1, 0, 0, 1, true);
	EXPECT_TRUE(v6.is_valid());
	EXPECT_FALSE(v6.is_ipv4());
	EXPECT_EQ(ip_text(v6), "0:1:0:0:0:0:0:1");
	// Each word high byte first.
	EXPECT_EQ(ip_text(IP_Address(0, 0, 0xffff, 0xc0a80001, true)), "192.168.0.1");
	EXPECT_EQ(ip_text(IP_Address(0x20010db8, 0x12345678, 0, 0x9abcdef0, true)), "2001:db8:1234:5678:0:0:9abc:def0");
}

TEST(IPAddress, IPv4BytesAccess) {
	IP_Address v4(String("10.20.30.40"));
	ErrorCapture errors;
	const uint8_t *bytes = v4.get_ipv4();
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(bytes[0], 10);
	EXPECT_EQ(bytes[3], 40);

	// On a non-IPv4 address: an error line, and bytes 12 to 15 all the same.
	IP_Address v6(String("::102:304"));
	const uint8_t *tail = v6.get_ipv4();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!is_ipv4()\" is true. Returned: &(field8[12])");
	EXPECT_EQ(errors.last().message, "IPv4 requested, but current IP is IPv6.");
	EXPECT_EQ(tail, v6.get_ipv6() + 12);
	EXPECT_EQ(tail[0], 1);
	EXPECT_EQ(tail[3], 4);

	// The cleared value is not IPv4 either.
	errors.clear();
	IP_Address().get_ipv4();
	EXPECT_EQ(errors.count(), 1u);
}

TEST(IPAddress, SetBytes) {
	// Unaligned source bytes are fine.
	uint8_t raw[21] = { 0 };
	const uint8_t quad[4] = { 127, 0, 0, 1 };
	memcpy(raw + 1, quad, 4);

	IP_Address ip(String("*"));
	ip.set_ipv4(raw + 1);
	EXPECT_TRUE(ip.is_valid());
	EXPECT_FALSE(ip.is_wildcard());
	EXPECT_TRUE(ip.is_ipv4());
	EXPECT_EQ(ip_text(ip), "127.0.0.1");

	const uint8_t v6[16] = { 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xab, 0xcd };
	memcpy(raw + 3, v6, 16);
	ip.set_ipv6(raw + 3);
	EXPECT_TRUE(ip.is_valid());
	EXPECT_FALSE(ip.is_ipv4());
	EXPECT_EQ(ip_text(ip), "fe80:0:0:0:0:0:0:abcd");
	EXPECT_EQ(hex(ip.get_ipv6(), 16), hex(v6, 16));

	// set_ipv6 with mapped bytes gives an IPv4 address.
	const uint8_t mapped[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 8, 8, 4, 4 };
	IP_Address m;
	m.set_ipv6(mapped);
	EXPECT_TRUE(m.is_ipv4());
	EXPECT_TRUE(m == IP_Address(String("8.8.4.4")));
}
