#ifndef AUDIO_DRIVER_DUMMY_H
#define AUDIO_DRIVER_DUMMY_H

#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "servers/audio_server.h"

#include <atomic>

// The driver without a device: it runs the mixer on a thread of its own,
// paced by sleeping, and throws the output away. Always last in the driver
// list, and its init always succeeds.
class AudioDriverDummy : public AudioDriver {
	Thread thread;
	Mutex mutex;

	int32_t *output_samples = nullptr;
	unsigned int buffer_frames = 0;
	int mix_rate = 0;
	int channels = 2;

	// Written with release order, read with acquire order: the main thread
	// starts and stops the mixing thread without the lock.
	std::atomic<bool> active;
	std::atomic<bool> exit_requested;

	static void thread_func(void *p_udata);

public:
	virtual const char *get_name() const override { return "Dummy"; }
	virtual Error init() override;
	virtual void start() override;
	virtual int get_mix_rate() const override { return mix_rate; }
	virtual SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	virtual void lock() override;
	virtual void unlock() override;
	virtual void finish() override;

	unsigned int get_buffer_frames() const { return buffer_frames; }

	AudioDriverDummy();
	virtual ~AudioDriverDummy();
};

#endif // AUDIO_DRIVER_DUMMY_H
