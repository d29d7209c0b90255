#include "core/io/ip_address.h"

#include "core/char_utils.h"
#include "core/hashfuncs.h"

#include <string.h>

IP_Address::operator String() const {
	if (wildcard) {
		return "*";
	}
	if (!valid) {
		return "";
	}
	if (is_ipv4()) {
		// Bytes 12 to 15 hold the written octets of the IPv4-mapped form.
		return itos(field8[12]) + "." + itos(field8[13]) + "." + itos(field8[14]) + "." + itos(field8[15]);
	}
	String ret;
	for (int i = 0; i < 8; i++) {
		if (i > 0) {
			ret += ":";
		}
		const uint16_t group = uint16_t((field8[i * 2] << 8) + field8[i * 2 + 1]);
		ret += String::num_int64(group, 16);
	}
	return ret;
}

// Reads one group of up to four hexadecimal digits (a fifth is ignored) into
// two bytes, high byte first. A character other than a digit or a colon
// leaves the group zero.
static void _parse_hex(const String &p_string, int p_start, uint8_t *p_dst) {
	uint16_t ret = 0;
	const int len = p_string.length();
	for (int i = p_start; i < p_start + 4 && i < len; i++) {
		const CharType c = p_string[i];
		const int n = _hex_value(c);
		if (n < 0) {
			if (c == ':') {
				break;
			}
			ERR_FAIL_MSG("Invalid character in IPv6 address: " + p_string + ".");
		}
		ret = uint16_t(ret << 4);
		ret = uint16_t(ret + n);
	}
	p_dst[0] = uint8_t(ret >> 8);
	p_dst[1] = uint8_t(ret & 0xff);
}

void IP_Address::_parse_ipv6(const String &p_string) {
	// Each entry is the start of a group, or -1 for the zero run. Eight
	// groups fill the address, so eight entries are the most that can mean
	// anything; the checks below keep longer texts from writing past either
	// array.
	static const int parts_total = 8;
	int parts[parts_total] = { 0 };
	int parts_count = 0;     // Groups, a dotted IPv4 tail counting two.
	int parts_idx = 0;       // Entries.
	bool part_found = false; // Inside a group.
	bool part_skip = false;  // A zero run was seen.
	bool part_ipv4 = false;  // A dot was seen.

	const int len = p_string.length();
	for (int i = 0; i < len; i++) {
		const CharType c = p_string[i];
		if (c == ':') {
			if (i == 0) {
				continue; // The second colon of a leading "::" makes the run.
			}
			if (!part_found) {
				if (part_skip) {
					ERR_FAIL_MSG("More than one zero run in IPv6 address: " + p_string + ".");
				}
				if (parts_idx >= parts_total) {
					ERR_FAIL_MSG("Too many groups in IPv6 address: " + p_string + ".");
				}
				part_skip = true;
				parts[parts_idx++] = -1;
			}
			part_found = false;
		} else if (c == '.') {
			part_ipv4 = true;
		} else if (_is_hex_digit(c)) {
			if (!part_found) {
				if (parts_idx >= parts_total) {
					ERR_FAIL_MSG("Too many groups in IPv6 address: " + p_string + ".");
				}
				parts[parts_idx++] = i;
				part_found = true;
				parts_count++;
			}
		} else {
			ERR_FAIL_MSG("Invalid character in IPv6 address: " + p_string + ".");
		}
	}

	// A dot makes the last group a dotted IPv4 tail, which fills two groups.
	const bool ipv4_tail = part_ipv4 && parts_idx > 0 && parts[parts_idx - 1] != -1;
	if (ipv4_tail) {
		parts_count++;
	}
	if (parts_count > 8) {
		ERR_FAIL_MSG("Too many groups in IPv6 address: " + p_string + ".");
	}

	const int parts_extra = part_skip ? 8 - parts_count : 0;

	int idx = 0; // Group index.
	for (int i = 0; i < parts_idx; i++) {
		if (parts[i] == -1) {
			for (int j = 0; j < parts_extra; j++) {
				field16[idx++] = 0;
			}
			continue;
		}

		if (ipv4_tail && i == parts_idx - 1) {
			_parse_ipv4(p_string, parts[i], &field8[idx * 2]);
		} else {
			_parse_hex(p_string, parts[i], &field8[idx * 2]);
			idx++;
		}
	}
}

void IP_Address::_parse_ipv4(const String &p_string, int p_start, uint8_t *p_ret) {
	String ip;
	if (p_start != 0) {
		ip = p_string.substr(p_start, p_string.length() - p_start);
	} else {
		ip = p_string;
	}

	int slices = ip.get_slice_count(".");
	ERR_FAIL_COND_MSG(slices != 4, "Invalid IP address string: " + ip + ".");
	// No range check: each field keeps the low 8 bits of its number.
	for (int i = 0; i < 4; i++) {
		p_ret[i] = uint8_t(ip.get_slicec('.', i).to_int());
	}
}

void IP_Address::clear() {
	memset(&field8[0], 0, sizeof(field8));
	valid = false;
	wildcard = false;
}

bool IP_Address::is_ipv4() const {
	return (field32[0] == 0 && field32[1] == 0 && field16[4] == 0 && field16[5] == 0xffff);
}

const uint8_t *IP_Address::get_ipv4() const {
	ERR_FAIL_COND_V_MSG(!is_ipv4(), &(field8[12]), "IPv4 requested, but current IP is IPv6.");
	return &(field8[12]);
}

void IP_Address::set_ipv4(const uint8_t *p_ip) {
	clear();
	valid = true;
	field16[5] = 0xffff;
	// The caller's bytes need not be aligned for a 32-bit read.
	memcpy(&field8[12], p_ip, 4);
}

const uint8_t *IP_Address::get_ipv6() const {
	return field8;
}

void IP_Address::set_ipv6(const uint8_t *p_buf) {
	clear();
	valid = true;
	memcpy(field8, p_buf, 16);
}

uint32_t IP_Address::hash() const {
	return hash_djb2_buffer(field8, 16);
}

IP_Address::IP_Address(const String &p_string) {
	clear();

	if (p_string == "*") {
		// Wildcard (not a valid IP).
		wildcard = true;

	} else if (p_string.find(":") >= 0) {
		// IPv6 text. The value counts as valid whatever the parse reported.
		_parse_ipv6(p_string);
		valid = true;

	} else if (p_string.get_slice_count(".") == 4) {
		// IPv4 text, stored in the IPv4-mapped form.
		field8[10] = 0xff;
		field8[11] = 0xff;
		_parse_ipv4(p_string, 0, &field8[12]);
		valid = true;

	} else {
		ERR_PRINT("Invalid IP address.");
	}
}

static void _32_to_buf(uint8_t *p_dst, uint32_t p_n) {
	p_dst[0] = uint8_t((p_n >> 24) & 0xff);
	p_dst[1] = uint8_t((p_n >> 16) & 0xff);
	p_dst[2] = uint8_t((p_n >> 8) & 0xff);
	p_dst[3] = uint8_t((p_n >> 0) & 0xff);
}

IP_Address::IP_Address(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d, bool p_is_v6) {
	clear();
	valid = true;
	if (!p_is_v6) {
		field16[5] = 0xffff;
		field8[12] = uint8_t(p_a & 0xff);
		field8[13] = uint8_t(p_b & 0xff);
		field8[14] = uint8_t(p_c & 0xff);
		field8[15] = uint8_t(p_d & 0xff);
	} else {
		_32_to_buf(&field8[0], p_a);
		_32_to_buf(&field8[4], p_b);
		_32_to_buf(&field8[8], p_c);
		_32_to_buf(&field8[12], p_d);
	}
}
