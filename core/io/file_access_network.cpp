#include "core/io/file_access_network.h"

#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/os/os.h"
#include "core/project_settings.h"

FileAccessNetworkClient *FileAccessNetworkClient::singleton = nullptr;

namespace {

enum Command {
	COMMAND_OPEN_FILE,
	COMMAND_READ_BLOCK,
	COMMAND_CLOSE,
	COMMAND_FILE_EXISTS,
	COMMAND_GET_MODTIME,
};

enum ResponseType {
	RESPONSE_OPEN,
	RESPONSE_DATA,
	RESPONSE_FILE_EXISTS,
	RESPONSE_GET_MODTIME,
};

int _setting_or(const char *p_name, int p_default) {
	const ProjectSettings *ps = ProjectSettings::get_singleton();
	const Variant v = ps ? ps->get_setting(p_name) : Variant();
	return v.get_type() == Variant::NIL ? p_default : int(v);
}

} // namespace

void FileAccessNetworkClient::lock_mutex() {
	mutex.lock();
}

void FileAccessNetworkClient::unlock_mutex() {
	mutex.unlock();
}

void FileAccessNetworkClient::put_32(int p_32) {
	uint8_t buf[4];
	encode_uint32(p_32, buf);
	client->put_data(buf, 4);
}

void FileAccessNetworkClient::put_64(int64_t p_64) {
	uint8_t buf[8];
	encode_uint64(p_64, buf);
	client->put_data(buf, 8);
}

int FileAccessNetworkClient::get_32() {
	uint8_t buf[4];
	if (client->get_data(buf, 4) != OK) {
		failed = true;
		return 0;
	}
	return decode_uint32(buf);
}

int64_t FileAccessNetworkClient::get_64() {
	uint8_t buf[8];
	if (client->get_data(buf, 8) != OK) {
		failed = true;
		return 0;
	}
	return decode_uint64(buf);
}

bool FileAccessNetworkClient::_skip_bytes(uint64_t p_bytes) {
	uint8_t buf[4096];
	while (p_bytes > 0) {
		const int n = int(MIN(p_bytes, uint64_t(sizeof(buf))));
		if (client->get_data(buf, n) != OK) {
			return false;
		}
		p_bytes -= n;
	}
	return true;
}

void FileAccessNetworkClient::_send_queued_requests() {
	MutexLock lock(blockrequest_mutex);
	while (block_requests.size()) {
		const BlockRequest br = block_requests.front()->get();
		block_requests.pop_front();
		put_32(br.id);
		put_32(COMMAND_READ_BLOCK);
		put_64(br.offset);
		put_32(br.size);
	}
}

void FileAccessNetworkClient::_fail() {
	// Called with the connection lock held. Every file that waits for an
	// answer or a page is woken; each sees the failure and gives up.
	failed = true;
	for (Map<int, FileAccessNetwork *>::Element *E = accesses.front(); E; E = E->next()) {
		E->get()->sem.post();
		E->get()->page_sem.post();
	}
}

void FileAccessNetworkClient::_thread_func() {
	client->set_no_delay(true);
	while (!quit) {
		sem.wait();
		if (quit) {
			break;
		}

		MutexLock lock(mutex);
		_send_queued_requests();

		const int id = get_32();
		const int response = get_32();
		if (failed) {
			// The connection broke or stayed silent beyond its time-out.
			_fail();
			break;
		}

		FileAccessNetwork *fa = nullptr;
		if (response != RESPONSE_DATA) {
			if (!accesses.has(id)) {
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!accesses.has(id)\" is true.");
				_fail();
				break;
			}
			fa = accesses[id];
		}

		switch (response) {
			case RESPONSE_OPEN: {
				const uint32_t status = uint32_t(get_32());
				if (status != OK) {
					fa->_respond(0, status < uint32_t(ERR_MAX) ? Error(status) : FAILED);
				} else {
					const uint64_t len = uint64_t(get_64());
					fa->_respond(len, OK);
				}
				if (!failed) {
					fa->sem.post();
				}
			} break;
			case RESPONSE_DATA: {
				const uint64_t offset = uint64_t(get_64());
				const uint32_t len = uint32_t(get_32());
				if (failed) {
					break;
				}
				FileAccessNetwork **owner = accesses.getptr(id);
				// The count is the server's: bytes are taken into memory only
				// for a page of the size the file expects, else read and dropped.
				if (owner && (*owner)->_expected_block_size(offset) == int64_t(len)) {
					block.resize(len);
					if (client->get_data(block.ptrw(), len) != OK) {
						failed = true;
						break;
					}
					(*owner)->_set_block(offset, block);
				} else {
					const bool in_file = owner && (*owner)->_expected_block_size(offset) >= 0;
					if (owner) {
						// Reports what is wrong with the block.
						(*owner)->_set_block(offset, Vector<uint8_t>());
					}
					if (!_skip_bytes(len) || in_file) {
						// A page of the open file came with the wrong size: it
						// will not come again, and its reader would wait for it
						// for good.
						failed = true;
					}
				}
			} break;
			case RESPONSE_FILE_EXISTS: {
				const int status = get_32();
				fa->exists_modtime = status != 0;
				if (!failed) {
					fa->sem.post();
				}
			} break;
			case RESPONSE_GET_MODTIME: {
				const uint64_t status = uint64_t(get_64());
				fa->exists_modtime = status;
				if (!failed) {
					fa->sem.post();
				}
			} break;
			default:
				break;
		}

		if (failed) {
			_fail();
			break;
		}
	}
}

void FileAccessNetworkClient::_thread_func(void *s) {
	FileAccessNetworkClient *self = static_cast<FileAccessNetworkClient *>(s);
	self->_thread_func();
}

Error FileAccessNetworkClient::connect(const String &p_host, int p_port, const String &p_password) {
	IP_Address ip;
	if (p_host.is_valid_ip_address()) {
		ip = p_host;
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_host);
	}

	Error err = client->connect_to_host(ip, uint16_t(p_port));
	ERR_FAIL_COND_V_MSG(err != OK, err, "Cannot connect to host with IP: " + String(ip) + " and port: " + itos(p_port));
	// The TCP peer gives up by itself after its connect time-out.
	while (client->get_status() == StreamPeerTCP::STATUS_CONNECTING) {
		OS::get_singleton()->delay_usec(1000);
	}
	if (client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		return ERR_CANT_CONNECT;
	}

	// The protocol sends the password as it is; it is never printed.
	const CharString cs = p_password.utf8();
	put_32(cs.length());
	client->put_data((const uint8_t *)cs.get_data(), cs.length());

	// A silent server ends this read at the TCP peer's time-out.
	const int status = get_32();
	if (failed) {
		client->disconnect_from_host();
		return ERR_CANT_CONNECT;
	}
	if (status != 0) {
		client->disconnect_from_host();
		return ERR_INVALID_PARAMETER;
	}

	thread.start(_thread_func, this);
	return OK;
}

FileAccessNetworkClient::FileAccessNetworkClient() {
	singleton = this;
	client.instance();
}

FileAccessNetworkClient::~FileAccessNetworkClient() {
	if (thread.is_started()) {
		quit = true;
		sem.post();
		thread.wait_to_finish();
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void FileAccessNetwork::_set_block(uint64_t p_offset, const Vector<uint8_t> &p_block) {
	const int64_t page = int64_t(p_offset / uint64_t(page_size));
	if (page < 0 || uint64_t(page) >= page_count) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Index page = " + itos(page) + " is out of bounds (pages.size() = " + itos(int64_t(page_count)) + ").");
		return;
	}
	if (uint64_t(page) < page_count - 1) {
		ERR_FAIL_COND(p_block.size() != page_size);
	} else {
		ERR_FAIL_COND(uint64_t(p_block.size()) != total_size - uint64_t(page) * uint64_t(page_size));
	}

	MutexLock lock(buffer_mutex);
	Page &p = pages[page];
	p.buffer = p_block;
	p.queued = false;
	// Read under the lock the reader set it under, so a page that comes
	// between the reader's check and its wait still wakes it.
	if (waiting_on_page == page) {
		waiting_on_page = -1;
		page_sem.post();
	}
}

int64_t FileAccessNetwork::_expected_block_size(uint64_t p_offset) const {
	const uint64_t page = p_offset / uint64_t(page_size);
	if (page >= page_count) {
		return -1;
	}
	if (page < page_count - 1) {
		return page_size;
	}
	return int64_t(total_size - page * uint64_t(page_size));
}

void FileAccessNetwork::_respond(uint64_t p_len, Error p_status) {
	response = p_status;
	if (response != OK) {
		return;
	}
	opened = true;
	total_size = p_len;
	page_count = (p_len + uint64_t(page_size) - 1) / uint64_t(page_size);
	pages.clear();
}

bool FileAccessNetwork::_wait(const Semaphore &p_sem) const {
	p_sem.wait();
	return !FileAccessNetworkClient::singleton->failed;
}

Error FileAccessNetwork::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags != READ, ERR_UNAVAILABLE);
	if (opened) {
		close();
	}
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	ERR_FAIL_NULL_V(nc, ERR_UNAVAILABLE);

	nc->lock_mutex();
	if (nc->failed) {
		nc->unlock_mutex();
		return ERR_CONNECTION_ERROR;
	}
	nc->put_32(id);
	nc->accesses[id] = this;
	nc->put_32(COMMAND_OPEN_FILE);
	const CharString cs = p_path.utf8();
	nc->put_32(cs.length());
	nc->client->put_data((const uint8_t *)cs.get_data(), cs.length());
	pos = 0;
	eof_flag = false;
	last_page = -1;
	last_page_buff = nullptr;
	nc->unlock_mutex();

	nc->sem.post();
	if (!_wait(sem)) {
		return ERR_CONNECTION_ERROR;
	}
	return response;
}

void FileAccessNetwork::close() {
	if (!opened) {
		return;
	}

	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	ERR_FAIL_NULL(nc);
	nc->lock_mutex();
	if (!nc->failed) {
		// This file's block requests still in the queue go out before its
		// close: the server answers them only while the file is open there,
		// and the client thread reads one answer per request.
		nc->_send_queued_requests();
		nc->put_32(id);
		nc->put_32(COMMAND_CLOSE);
	}
	buffer_mutex.lock();
	pages.clear();
	page_count = 0;
	last_page = -1;
	last_page_buff = nullptr;
	waiting_on_page = -1;
	buffer_mutex.unlock();
	opened = false;
	nc->unlock_mutex();
}

bool FileAccessNetwork::is_open() const {
	return opened;
}

void FileAccessNetwork::seek(uint64_t p_position) {
	ERR_FAIL_COND_MSG(!opened, "File must be opened before use.");
	eof_flag = p_position > total_size;
	if (p_position >= total_size) {
		p_position = total_size;
	}
	pos = p_position;
}

void FileAccessNetwork::seek_end(int64_t p_position) {
	seek(total_size + p_position);
}

uint64_t FileAccessNetwork::get_position() const {
	ERR_FAIL_COND_V_MSG(!opened, 0, "File must be opened before use.");
	return pos;
}

uint64_t FileAccessNetwork::get_len() const {
	ERR_FAIL_COND_V_MSG(!opened, 0, "File must be opened before use.");
	return total_size;
}

bool FileAccessNetwork::eof_reached() const {
	ERR_FAIL_COND_V_MSG(!opened, false, "File must be opened before use.");
	return eof_flag;
}

uint8_t FileAccessNetwork::get_8() const {
	uint8_t v;
	return get_buffer(&v, 1) == 1 ? v : 0;
}

void FileAccessNetwork::_queue_page(int64_t p_page) const {
	if (p_page < 0 || uint64_t(p_page) >= page_count) {
		return;
	}
	Page &p = pages[p_page];
	if (p.buffer.size() || p.queued) {
		return;
	}
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	{
		MutexLock lock(nc->blockrequest_mutex);
		FileAccessNetworkClient::BlockRequest br;
		br.id = id;
		br.offset = uint64_t(p_page) * uint64_t(page_size);
		br.size = page_size;
		nc->block_requests.push_back(br);
		p.queued = true;
	}
	nc->sem.post();
}

int64_t FileAccessNetwork::get_buffer(uint8_t *p_dst, int64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	if (p_length <= 0) {
		return 0;
	}

	if (pos + uint64_t(p_length) > total_size) {
		eof_flag = true;
	}
	if (pos + uint64_t(p_length) >= total_size) {
		p_length = int64_t(total_size - pos);
	}
	if (p_length == 0) {
		return 0;
	}

	int64_t done = 0;
	while (done < p_length) {
		const int64_t page = int64_t(pos / uint64_t(page_size));
		if (page != last_page) {
			buffer_mutex.lock();
			if (pages.has(page) && pages[page].buffer.size()) {
				for (int i = 0; i < MAX(read_ahead, 1); i++) {
					_queue_page(page + i);
				}
			} else {
				waiting_on_page = page;
				for (int i = 0; i < MAX(read_ahead, 1); i++) {
					_queue_page(page + i);
				}
				buffer_mutex.unlock();
				// Woken when the page has come, or when the connection failed.
				// A page that came before a later failure is still read.
				while (true) {
					const bool connected = _wait(page_sem);
					{
						MutexLock lock(buffer_mutex);
						if (pages.has(page) && pages[page].buffer.size()) {
							break;
						}
					}
					if (!connected) {
						eof_flag = true;
						return done;
					}
				}
				buffer_mutex.lock();
			}
			last_page_buff = pages[page].buffer.ptr();
			last_page = page;
			buffer_mutex.unlock();
		}

		// Copy what this page holds of the request.
		const uint64_t in_page = pos - uint64_t(page) * uint64_t(page_size);
		const int64_t n = MIN(p_length - done, int64_t(uint64_t(page_size) - in_page));
		memcpy(p_dst + done, last_page_buff + in_page, size_t(n));
		done += n;
		pos += uint64_t(n);
	}
	return done;
}

Error FileAccessNetwork::get_error() const {
	return pos == total_size ? ERR_FILE_EOF : OK;
}

void FileAccessNetwork::flush() {
	ERR_FAIL();
}

void FileAccessNetwork::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

bool FileAccessNetwork::file_exists(const String &p_path) {
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	ERR_FAIL_NULL_V(nc, false);
	nc->lock_mutex();
	if (nc->failed) {
		nc->unlock_mutex();
		return false;
	}
	nc->put_32(id);
	nc->put_32(COMMAND_FILE_EXISTS);
	const CharString cs = p_path.utf8();
	nc->put_32(cs.length());
	nc->client->put_data((const uint8_t *)cs.get_data(), cs.length());
	nc->unlock_mutex();
	nc->sem.post();
	if (!_wait(sem)) {
		return false;
	}
	return exists_modtime != 0;
}

uint64_t FileAccessNetwork::_get_modified_time(const String &p_file) {
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	ERR_FAIL_NULL_V(nc, 0);
	nc->lock_mutex();
	if (nc->failed) {
		nc->unlock_mutex();
		return 0;
	}
	nc->put_32(id);
	nc->put_32(COMMAND_GET_MODTIME);
	const CharString cs = p_file.utf8();
	nc->put_32(cs.length());
	nc->client->put_data((const uint8_t *)cs.get_data(), cs.length());
	nc->unlock_mutex();
	nc->sem.post();
	if (!_wait(sem)) {
		return 0;
	}
	return exists_modtime;
}

uint32_t FileAccessNetwork::_get_unix_permissions(const String &p_file) {
	ERR_PRINT("Getting UNIX permissions from network drives is not implemented yet");
	return 0;
}

Error FileAccessNetwork::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	ERR_PRINT("Setting UNIX permissions on network drives is not implemented yet");
	return ERR_UNAVAILABLE;
}

void FileAccessNetwork::configure() {
	GLOBAL_DEF("network/remote_fs/page_size", 65536);
	ProjectSettings::get_singleton()->set_custom_property_info("network/remote_fs/page_size", PropertyInfo(Variant::INT, "network/remote_fs/page_size", PROPERTY_HINT_RANGE, "1,65536,1,or_greater"));
	GLOBAL_DEF("network/remote_fs/page_read_ahead", 4);
	ProjectSettings::get_singleton()->set_custom_property_info("network/remote_fs/page_read_ahead", PropertyInfo(Variant::INT, "network/remote_fs/page_read_ahead", PROPERTY_HINT_RANGE, "0,8,1,or_greater"));
}

FileAccessNetwork::FileAccessNetwork() {
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	page_size = _setting_or("network/remote_fs/page_size", 65536);
	if (page_size < 1) {
		// A page of no bytes would divide by zero.
		ERR_PRINT("Invalid remote file system page size " + itos(page_size) + "; using 65536.");
		page_size = 65536;
	}
	read_ahead = _setting_or("network/remote_fs/page_read_ahead", 4);
	ERR_FAIL_NULL(nc);
	nc->lock_mutex();
	id = nc->last_id++;
	nc->accesses[id] = this;
	nc->unlock_mutex();
}

FileAccessNetwork::~FileAccessNetwork() {
	close();
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (nc) {
		nc->lock_mutex();
		nc->accesses.erase(id);
		nc->unlock_mutex();
	}
}
