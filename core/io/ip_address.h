#ifndef IP_ADDRESS_H
#define IP_ADDRESS_H

#include "core/ustring.h"

// An endpoint address of either family in 16 bytes: IPv4 addresses are held
// in their IPv4-mapped IPv6 form (::ffff:a.b.c.d), so one storage and one
// comparison serve both. Besides ordinary addresses the value can be the
// wildcard ("*", any local address) or cleared (invalid). A plain value: no
// heap storage.
struct IP_Address {
private:
	// Network byte order; also read as eight 16-bit groups and four 32-bit
	// words.
	union {
		uint8_t field8[16];
		uint16_t field16[8];
		uint32_t field32[4];
	};

	bool valid;
	bool wildcard;

protected:
	void _parse_ipv6(const String &p_string);
	void _parse_ipv4(const String &p_string, int p_start, uint8_t *p_ret);

public:
	// Only valid addresses compare equal: a cleared or wildcard value is not
	// equal to anything, itself included.
	bool operator==(const IP_Address &p_ip) const {
		if (p_ip.valid != valid) {
			return false;
		}
		if (!valid) {
			return false;
		}
		for (int i = 0; i < 4; i++) {
			if (field32[i] != p_ip.field32[i]) {
				return false;
			}
		}
		return true;
	}
	bool operator!=(const IP_Address &p_ip) const { return !(*this == p_ip); }

	void clear();
	bool is_wildcard() const { return wildcard; }
	bool is_valid() const { return valid; }
	// Looks at the bytes only: the cleared and the wildcard values are not
	// IPv4.
	bool is_ipv4() const;
	const uint8_t *get_ipv4() const;
	void set_ipv4(const uint8_t *p_ip);

	const uint8_t *get_ipv6() const;
	void set_ipv6(const uint8_t *p_buf);

	// Hash of the 16 bytes: equal addresses hash alike.
	uint32_t hash() const;

	// "*" for the wildcard, "" when invalid, dotted decimal for IPv4, else
	// eight lower-case hexadecimal groups without zero-run compression.
	operator String() const;

	IP_Address(const String &p_string);
	// IPv4 a.b.c.d from the low 8 bits of each number, or with p_is_v6 the
	// four numbers as the four 32-bit words of an IPv6 address.
	IP_Address(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d, bool p_is_v6 = false);
	IP_Address() { clear(); }
};

// For hash maps keyed by address.
struct IP_AddressHasher {
	static _FORCE_INLINE_ uint32_t hash(const IP_Address &p_ip) { return p_ip.hash(); }
};

#endif // IP_ADDRESS_H
