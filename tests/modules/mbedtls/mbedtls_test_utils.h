#ifndef MBEDTLS_TEST_UTILS_H
#define MBEDTLS_TEST_UTILS_H

// Shared set-up of the TLS module's tests: the crypto classes registered and
// the module's hooks installed per test, a test certificate authority made
// with openssl in a temporary folder, and openssl servers started as child
// processes on loopback.

#include "core/crypto/aes_context.h"
#include "core/crypto/crypto.h"
#include "core/crypto/hashing_context.h"
#include "core/io/dtls_server.h"
#include "core/io/packet_peer_dtls.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer_ssl.h"
#include "drivers/unix/file_access_unix.h"
#include "modules/mbedtls/register_types.h"
#include "tests/core/io/net_test_utils.h"
#include "tests/core/test_os.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char **environ;

inline void crypto_classes_setup() {
	net_test_setup();
	ClassDB::register_class<HashingContext>();
	ClassDB::register_class<AESContext>();
	ClassDB::register_custom_instance_class<X509Certificate>();
	ClassDB::register_custom_instance_class<CryptoKey>();
	ClassDB::register_custom_instance_class<HMACContext>();
	ClassDB::register_custom_instance_class<Crypto>();
	ClassDB::register_custom_instance_class<StreamPeerSSL>();
	ClassDB::register_custom_instance_class<PacketPeerDTLS>();
	ClassDB::register_custom_instance_class<DTLSServer>();
}

// The module registered for one test, with the key and certificate
// resource formats and real files; its default certificates are unloaded
// again at the end.
class MbedTLSTest : public ::testing::Test {
protected:
	TestOS os;
	Ref<ResourceFormatLoaderCrypto> loader;
	Ref<ResourceFormatSaverCrypto> saver;

	void SetUp() override {
		crypto_classes_setup();
		FileAccessUnix::make_default_unix();
		register_mbedtls_types();
		loader.instance();
		saver.instance();
		ResourceLoader::add_resource_format_loader(loader);
		ResourceSaver::add_resource_format_saver(saver);
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(loader);
		ResourceSaver::remove_resource_format_saver(saver);
		unregister_mbedtls_types();
	}
};

inline std::string read_text_file(const std::string &p_path) {
	std::ifstream f(p_path, std::ios::binary);
	std::stringstream ss;
	ss << f.rdbuf();
	return ss.str();
}

inline int run_quiet(const std::string &p_cmd) {
	return std::system((p_cmd + " >/dev/null 2>&1").c_str());
}

// A certificate authority, a server certificate it signed for "localhost"
// and 127.0.0.1, and a self-signed certificate for the same names that no
// one trusts. Made once per test program.
struct TestPKI {
	std::string dir;
	bool ok = false;

	std::string path(const char *p_name) const { return dir + "/" + p_name; }

	static const TestPKI &get() {
		static TestPKI pki = make();
		return pki;
	}

	static TestPKI make() {
		TestPKI p;
		p.dir = make_temp_dir("quarn_pki");
		if (p.dir.empty()) {
			return p;
		}
		const std::string d = p.dir;
		const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
		std::ofstream(d + "/ext.cnf") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
		p.ok = run_quiet("openssl req -x509" + ec + "-keyout " + d + "/ca.key -out " + d + "/ca.crt -days 30 -subj /CN=QuarnTestCA") == 0 &&
		       run_quiet("openssl req" + ec + "-keyout " + d + "/server.key -out " + d + "/server.csr -subj /CN=localhost") == 0 &&
		       run_quiet("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.crt -CAkey " + d + "/ca.key -CAcreateserial -out " + d + "/server.crt -days 30 -extfile " + d + "/ext.cnf") == 0 &&
		       run_quiet("openssl req -x509" + ec + "-keyout " + d + "/other.key -out " + d + "/other.crt -days 30 -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1") == 0 &&
		       run_quiet("sh -c 'cat " + d + "/server.crt " + d + "/ca.crt " + d + "/server.crt > " + d + "/three.crt'") == 0;
		return p;
	}
};

// An openssl program run as a child with a pipe on its standard input (kept
// open, so that a server does not stop at its end); ended in the destructor.
class ChildProcess {
	pid_t pid = -1;
	int stdin_fd = -1;

public:
	bool start(const std::vector<std::string> &p_args) {
		int fds[2];
		if (pipe(fds) != 0) {
			return false;
		}
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
		posix_spawn_file_actions_addclose(&actions, fds[1]);
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
		std::vector<char *> argv;
		for (const std::string &a : p_args) {
			argv.push_back(const_cast<char *>(a.c_str()));
		}
		argv.push_back(nullptr);
		int res = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		close(fds[0]);
		stdin_fd = fds[1];
		if (res != 0) {
			pid = -1;
		}
		return res == 0;
	}
	~ChildProcess() {
		if (pid > 0) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
		if (stdin_fd >= 0) {
			close(stdin_fd);
		}
	}
};

// A TCP connection to a loopback port, retried until the server listens.
inline Ref<StreamPeerTCP> tcp_connect_loopback(uint16_t p_port) {
	Ref<StreamPeerTCP> tcp;
	for (int attempt = 0; attempt < 100; attempt++) {
		tcp.instance();
		tcp->connect_to_host(IP_Address("127.0.0.1"), p_port);
		bool done = wait_until([&]() { return tcp->get_status() != StreamPeerTCP::STATUS_CONNECTING; });
		if (done && tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED) {
			return tcp;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return Ref<StreamPeerTCP>();
}

#endif // MBEDTLS_TEST_UTILS_H
