// The HTTP client on loopback beside libcurl, both against the same nginx
// started here: requests per second over one kept-alive connection, and
// bytes per second on a large body.

#include "core/io/http_client.h"
#include "core/os/memory.h"
#include "core/string_name.h"
#include "drivers/unix/net_socket_posix.h"
#include "platform/linux/os_linux.h"
#include "tests/core/io/http_test_servers.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

namespace {

const size_t LARGE_SIZE = 8 << 20;

// The engine pieces a connection needs, and one nginx for every benchmark
// here; an error text when nginx could not start.
const std::string &http_bench_setup(uint16_t &r_port) {
	static std::unique_ptr<http_test::Nginx> nginx;
	static std::string error;
	if (!nginx) {
		if (!OS::get_singleton()) {
			memnew(OS_Linux);
		}
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		NetSocketPosix::make_default();
		curl_global_init(CURL_GLOBAL_DEFAULT);
		nginx.reset(new http_test::Nginx);
		error = nginx->start();
		if (error.empty()) {
			nginx->write_file("small.txt", std::string(100, 'a'));
			nginx->write_file("large.bin", std::string(LARGE_SIZE, 'b'));
		}
	}
	r_port = nginx->port;
	return error;
}

bool engine_connect(HTTPClient &p_client, uint16_t p_port) {
	p_client.set_blocking_mode(true);
	if (p_client.connect_to_host("127.0.0.1", p_port) != OK) {
		return false;
	}
	while (p_client.get_status() == HTTPClient::STATUS_CONNECTING) {
		p_client.poll();
	}
	return p_client.get_status() == HTTPClient::STATUS_CONNECTED;
}

// One request on the open connection; the body's size.
int64_t engine_get(HTTPClient &p_client, const String &p_url) {
	if (p_client.request(HTTPClient::METHOD_GET, p_url, Vector<String>()) != OK) {
		return -1;
	}
	while (p_client.get_status() == HTTPClient::STATUS_REQUESTING) {
		p_client.poll();
	}
	int64_t total = 0;
	while (p_client.get_status() == HTTPClient::STATUS_BODY) {
		total += p_client.read_response_body_chunk().size();
	}
	return p_client.get_status() == HTTPClient::STATUS_CONNECTED ? total : -1;
}

size_t curl_discard(char *p_data, size_t p_size, size_t p_count, void *p_total) {
	*(size_t *)p_total += p_size * p_count;
	return p_size * p_count;
}

void BM_HTTPClient_KeepAliveRequests(benchmark::State &state) {
	uint16_t port;
	if (!http_bench_setup(port).empty()) {
		state.SkipWithError(http_bench_setup(port).c_str());
		return;
	}
	Ref<HTTPClient> client;
	client.instance();
	if (!engine_connect(*client.ptr(), port)) {
		state.SkipWithError("cannot connect");
		return;
	}
	for (auto _ : state) {
		if (engine_get(*client.ptr(), "/small.txt") != 100) {
			state.SkipWithError("request failed");
			return;
		}
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HTTPClient_KeepAliveRequests);

void BM_Curl_KeepAliveRequests(benchmark::State &state) {
	uint16_t port;
	if (!http_bench_setup(port).empty()) {
		state.SkipWithError(http_bench_setup(port).c_str());
		return;
	}
	CURL *curl = curl_easy_init();
	size_t total = 0;
	const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/small.txt";
	curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, curl_discard);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
	for (auto _ : state) {
		if (curl_easy_perform(curl) != CURLE_OK) {
			state.SkipWithError("request failed");
			break;
		}
	}
	curl_easy_cleanup(curl);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Curl_KeepAliveRequests);

void BM_HTTPClient_LargeBody(benchmark::State &state) {
	uint16_t port;
	if (!http_bench_setup(port).empty()) {
		state.SkipWithError(http_bench_setup(port).c_str());
		return;
	}
	Ref<HTTPClient> client;
	client.instance();
	client->set_read_chunk_size(1 << 20);
	if (!engine_connect(*client.ptr(), port)) {
		state.SkipWithError("cannot connect");
		return;
	}
	for (auto _ : state) {
		if (engine_get(*client.ptr(), "/large.bin") != int64_t(LARGE_SIZE)) {
			state.SkipWithError("request failed");
			return;
		}
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LARGE_SIZE));
}
BENCHMARK(BM_HTTPClient_LargeBody)->Unit(benchmark::kMillisecond);

void BM_Curl_LargeBody(benchmark::State &state) {
	uint16_t port;
	if (!http_bench_setup(port).empty()) {
		state.SkipWithError(http_bench_setup(port).c_str());
		return;
	}
	CURL *curl = curl_easy_init();
	size_t total = 0;
	const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/large.bin";
	curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, curl_discard);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
	for (auto _ : state) {
		if (curl_easy_perform(curl) != CURLE_OK) {
			state.SkipWithError("request failed");
			break;
		}
	}
	curl_easy_cleanup(curl);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LARGE_SIZE));
}
BENCHMARK(BM_Curl_LargeBody)->Unit(benchmark::kMillisecond);

} // namespace
