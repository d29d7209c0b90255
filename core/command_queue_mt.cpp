#include "core/command_queue_mt.h"

#include "core/project_settings.h"

#include "core/os/os.h"
#include "core/ustring.h"

#include <chrono>
#include <thread>

void CommandQueueMT::wait_for_flush() {
	// The OS layer may not exist yet (or any more) when a queue is used at
	// start-up or shut-down.
	if (OS::get_singleton()) {
		OS::get_singleton()->delay_usec(1000);
	} else {
		std::this_thread::sleep_for(std::chrono::microseconds(1000));
	}
}

CommandQueueMT::SyncSlot *CommandQueueMT::_alloc_sync_sem() {
	while (true) {
		lock();
		for (int i = 0; i < SYNC_SLOTS; i++) {
			if (!sync_slots[i].in_use.is_set()) {
				sync_slots[i].in_use.set();
				unlock();
				return &sync_slots[i];
			}
		}
		unlock();
		wait_for_flush();
	}
}

bool CommandQueueMT::dealloc_one() {
	while (true) {
		if (dealloc_ptr == _write_ptr()) {
			return false;
		}
		uint32_t size_word = *_size_word(dealloc_ptr);
		if (size_word == 0) {
			// A wrap marker the reader has passed.
			dealloc_ptr = 0;
			continue;
		}
		if (size_word & 1) {
			// Still queued or running (or a wrap marker not yet passed).
			return false;
		}
		dealloc_ptr += (size_word >> 1) + 8;
		return true;
	}
}

bool CommandQueueMT::flush_one(bool p_lock) {
	if (p_lock) {
		lock();
	}
	while (true) {
		if (read_state == write_state) {
			if (p_lock) {
				unlock();
			}
			return false;
		}
		const uint32_t read_ptr = _read_ptr();
		uint32_t *size_word = _size_word(read_ptr);
		const uint32_t size = *size_word >> 1;
		if (size == 0) {
			// Wrap marker: mark it passed and continue at the start.
			*size_word = 0;
			read_state = (read_state & 1) ^ 1;
			continue;
		}

		QueuedCommand *cmd = reinterpret_cast<QueuedCommand *>(command_mem + read_ptr + 8);
		read_state = ((read_ptr + size + 8) << 1) | (read_state & 1);

		if (p_lock) {
			// Bit 0 of the size word stays set, so no writer reclaims the
			// slot while the command runs without the lock.
			unlock();
			cmd->run();
			lock();
		} else {
			cmd->run();
		}
		cmd->signal_done();
		cmd->~QueuedCommand();
		*size_word &= ~uint32_t(1);

		if (p_lock) {
			unlock();
		}
		return true;
	}
}

void CommandQueueMT::flush_all() {
	lock();
	while (flush_one(false)) {
	}
	unlock();
}

void CommandQueueMT::wait_and_flush_one() {
	ERR_FAIL_COND(!sync);
	sync->wait();
	flush_one(true);
}

void CommandQueueMT::_destroy_pending() {
	// Commands never run still own copies of their arguments (counted
	// references among them); release those without running anything.
	while (read_state != write_state) {
		const uint32_t read_ptr = _read_ptr();
		uint32_t *size_word = _size_word(read_ptr);
		const uint32_t size = *size_word >> 1;
		if (size == 0) {
			*size_word = 0;
			read_state = (read_state & 1) ^ 1;
			continue;
		}
		QueuedCommand *cmd = reinterpret_cast<QueuedCommand *>(command_mem + read_ptr + 8);
		read_state = ((read_ptr + size + 8) << 1) | (read_state & 1);
		cmd->~QueuedCommand();
		*size_word &= ~uint32_t(1);
	}
}

static uint32_t _queue_size_kb_from_settings() {
	const char *setting = "memory/limits/command_queue/multithreading_queue_size_kb";
	const int size_kb = _GLOBAL_DEF(setting, CommandQueueMT::DEFAULT_QUEUE_SIZE_KB, true);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(setting, PropertyInfo(Variant::INT, setting, PROPERTY_HINT_RANGE, "1,4096,1,or_greater"));
	}
	// Below 1 the constructor reports the size and clamps it.
	return size_kb < 1 ? 0 : uint32_t(size_kb);
}

CommandQueueMT::CommandQueueMT(bool p_sync)
    : CommandQueueMT(p_sync, _queue_size_kb_from_settings()) {
}

CommandQueueMT::CommandQueueMT(bool p_sync, uint32_t p_queue_size_kb) {
	if (p_queue_size_kb < 1 || p_queue_size_kb > MAX_QUEUE_SIZE_KB) {
		ERR_PRINT("Command queue size of " + itos(p_queue_size_kb) + " KiB is out of range; clamped to 1 to " + itos(MAX_QUEUE_SIZE_KB) + " KiB.");
	}
	command_mem_size = CLAMP(p_queue_size_kb, 1u, uint32_t(MAX_QUEUE_SIZE_KB)) * 1024;
	command_mem = static_cast<uint8_t *>(Memory::alloc_static(command_mem_size));
	if (!command_mem) {
		// Every push is then refused by allocate's size check.
		command_mem_size = 0;
	}
	if (p_sync) {
		sync = memnew(Semaphore);
	}
}

CommandQueueMT::~CommandQueueMT() {
	if (command_mem) {
		_destroy_pending();
	}
	if (sync) {
		memdelete(sync);
	}
	if (command_mem) {
		Memory::free_static(command_mem);
	}
}
