#ifndef MULTIPLAYER_TEST_UTILS_H
#define MULTIPLAYER_TEST_UTILS_H

// Shared pieces of the multiplayer tests: the class registrations and an
// object that records the signals connected to it.

#include "core/class_db.h"
#include "core/io/multiplayer_api.h"
#include "core/io/networked_multiplayer_custom.h"
#include "core/io/networked_multiplayer_peer.h"

#include "tests/core/test_utils.h"

#include <string>
#include <vector>

inline void multiplayer_test_setup() {
	ensure_name_table();
	ClassDB::register_virtual_class<PacketPeer>();
	ClassDB::register_virtual_class<NetworkedMultiplayerPeer>();
	ClassDB::register_class<NetworkedMultiplayerCustom>();
	ClassDB::register_class<MultiplayerAPI>();
}

// The text form of a value as the log writes it: bytes in hex.
inline std::string log_text(const Variant &p_value) {
	if (p_value.get_type() != Variant::POOL_BYTE_ARRAY) {
		return u8(String(p_value));
	}
	static const char *digits = "0123456789abcdef";
	std::string out = "[";
	const PoolVector<uint8_t> bytes = p_value;
	PoolVector<uint8_t>::Read r = bytes.read();
	for (int i = 0; i < bytes.size(); i++) {
		out += i ? " " : "";
		out += digits[r[i] >> 4];
		out += digits[r[i] & 15];
	}
	return out + "]";
}

// Every signal connected to it with the signal's name as the last bind,
// logged as "name(arg, arg...)".
class SignalLog : public Object {
	QNCLASS(SignalLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "record", &SignalLog::_record, MethodInfo("record"));
	}

public:
	std::vector<std::string> entries;

	Variant _record(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		std::string entry = p_argcount ? u8(String(*p_args[p_argcount - 1])) : "?";
		entry += "(";
		for (int i = 0; i < p_argcount - 1; i++) {
			entry += (i ? ", " : "") + log_text(*p_args[i]);
		}
		entries.push_back(entry + ")");
		return Variant();
	}

	void watch(Object *p_source, std::initializer_list<const char *> p_signals) {
		for (const char *signal : p_signals) {
			Vector<Variant> binds;
			binds.push_back(String(signal));
			p_source->connect(signal, this, "record", binds);
		}
	}
};

inline void register_signal_log() {
	ClassDB::register_class<SignalLog>();
}

#endif // MULTIPLAYER_TEST_UTILS_H
