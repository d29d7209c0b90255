#ifndef FILE_ACCESS_NETWORK_H
#define FILE_ACCESS_NETWORK_H

#include "core/io/stream_peer_tcp.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <atomic>

class FileAccessNetwork;

// The connection to the editor's file server of a game started with a
// remote file system: one TCP connection, a queue of page requests, and a
// thread that sends the queue and reads every response. One per process.
class FileAccessNetworkClient {
	struct BlockRequest {
		int32_t id;
		uint64_t offset;
		int32_t size;
	};

	List<BlockRequest> block_requests;

	Semaphore sem;
	Thread thread;
	bool quit = false;
	Mutex mutex;
	Mutex blockrequest_mutex;
	Map<int, FileAccessNetwork *> accesses;
	Ref<StreamPeerTCP> client;
	int32_t last_id = 0;
	// Set by the client thread when the connection fails or the server
	// answers out of protocol. Every waiting file is then released, and no
	// request waits any more.
	std::atomic<bool> failed{ false };

	Vector<uint8_t> block;

	void _thread_func();
	static void _thread_func(void *s);
	// Sends the queued block requests in queue order and empties the queue.
	void _send_queued_requests();
	// Reads and drops p_bytes of the connection in bounded pieces.
	bool _skip_bytes(uint64_t p_bytes);
	void _fail();

	void put_32(int p_32);
	void put_64(int64_t p_64);
	int get_32();
	int64_t get_64();

	friend class FileAccessNetwork;
	static FileAccessNetworkClient *singleton;

public:
	static FileAccessNetworkClient *get_singleton() { return singleton; }

	void lock_mutex();
	void unlock_mutex();

	Error connect(const String &p_host, int p_port, const String &p_password = "");

	FileAccessNetworkClient();
	~FileAccessNetworkClient();
};

// A read-only file served by the remote file system, read in pages fetched
// on demand with read-ahead.
class FileAccessNetwork : public FileAccess {
	Semaphore sem;
	Semaphore page_sem;
	Mutex buffer_mutex;
	bool opened = false;
	uint64_t total_size = 0;
	mutable uint64_t pos = 0;
	int32_t id = -1;
	mutable bool eof_flag = false;
	mutable int32_t page_size = 0;
	mutable int32_t read_ahead = 0;

	mutable int64_t waiting_on_page = -1;
	mutable int64_t last_page = -1;
	mutable const uint8_t *last_page_buff = nullptr;

	struct Page {
		bool queued = false;
		Vector<uint8_t> buffer;
	};

	// Pages of the open file that were requested or have come, by index.
	// Kept sparse: the file's length is the server's word, and a dense table
	// would be sized by it.
	mutable Map<int64_t, Page> pages;
	uint64_t page_count = 0;

	mutable Error response = OK;
	uint64_t exists_modtime = 0;

	friend class FileAccessNetworkClient;
	void _queue_page(int64_t p_page) const;
	void _respond(uint64_t p_len, Error p_status);
	void _set_block(uint64_t p_offset, const Vector<uint8_t> &p_block);
	// The size the page at p_offset must have; -1 when outside the file.
	int64_t _expected_block_size(uint64_t p_offset) const;
	// Waits on p_sem; false when the connection failed meanwhile.
	bool _wait(const Semaphore &p_sem) const;

protected:
	uint32_t _get_unix_permissions(const String &p_file) override;
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;
	uint64_t _get_modified_time(const String &p_file) override;
	Error _open(const String &p_path, int p_mode_flags) override;

public:
	void close() override;
	bool is_open() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;

	bool eof_reached() const override;

	uint8_t get_8() const override;
	int64_t get_buffer(uint8_t *p_dst, int64_t p_length) const override;

	Error get_error() const override;

	void flush() override;
	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_path) override;

	static void configure();

	FileAccessNetwork();
	~FileAccessNetwork() override;
};

#endif // FILE_ACCESS_NETWORK_H
