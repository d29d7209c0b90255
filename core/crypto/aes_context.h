#ifndef AES_CONTEXT_H
#define AES_CONTEXT_H

#include "core/crypto/crypto_core.h"
#include "core/reference.h"
#include "core/type_info.h"

// AES with a 128- or 256-bit key in ECB or CBC mode, without padding: start
// with a mode and a key (and an IV for CBC), update with chunks whose length
// is a multiple of 16, finish. The CBC chunks form one continuous stream.
class AESContext : public Reference {
	QNCLASS(AESContext, Reference);

public:
	enum Mode : int {
		MODE_ECB_ENCRYPT,
		MODE_ECB_DECRYPT,
		MODE_CBC_ENCRYPT,
		MODE_CBC_DECRYPT,
		MODE_MAX
	};

private:
	Mode mode = MODE_MAX;
	CryptoCore::AESContext ctx;
	// The running CBC IV: 16 bytes while a CBC mode runs, else empty.
	PoolVector<uint8_t> iv_state;

protected:
	static void _bind_methods();

public:
	Error start(Mode p_mode, PoolVector<uint8_t> p_key, PoolVector<uint8_t> p_iv = PoolVector<uint8_t>());
	PoolVector<uint8_t> update(PoolVector<uint8_t> p_src);
	PoolVector<uint8_t> get_iv_state();
	void finish();

	AESContext() {}
};

VARIANT_ENUM_CAST(AESContext::Mode)

#endif // AES_CONTEXT_H
