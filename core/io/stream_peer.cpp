#include "core/io/stream_peer.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"

#include <string.h>

// The typed values go out and come in least significant byte first on this
// (little-endian) machine; big-endian streams reverse the bytes.
template <class T>
static _FORCE_INLINE_ void _put_value(StreamPeer *p_peer, bool p_big_endian, T p_val) {
	uint8_t buf[sizeof(T)];
	memcpy(buf, &p_val, sizeof(T));
	if (p_big_endian) {
		for (size_t i = 0; i < sizeof(T) / 2; i++) {
			SWAP(buf[i], buf[sizeof(T) - 1 - i]);
		}
	}
	p_peer->put_data(buf, sizeof(T));
}

// A failed read gives 0: the buffer starts zeroed.
template <class T>
static _FORCE_INLINE_ T _get_value(StreamPeer *p_peer, bool p_big_endian) {
	uint8_t buf[sizeof(T)] = {};
	p_peer->get_data(buf, sizeof(T));
	if (p_big_endian) {
		for (size_t i = 0; i < sizeof(T) / 2; i++) {
			SWAP(buf[i], buf[sizeof(T) - 1 - i]);
		}
	}
	T val;
	memcpy(&val, buf, sizeof(T));
	return val;
}

Error StreamPeer::_put_data(const PoolVector<uint8_t> &p_data) {
	int len = p_data.size();
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	return put_data(r.ptr(), len);
}

Array StreamPeer::_put_partial_data(const PoolVector<uint8_t> &p_data) {
	Array ret;

	int len = p_data.size();
	if (len == 0) {
		ret.push_back(OK);
		ret.push_back(0);
		return ret;
	}

	PoolVector<uint8_t>::Read r = p_data.read();
	int sent;
	Error err = put_partial_data(r.ptr(), len, sent);

	if (err != OK) {
		sent = 0;
	}
	ret.push_back(err);
	ret.push_back(sent);
	return ret;
}

Array StreamPeer::_get_data(int p_bytes) {
	Array ret;

	PoolVector<uint8_t> data;
	data.resize(p_bytes);
	if (data.size() != p_bytes) {
		ret.push_back(ERR_OUT_OF_MEMORY);
		ret.push_back(PoolVector<uint8_t>());
		return ret;
	}

	PoolVector<uint8_t>::Write w = data.write();
	Error err = get_data(w.ptr(), p_bytes);
	w.release();
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

Array StreamPeer::_get_partial_data(int p_bytes) {
	Array ret;

	PoolVector<uint8_t> data;
	data.resize(p_bytes);
	if (data.size() != p_bytes) {
		ret.push_back(ERR_OUT_OF_MEMORY);
		ret.push_back(PoolVector<uint8_t>());
		return ret;
	}

	PoolVector<uint8_t>::Write w = data.write();
	int received;
	Error err = get_partial_data(w.ptr(), p_bytes, received);
	w.release();

	if (err != OK) {
		data.resize(0);
	} else if (received != data.size()) {
		data.resize(received);
	}

	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

void StreamPeer::set_big_endian(bool p_enable) {
	big_endian = p_enable;
}

bool StreamPeer::is_big_endian_enabled() const {
	return big_endian;
}

void StreamPeer::put_u8(uint8_t p_val) {
	put_data((const uint8_t *)&p_val, 1);
}

void StreamPeer::put_8(int8_t p_val) {
	put_data((const uint8_t *)&p_val, 1);
}

void StreamPeer::put_u16(uint16_t p_val) {
	_put_value(this, big_endian, p_val);
}

void StreamPeer::put_16(int16_t p_val) {
	_put_value(this, big_endian, p_val);
}

void StreamPeer::put_u32(uint32_t p_val) {
	_put_value(this, big_endian, p_val);
}

void StreamPeer::put_32(int32_t p_val) {
	_put_value(this, big_endian, p_val);
}

void StreamPeer::put_u64(uint64_t p_val) {
	_put_value(this, big_endian, p_val);
}

void StreamPeer::put_64(int64_t p_val) {
	_put_value(this, big_endian, p_val);
}

void StreamPeer::put_float(float p_val) {
	_put_value(this, big_endian, p_val);
}

void StreamPeer::put_double(double p_val) {
	_put_value(this, big_endian, p_val);
}

void StreamPeer::put_string(const String &p_string) {
	CharString cs = p_string.ascii(true);
	put_u32(cs.length());
	put_data((const uint8_t *)cs.get_data(), cs.length());
}

void StreamPeer::put_utf8_string(const String &p_string) {
	CharString cs = p_string.utf8();
	put_u32(cs.length());
	put_data((const uint8_t *)cs.get_data(), cs.length());
}

void StreamPeer::put_var(const Variant &p_variant, bool p_full_objects) {
	int len = 0;
	Vector<uint8_t> buf;
	encode_variant(p_variant, nullptr, len, p_full_objects);
	buf.resize(len);
	put_32(len);
	encode_variant(p_variant, buf.ptrw(), len, p_full_objects);
	put_data(buf.ptr(), buf.size());
}

uint8_t StreamPeer::get_u8() {
	uint8_t buf[1] = {};
	get_data(buf, 1);
	return buf[0];
}

int8_t StreamPeer::get_8() {
	uint8_t buf[1] = {};
	get_data(buf, 1);
	return int8_t(buf[0]);
}

uint16_t StreamPeer::get_u16() {
	return _get_value<uint16_t>(this, big_endian);
}

int16_t StreamPeer::get_16() {
	return _get_value<int16_t>(this, big_endian);
}

uint32_t StreamPeer::get_u32() {
	return _get_value<uint32_t>(this, big_endian);
}

int32_t StreamPeer::get_32() {
	return _get_value<int32_t>(this, big_endian);
}

uint64_t StreamPeer::get_u64() {
	return _get_value<uint64_t>(this, big_endian);
}

int64_t StreamPeer::get_64() {
	return _get_value<int64_t>(this, big_endian);
}

float StreamPeer::get_float() {
	return _get_value<float>(this, big_endian);
}

double StreamPeer::get_double() {
	return _get_value<double>(this, big_endian);
}

Error StreamPeer::_get_bounded(Vector<uint8_t> &r_data, int p_bytes) {
	static const int MIN_CHUNK = 65536;
	int have = 0;
	while (have < p_bytes) {
		const int chunk = MIN(p_bytes - have, MAX(have, MIN_CHUNK));
		Error err = r_data.resize(have + chunk);
		if (err != OK) {
			return err;
		}
		err = get_data(r_data.ptrw() + have, chunk);
		if (err != OK) {
			return err;
		}
		have += chunk;
	}
	return OK;
}

String StreamPeer::get_string(int p_bytes) {
	if (p_bytes < 0) {
		p_bytes = int32_t(get_u32());
	}
	ERR_FAIL_COND_V(p_bytes < 0, String());

	Vector<uint8_t> buf;
	// The text ends with a zero byte of its own, so its bytes fit an int
	// only up to one less than the largest.
	Error err = p_bytes == 0x7FFFFFFF ? ERR_OUT_OF_MEMORY : OK;
	ERR_FAIL_COND_V(err != OK, String());
	err = _get_bounded(buf, p_bytes);
	ERR_FAIL_COND_V(err != OK, String());
	buf.push_back(0);
	return String((const char *)buf.ptr());
}

String StreamPeer::get_utf8_string(int p_bytes) {
	if (p_bytes < 0) {
		p_bytes = int32_t(get_u32());
	}
	ERR_FAIL_COND_V(p_bytes < 0, String());

	Vector<uint8_t> buf;
	Error err = _get_bounded(buf, p_bytes);
	ERR_FAIL_COND_V(err != OK, String());

	String ret;
	ret.parse_utf8((const char *)buf.ptr(), buf.size());
	return ret;
}

Variant StreamPeer::get_var(bool p_allow_objects) {
	int len = get_32();
	Vector<uint8_t> var;
	Error err = len < 0 ? ERR_INVALID_PARAMETER : _get_bounded(var, len);
	ERR_FAIL_COND_V(err != OK, Variant());

	Variant ret;
	err = decode_variant(ret, var.ptr(), len, nullptr, p_allow_objects);
	ERR_FAIL_COND_V_MSG(err != OK, Variant(), "Error when trying to decode Variant.");

	return ret;
}

void StreamPeer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("put_data", "data"), &StreamPeer::_put_data);
	ClassDB::bind_method(D_METHOD("put_partial_data", "data"), &StreamPeer::_put_partial_data);

	ClassDB::bind_method(D_METHOD("get_data", "bytes"), &StreamPeer::_get_data);
	ClassDB::bind_method(D_METHOD("get_partial_data", "bytes"), &StreamPeer::_get_partial_data);

	ClassDB::bind_method(D_METHOD("get_available_bytes"), &StreamPeer::get_available_bytes);

	ClassDB::bind_method(D_METHOD("set_big_endian", "enable"), &StreamPeer::set_big_endian);
	ClassDB::bind_method(D_METHOD("is_big_endian_enabled"), &StreamPeer::is_big_endian_enabled);

	ClassDB::bind_method(D_METHOD("put_8", "value"), &StreamPeer::put_8);
	ClassDB::bind_method(D_METHOD("put_u8", "value"), &StreamPeer::put_u8);
	ClassDB::bind_method(D_METHOD("put_16", "value"), &StreamPeer::put_16);
	ClassDB::bind_method(D_METHOD("put_u16", "value"), &StreamPeer::put_u16);
	ClassDB::bind_method(D_METHOD("put_32", "value"), &StreamPeer::put_32);
	ClassDB::bind_method(D_METHOD("put_u32", "value"), &StreamPeer::put_u32);
	ClassDB::bind_method(D_METHOD("put_64", "value"), &StreamPeer::put_64);
	ClassDB::bind_method(D_METHOD("put_u64", "value"), &StreamPeer::put_u64);
	ClassDB::bind_method(D_METHOD("put_float", "value"), &StreamPeer::put_float);
	ClassDB::bind_method(D_METHOD("put_double", "value"), &StreamPeer::put_double);
	ClassDB::bind_method(D_METHOD("put_string", "value"), &StreamPeer::put_string);
	ClassDB::bind_method(D_METHOD("put_utf8_string", "value"), &StreamPeer::put_utf8_string);
	ClassDB::bind_method(D_METHOD("put_var", "value", "full_objects"), &StreamPeer::put_var, DEFVAL(false));

	ClassDB::bind_method(D_METHOD("get_8"), &StreamPeer::get_8);
	ClassDB::bind_method(D_METHOD("get_u8"), &StreamPeer::get_u8);
	ClassDB::bind_method(D_METHOD("get_16"), &StreamPeer::get_16);
	ClassDB::bind_method(D_METHOD("get_u16"), &StreamPeer::get_u16);
	ClassDB::bind_method(D_METHOD("get_32"), &StreamPeer::get_32);
	ClassDB::bind_method(D_METHOD("get_u32"), &StreamPeer::get_u32);
	ClassDB::bind_method(D_METHOD("get_64"), &StreamPeer::get_64);
	ClassDB::bind_method(D_METHOD("get_u64"), &StreamPeer::get_u64);
	ClassDB::bind_method(D_METHOD("get_float"), &StreamPeer::get_float);
	ClassDB::bind_method(D_METHOD("get_double"), &StreamPeer::get_double);
	ClassDB::bind_method(D_METHOD("get_string", "bytes"), &StreamPeer::get_string, DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("get_utf8_string", "bytes"), &StreamPeer::get_utf8_string, DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("get_var", "allow_objects"), &StreamPeer::get_var, DEFVAL(false));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "big_endian"), "set_big_endian", "is_big_endian_enabled");
}
