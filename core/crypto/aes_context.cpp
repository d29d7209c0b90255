#include "core/crypto/aes_context.h"

#include "core/class_db.h"

Error AESContext::start(Mode p_mode, PoolVector<uint8_t> p_key, PoolVector<uint8_t> p_iv) {
	ERR_FAIL_COND_V_MSG(mode != MODE_MAX, ERR_ALREADY_IN_USE, "AESContext already started. Call 'finish' before starting a new one.");
	ERR_FAIL_COND_V_MSG(p_mode < 0 || p_mode >= MODE_MAX, ERR_INVALID_PARAMETER, "Invalid mode requested.");
	// Key check.
	int key_bits = p_key.size() << 3;
	ERR_FAIL_COND_V_MSG(key_bits != 128 && key_bits != 256, ERR_INVALID_PARAMETER, "AES key must be either 16 or 32 bytes");
	// Initialization vector.
	if (p_mode == MODE_CBC_ENCRYPT || p_mode == MODE_CBC_DECRYPT) {
		ERR_FAIL_COND_V_MSG(p_iv.size() != 16, ERR_INVALID_PARAMETER, "The initialization vector (IV) must be exactly 16 bytes.");
		iv_state.resize(0);
		iv_state.append_array(p_iv);
	}
	// Both accepted key lengths are valid for the cipher, so this cannot fail.
	PoolVector<uint8_t>::Read r = p_key.read();
	if (p_mode == MODE_ECB_DECRYPT || p_mode == MODE_CBC_DECRYPT) {
		ctx.set_decode_key(r.ptr(), key_bits);
	} else {
		ctx.set_encode_key(r.ptr(), key_bits);
	}
	mode = p_mode;
	return OK;
}

PoolVector<uint8_t> AESContext::update(PoolVector<uint8_t> p_src) {
	ERR_FAIL_COND_V_MSG(mode < 0 || mode >= MODE_MAX, PoolByteArray(), "AESContext not started. Call 'start' before calling 'update'.");
	int len = p_src.size();
	ERR_FAIL_COND_V_MSG(len % 16, PoolByteArray(), "The number of bytes to be encrypted must be multiple of 16. Add padding if needed");

	PoolVector<uint8_t> out;
	out.resize(len);
	if (len == 0) {
		return out;
	}
	PoolVector<uint8_t>::Read r = p_src.read();
	PoolVector<uint8_t>::Write w = out.write();
	Error err = OK;
	switch (mode) {
		case MODE_ECB_ENCRYPT: {
			for (int i = 0; i < len; i += 16) {
				err = ctx.encrypt_ecb(r.ptr() + i, w.ptr() + i);
				ERR_FAIL_COND_V(err != OK, PoolByteArray());
			}
		} break;
		case MODE_ECB_DECRYPT: {
			for (int i = 0; i < len; i += 16) {
				err = ctx.decrypt_ecb(r.ptr() + i, w.ptr() + i);
				ERR_FAIL_COND_V(err != OK, PoolByteArray());
			}
		} break;
		case MODE_CBC_ENCRYPT: {
			PoolVector<uint8_t>::Write iv = iv_state.write();
			err = ctx.encrypt_cbc(len, iv.ptr(), r.ptr(), w.ptr());
			ERR_FAIL_COND_V(err != OK, PoolByteArray());
		} break;
		case MODE_CBC_DECRYPT: {
			PoolVector<uint8_t>::Write iv = iv_state.write();
			err = ctx.decrypt_cbc(len, iv.ptr(), r.ptr(), w.ptr());
			ERR_FAIL_COND_V(err != OK, PoolByteArray());
		} break;
		case MODE_MAX:
			break;
	}
	return out;
}

PoolVector<uint8_t> AESContext::get_iv_state() {
	ERR_FAIL_COND_V_MSG(mode != MODE_CBC_ENCRYPT && mode != MODE_CBC_DECRYPT, PoolByteArray(), "Calling 'get_iv_state' only makes sense when the context is started in CBC mode.");
	PoolVector<uint8_t> out;
	out.append_array(iv_state);
	return out;
}

void AESContext::finish() {
	mode = MODE_MAX;
	iv_state.resize(0);
}

void AESContext::_bind_methods() {
	ClassDB::bind_method(D_METHOD("start", "mode", "key", "iv"), &AESContext::start, DEFVAL(PoolVector<uint8_t>()));
	ClassDB::bind_method(D_METHOD("update", "src"), &AESContext::update);
	ClassDB::bind_method(D_METHOD("get_iv_state"), &AESContext::get_iv_state);
	ClassDB::bind_method(D_METHOD("finish"), &AESContext::finish);

	BIND_ENUM_CONSTANT(MODE_ECB_ENCRYPT);
	BIND_ENUM_CONSTANT(MODE_ECB_DECRYPT);
	BIND_ENUM_CONSTANT(MODE_CBC_ENCRYPT);
	BIND_ENUM_CONSTANT(MODE_CBC_DECRYPT);
	BIND_ENUM_CONSTANT(MODE_MAX);
}
