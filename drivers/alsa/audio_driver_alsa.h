#ifndef AUDIO_DRIVER_ALSA_H
#define AUDIO_DRIVER_ALSA_H

#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "servers/audio_server.h"

#include <atomic>

// alsa-lib's handle, kept opaque so that its headers stay in the source.
struct _snd_pcm;

// The audio driver of the Linux build: plays the audio server's mix through
// an ALSA PCM device (16-bit signed interleaved) from a mixing thread of its
// own, and, when audio input is enabled, records from a capture device into
// the capture ring buffer from a second thread.
class AudioDriverALSA : public AudioDriver {
	Thread thread;
	Thread capture_thread;
	Mutex mutex;

	_snd_pcm *pcm_handle = nullptr;
	_snd_pcm *capture_handle = nullptr;

	String device_name = "Default";
	String capture_device_name = "Default";

	int mix_rate = 0;
	unsigned int channels = 2;
	unsigned int capture_channels = 2;
	// Frames per mixing chunk, a power of two near the output latency.
	unsigned int buffer_frames = 0;

	// Sized once by init: the threads allocate nothing.
	Vector<int32_t> samples_in;
	Vector<int16_t> samples_out;
	Vector<int16_t> input_buf;

	// Read by the threads without the lock.
	std::atomic<bool> active;
	std::atomic<bool> exit_thread;
	std::atomic<bool> capture_active;
	std::atomic<bool> capture_exit;

	Error _init_output_device();
	Error _init_capture_device();
	void _close_output_device();
	void _close_capture_device();
	void _start_thread();
	void _stop_thread();
	void _start_capture_thread();
	void _stop_capture_thread();
	Error capture_init();
	void capture_finish();
	static void thread_func(void *p_udata);
	static void capture_thread_func(void *p_udata);

public:
	// The channel count driven for a device that offers p_device_channels:
	// 2, 4, 6 or 8 as they are, anything else as stereo.
	static unsigned int channels_for_device(unsigned int p_device_channels);
	// "Default" is the system's default PCM ("default"); other names are
	// ALSA device names.
	static String pcm_name(const String &p_device);

	virtual const char *get_name() const override { return "ALSA"; }
	virtual Error init() override;
	virtual void start() override;
	virtual int get_mix_rate() const override { return mix_rate; }
	virtual SpeakerMode get_speaker_mode() const override;
	virtual Array get_device_list() override;
	virtual String get_device() override;
	virtual void set_device(String p_device) override;
	virtual void lock() override;
	virtual void unlock() override;
	// True when the lock was free and is now held; never waits.
	bool try_lock();
	virtual void finish() override;
	virtual Error capture_start() override;
	virtual Error capture_stop() override;
	virtual void capture_set_device(const String &p_name) override;
	virtual String capture_get_device() override;
	virtual Array capture_get_device_list() override;

	// Not a virtual of the base: mixing stops, the device stays open.
	void stop();

	unsigned int get_buffer_frames() const { return buffer_frames; }
	unsigned int get_channels() const { return channels; }
	bool is_active() const { return active.load(std::memory_order_acquire); }

	AudioDriverALSA();
	virtual ~AudioDriverALSA();
};

#endif // AUDIO_DRIVER_ALSA_H
