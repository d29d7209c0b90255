#include "modules/mbedtls/crypto_mbedtls.h"
#include "tests/modules/mbedtls/mbedtls_test_utils.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

#include <gtest/gtest.h>

namespace {

PoolByteArray text_bytes(const std::string &p_text) {
	return pool(std::vector<uint8_t>(p_text.begin(), p_text.end()));
}

std::string hex_of(const PoolByteArray &p_bytes) {
	std::vector<uint8_t> v = elements(p_bytes);
	return hex(v.data(), int(v.size()));
}

Vector<uint8_t> vec(const PoolByteArray &p_bytes) {
	Vector<uint8_t> out;
	for (uint8_t b : elements(p_bytes)) {
		out.push_back(b);
	}
	return out;
}

Vector<uint8_t> sha256_of(const std::string &p_text) {
	Ref<HashingContext> h;
	h.instance();
	h->start(HashingContext::HASH_SHA256);
	h->update(text_bytes(p_text));
	return vec(h->finish());
}

TEST(CryptoInterfaces, WithoutTheModuleCreationGivesNull) {
	crypto_classes_setup();
	ErrorCapture errors;
	EXPECT_EQ(CryptoKey::create(), nullptr);
	EXPECT_EQ(X509Certificate::create(), nullptr);
	EXPECT_EQ(StreamPeerSSL::create(), nullptr);
	EXPECT_EQ(PacketPeerDTLS::create(), nullptr);
	EXPECT_EQ(DTLSServer::create(), nullptr);
	EXPECT_FALSE(StreamPeerSSL::is_available());
	EXPECT_FALSE(PacketPeerDTLS::is_available());
	EXPECT_FALSE(DTLSServer::is_available());
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(ClassDB::instance("CryptoKey"), nullptr);

	EXPECT_EQ(Crypto::create(), nullptr);
	EXPECT_EQ(HMACContext::create(), nullptr);
	Crypto::load_default_certificates("");
	const ErrorLines expected = {
		{ "Method failed. Returning: nullptr", "Crypto is not available when the mbedtls module is disabled." },
		{ "Method failed. Returning: nullptr", "HMACContext is not available when the mbedtls module is disabled." },
	};
	EXPECT_EQ(lines(errors), expected);

	// hmac_digest is the interface's own: two lines and an empty result.
	errors.clear();
	// Crypto is abstract: a bare subclass reaches the interface's own methods.
	struct Facade : Crypto {
		PoolByteArray generate_random_bytes(int) override { return PoolByteArray(); }
		Ref<CryptoKey> generate_rsa(int) override { return Ref<CryptoKey>(); }
		Ref<X509Certificate> generate_self_signed_certificate(Ref<CryptoKey>, String, String, String) override { return Ref<X509Certificate>(); }
		Vector<uint8_t> sign(HashingContext::HashType, Vector<uint8_t>, Ref<CryptoKey>) override { return Vector<uint8_t>(); }
		bool verify(HashingContext::HashType, Vector<uint8_t>, Vector<uint8_t>, Ref<CryptoKey>) override { return false; }
		Vector<uint8_t> encrypt(Ref<CryptoKey>, Vector<uint8_t>) override { return Vector<uint8_t>(); }
		Vector<uint8_t> decrypt(Ref<CryptoKey>, Vector<uint8_t>) override { return Vector<uint8_t>(); }
	};
	Ref<Facade> facade;
	facade.instance();
	EXPECT_EQ(facade->hmac_digest(HashingContext::HASH_SHA256, text_bytes("k"), text_bytes("m")).size(), 0);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[1].error, "Condition \"ctx.is_null()\" is true. Returned: PoolByteArray()");
	EXPECT_EQ(errors.records[1].message, "HMAC is not available without mbedtls module.");

	// Constant-time compare.
	PoolByteArray a = text_bytes(std::string(32, 'a'));
	PoolByteArray b = text_bytes(std::string(31, 'a') + "b");
	EXPECT_TRUE(facade->constant_time_compare(a, a));
	EXPECT_FALSE(facade->constant_time_compare(a, b));
	EXPECT_FALSE(facade->constant_time_compare(a, text_bytes("aa")));
	EXPECT_TRUE(facade->constant_time_compare(PoolByteArray(), PoolByteArray()));

	// Without an implementation the loader yields null silently.
	ResourceFormatLoaderCrypto loader;
	Error err = ERR_BUG;
	EXPECT_TRUE(loader.load("/nonexistent/x.crt", "", &err).is_null());
	EXPECT_EQ(err, ERR_BUG);
}

TEST(CryptoInterfaces, LoaderAndSaverRecognition) {
	ResourceFormatLoaderCrypto loader;
	List<String> exts;
	loader.get_recognized_extensions(&exts);
	ASSERT_EQ(exts.size(), 3);
	EXPECT_EQ(S(exts[0]) + S(exts[1]) + S(exts[2]), "crtkeypub");
	EXPECT_TRUE(loader.handles_type("CryptoKey"));
	EXPECT_TRUE(loader.handles_type("X509Certificate"));
	EXPECT_FALSE(loader.handles_type("Resource"));
	EXPECT_EQ(S(loader.get_resource_type("a/b.PUB")), "CryptoKey");
	EXPECT_EQ(S(loader.get_resource_type("a/b.key")), "CryptoKey");
	EXPECT_EQ(S(loader.get_resource_type("a/b.Crt")), "X509Certificate");
	EXPECT_EQ(S(loader.get_resource_type("a/b.pem")), "");

	ResourceFormatSaverCrypto saver;
	ErrorCapture errors;
	Ref<Resource> other;
	other.instance();
	EXPECT_FALSE(saver.recognize(other));
	EXPECT_EQ(saver.save("x.key", other), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: ERR_INVALID_PARAMETER");
}

TEST_F(MbedTLSTest, HmacKnownDigestsAndRefusals) {
	Ref<Crypto> crypto = Ref<Crypto>(Crypto::create());
	ASSERT_TRUE(crypto.is_valid());
	EXPECT_EQ(S(crypto->get_class()), "Crypto");
	// RFC 2202 and RFC 4231, test case 2.
	EXPECT_EQ(hex_of(crypto->hmac_digest(HashingContext::HASH_SHA1, text_bytes("Jefe"), text_bytes("what do ya want for nothing?"))), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
	EXPECT_EQ(hex_of(crypto->hmac_digest(HashingContext::HASH_SHA256, text_bytes("Jefe"), text_bytes("what do ya want for nothing?"))), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
	// An empty message is a valid input.
	ErrorCapture errors;
	EXPECT_EQ(hex_of(crypto->hmac_digest(HashingContext::HASH_SHA256, text_bytes("key"), PoolByteArray())), "5d5d139563c95b5967b9bd9a8c9b233a9dedb45072794cd232dc1b74832607d0");
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(crypto->hmac_digest(HashingContext::HASH_MD5, text_bytes("k"), text_bytes("m")).size(), 0);
	EXPECT_EQ(crypto->hmac_digest(HashingContext::HASH_SHA1, PoolByteArray(), text_bytes("m")).size(), 0);
	const ErrorLines expected = {
		{ "Condition \"!allowed\" is true. Returned: ERR_INVALID_PARAMETER", "Unsupported hash type." },
		{ "Condition \"err != OK\" is true. Returned: PoolByteArray()", "" },
		{ "Condition \"p_key.empty()\" is true. Returned: ERR_INVALID_PARAMETER", "Key must not be empty." },
		{ "Condition \"err != OK\" is true. Returned: PoolByteArray()", "" },
	};
	EXPECT_EQ(lines(errors), expected);

	// The context's own states.
	errors.clear();
	Ref<HMACContext> ctx = Ref<HMACContext>(HMACContext::create());
	EXPECT_EQ(ctx->update(text_bytes("x")), ERR_INVALID_DATA);
	EXPECT_EQ(ctx->finish().size(), 0);
	ASSERT_EQ(ctx->start(HashingContext::HASH_SHA256, text_bytes("Jefe")), OK);
	EXPECT_EQ(ctx->start(HashingContext::HASH_SHA256, text_bytes("Jefe")), ERR_FILE_ALREADY_IN_USE);
	EXPECT_EQ(ctx->update(text_bytes("what do ya want ")), OK);
	EXPECT_EQ(ctx->update(text_bytes("for nothing?")), OK);
	EXPECT_EQ(hex_of(ctx->finish()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
	EXPECT_EQ(ctx->start(HashingContext::HashType(7), text_bytes("k")), ERR_INVALID_PARAMETER);
	std::vector<std::string> messages;
	for (const ErrorRecord &r : errors.records) {
		messages.push_back(r.message);
	}
	const std::vector<std::string> expected_messages = { "Start must be called before update.", "Start must be called before finish.", "HMACContext already started.", "Invalid hash type.", "Unsupported hash type." };
	EXPECT_EQ(messages, expected_messages);
}

TEST_F(MbedTLSTest, RsaKeysSaveLoadSignVerifyEncryptDecrypt) {
	const std::string dir = make_temp_dir("quarn_keys");
	ASSERT_FALSE(dir.empty());
	Ref<Crypto> crypto = Ref<Crypto>(Crypto::create());
	Ref<CryptoKey> fresh = Ref<CryptoKey>(CryptoKey::create());
	EXPECT_TRUE(fresh->is_public_only());
	EXPECT_EQ(S(fresh->get_class()), "CryptoKey");

	Ref<CryptoKey> key = crypto->generate_rsa(1024);
	ASSERT_TRUE(key.is_valid());
	EXPECT_FALSE(key->is_public_only());

	// Through the resource saver: "pub" writes the public half only.
	ASSERT_EQ(ResourceSaver::save(String((dir + "/k.key").c_str()), key), OK);
	ASSERT_EQ(ResourceSaver::save(String((dir + "/k.pub").c_str()), key), OK);
	EXPECT_EQ(read_text_file(dir + "/k.key").rfind("-----BEGIN RSA PRIVATE KEY-----", 0), 0u);
	EXPECT_EQ(read_text_file(dir + "/k.pub").rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
	EXPECT_EQ(read_text_file(dir + "/k.key"), S(key->save_to_string(false)));

	Ref<CryptoKey> pub = ResourceLoader::load(String((dir + "/k.pub").c_str()));
	ASSERT_TRUE(pub.is_valid());
	EXPECT_TRUE(pub->is_public_only());
	Ref<CryptoKey> priv = ResourceLoader::load(String((dir + "/k.key").c_str()));
	ASSERT_TRUE(priv.is_valid());
	EXPECT_FALSE(priv->is_public_only());

	const Vector<uint8_t> hash = sha256_of("quarn");
	Vector<uint8_t> sig = crypto->sign(HashingContext::HASH_SHA256, hash, priv);
	EXPECT_EQ(sig.size(), 128);
	EXPECT_TRUE(crypto->verify(HashingContext::HASH_SHA256, hash, sig, pub));
	Vector<uint8_t> other = sha256_of("quarm");
	EXPECT_FALSE(crypto->verify(HashingContext::HASH_SHA256, other, sig, pub));

	Vector<uint8_t> msg = vec(text_bytes("secret"));
	Vector<uint8_t> ct = crypto->encrypt(pub, msg);
	EXPECT_EQ(ct.size(), 128);
	Vector<uint8_t> back = crypto->decrypt(priv, ct);
	EXPECT_EQ(std::string((const char *)back.ptr(), size_t(back.size())), "secret");

	// MD5 hashes can be signed (unlike HMAC).
	EXPECT_EQ(crypto->sign(HashingContext::HASH_MD5, Vector<uint8_t>(vec(text_bytes(std::string(16, 'x')))), priv).size(), 128);

	ErrorCapture errors;
	EXPECT_EQ(crypto->sign(HashingContext::HASH_SHA256, sig, pub).size(), 0);
	EXPECT_EQ(crypto->decrypt(pub, ct).size(), 0);
	EXPECT_EQ(crypto->sign(HashingContext::HASH_SHA256, vec(text_bytes(std::string(31, 'x'))), priv).size(), 0);
	EXPECT_EQ(crypto->sign(HashingContext::HASH_SHA256, hash, Ref<CryptoKey>()).size(), 0);
	std::vector<std::string> messages;
	for (const ErrorRecord &r : errors.records) {
		messages.push_back(r.message);
	}
	const std::vector<std::string> expected = {
		"Invalid hash provided. Size must be 32",
		"Invalid key provided. Cannot decrypt using a public_only key.",
		"Invalid hash provided. Size must be 32",
		"Invalid key provided.",
	};
	EXPECT_EQ(messages, expected);
}

TEST_F(MbedTLSTest, CertificatesChainsAndFailedLoads) {
	const TestPKI &pki = TestPKI::get();
	ASSERT_TRUE(pki.ok);
	const std::string dir = make_temp_dir("quarn_certs");

	// Three PEM certificates load as a chain of three and save back in order.
	Ref<X509Certificate> chain = Ref<X509Certificate>(X509Certificate::create());
	ASSERT_EQ(chain->load(String(pki.path("three.crt").c_str())), OK);
	EXPECT_EQ(static_cast<X509CertificateMbedTLS *>(chain.ptr())->get_chain_length(), 3);
	ASSERT_EQ(ResourceSaver::save(String((dir + "/copy.CRT").c_str()), chain), OK);
	EXPECT_EQ(read_text_file(dir + "/copy.CRT"), read_text_file(pki.path("three.crt")));

	// A key made by openssl loads (the file has no terminating zero).
	Ref<CryptoKey> key = Ref<CryptoKey>(CryptoKey::create());
	EXPECT_EQ(key->load(String(pki.path("server.key").c_str())), OK);

	// A corrupt key file fails visibly: no object, the module's error code.
	std::ofstream(dir + "/bad.key") << "not a key";
	ErrorCapture errors;
	Error err = OK;
	Ref<Resource> bad = ResourceLoader::load(String((dir + "/bad.key").c_str()), "", false, &err);
	EXPECT_TRUE(bad.is_null());
	EXPECT_EQ(err, FAILED);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message.rfind("Error parsing key '", 0), 0u);

	errors.clear();
	Ref<X509Certificate> missing = Ref<X509Certificate>(X509Certificate::create());
	EXPECT_EQ(missing->load("/nonexistent/file.crt"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.last().message, "Cannot open X509CertificateMbedTLS file '/nonexistent/file.crt'.");

	// A public-only key is offered only as "pub".
	ResourceFormatSaverCrypto saver;
	List<String> exts;
	saver.get_recognized_extensions(Ref<CryptoKey>(CryptoKey::create()), &exts);
	ASSERT_EQ(exts.size(), 1);
	EXPECT_EQ(S(exts[0]), "pub");
}

TEST_F(MbedTLSTest, SelfSignedCertificateAndScriptDefaults) {
	Object *obj = ClassDB::instance("Crypto");
	ASSERT_NE(obj, nullptr);
	Ref<Crypto> crypto = Ref<Crypto>(Object::cast_to<Crypto>(obj));
	Ref<CryptoKey> key = crypto->generate_rsa(1024);
	Variant cert_v = net_call(crypto.ptr(), "generate_self_signed_certificate", { Variant(RefPtr(key)) });
	Ref<X509Certificate> cert = Ref<X509Certificate>(cert_v.operator RefPtr());
	ASSERT_TRUE(cert.is_valid());
	// The implementation's chain: one certificate authority, path length 0.
	X509CertificateMbedTLS *impl = dynamic_cast<X509CertificateMbedTLS *>(cert.ptr());
	ASSERT_NE(impl, nullptr);
	EXPECT_EQ(impl->get_chain_length(), 1);

	const std::string dir = make_temp_dir("quarn_selfsigned");
	ASSERT_EQ(cert->save(String((dir + "/c.crt").c_str())), OK);
	FILE *p = popen(("openssl x509 -noout -subject -issuer -dates -serial -text -in " + dir + "/c.crt").c_str(), "r");
	std::string out;
	char buf[512];
	while (fgets(buf, sizeof(buf), p)) {
		out += buf;
	}
	pclose(p);
	EXPECT_NE(out.find("subject=CN = myserver, O = myorganisation, C = IT"), std::string::npos) << out;
	EXPECT_NE(out.find("issuer=CN = myserver, O = myorganisation, C = IT"), std::string::npos);
	EXPECT_NE(out.find("notBefore=Jan  1 00:00:00 2014 GMT"), std::string::npos);
	EXPECT_NE(out.find("notAfter=Jan  1 00:00:00 2034 GMT"), std::string::npos);
	EXPECT_NE(out.find("CA:TRUE, pathlen:0"), std::string::npos);
	EXPECT_NE(out.find("sha256WithRSAEncryption"), std::string::npos);

	ErrorCapture errors;
	EXPECT_TRUE(crypto->generate_self_signed_certificate(Ref<CryptoKey>(), "CN=x", "20140101000000", "20340101000000").is_null());
	EXPECT_EQ(errors.last().message, "Invalid private key argument.");

	// Random bytes: exactly the size asked, also past one draw of the generator.
	EXPECT_EQ(crypto->generate_random_bytes(5000).size(), 5000);
}

TEST_F(MbedTLSTest, DefaultCertificatesLoadOnce) {
	PrintCapture prints;
	ErrorCapture errors;
	Crypto::load_default_certificates("");
	X509CertificateMbedTLS *certs = CryptoMbedTLS::get_default_certificates();
	ASSERT_NE(certs, nullptr);
	EXPECT_GT(certs->get_chain_length(), 50);
	Crypto::load_default_certificates("/nonexistent.crt");
	EXPECT_EQ(CryptoMbedTLS::get_default_certificates(), certs);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"default_certs != nullptr\" is true.");
}

TEST_F(MbedTLSTest, ScriptInterfacesMatchTheirMethodLists) {
	struct Expect {
		const char *cls;
		std::vector<const char *> methods;
	} cases[] = {
		{ "CryptoKey", { "save", "load", "is_public_only", "save_to_string", "load_from_string" } },
		{ "X509Certificate", { "save", "load" } },
		{ "HMACContext", { "start", "update", "finish" } },
		{ "Crypto", { "generate_random_bytes", "generate_rsa", "generate_self_signed_certificate", "sign", "verify", "encrypt", "decrypt", "hmac_digest", "constant_time_compare" } },
		{ "HashingContext", { "start", "update", "finish" } },
		{ "AESContext", { "start", "update", "get_iv_state", "finish" } },
		{ "StreamPeerSSL", { "poll", "accept_stream", "connect_to_stream", "get_status", "disconnect_from_stream", "set_blocking_handshake_enabled", "is_blocking_handshake_enabled" } },
		{ "PacketPeerDTLS", { "poll", "connect_to_peer", "get_status", "disconnect_from_peer" } },
		{ "DTLSServer", { "setup", "take_connection" } },
	};
	for (const Expect &c : cases) {
		List<MethodInfo> methods;
		ClassDB::get_method_list(c.cls, &methods, true);
		std::vector<std::string> got;
		for (const List<MethodInfo>::Element *e = methods.front(); e; e = e->next()) {
			got.push_back(S(e->get().name));
		}
		std::vector<std::string> want(c.methods.begin(), c.methods.end());
		EXPECT_EQ(got, want) << c.cls;
	}
	// The script defaults: DTLS and TLS both check certificates unless told not to.
	MethodBind *tls = ClassDB::get_method("StreamPeerSSL", "connect_to_stream");
	ASSERT_NE(tls, nullptr);
	EXPECT_EQ(tls->get_default_argument(1), Variant(true));
	MethodBind *dtls = ClassDB::get_method("PacketPeerDTLS", "connect_to_peer");
	ASSERT_NE(dtls, nullptr);
	EXPECT_EQ(dtls->get_default_argument(1), Variant(true));
	bool found = false;
	EXPECT_EQ(ClassDB::get_integer_constant("StreamPeerSSL", "STATUS_ERROR_HOSTNAME_MISMATCH", &found), 4);
	EXPECT_TRUE(found);
}

} // namespace
