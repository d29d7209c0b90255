#include "servers/audio/audio_driver_dummy.h"

#include "core/os/memory.h"
#include "core/os/os.h"

#include <string.h>

Error AudioDriverDummy::init() {
	// A second init (a new OS object in the same process) stops the first
	// thread instead of leaving it running unjoined.
	finish();
	active.store(false, std::memory_order_release);
	exit_requested.store(false, std::memory_order_release);

	mix_rate = _int_setting("audio/mix_rate", DEFAULT_MIX_RATE);
	channels = 2;
	const int latency = _int_setting("audio/output_latency", DEFAULT_OUTPUT_LATENCY);
	buffer_frames = closest_power_of_2(uint32_t(latency) * uint32_t(mix_rate) / 1000);

	// Zeroed: without an audio server the mix leaves it as it is.
	const size_t samples = size_t(buffer_frames) * channels;
	output_samples = memnew_arr(int32_t, samples > 0 ? samples : 1);
	memset(output_samples, 0, (samples > 0 ? samples : 1) * sizeof(int32_t));
	thread.start(AudioDriverDummy::thread_func, this);
	return OK;
}

void AudioDriverDummy::thread_func(void *p_udata) {
	AudioDriverDummy *ad = static_cast<AudioDriverDummy *>(p_udata);
	// A rate of 0 or less (a bad setting) would divide by zero: pace by the
	// default rate instead; the mix itself is still asked for its frames.
	const int rate = ad->mix_rate > 0 ? ad->mix_rate : DEFAULT_MIX_RATE;
	const uint64_t usdelay = uint64_t(ad->buffer_frames / float(rate) * 1000000);

	while (!ad->exit_requested.load(std::memory_order_acquire)) {
		if (ad->active.load(std::memory_order_acquire)) {
			ad->lock();
			ad->profiling_begin();
			ad->audio_server_process(ad->buffer_frames, ad->output_samples);
			ad->profiling_end();
			ad->unlock();
		}
		// Without an OS object (the process is going down) there is no
		// clock to pace by: the thread ends.
		OS *os = OS::get_singleton();
		if (!os) {
			break;
		}
		os->delay_usec(usdelay);
	}
}

void AudioDriverDummy::start() {
	active.store(true, std::memory_order_release);
}

void AudioDriverDummy::lock() {
	mutex.lock();
}

void AudioDriverDummy::unlock() {
	mutex.unlock();
}

void AudioDriverDummy::finish() {
	exit_requested.store(true, std::memory_order_release);
	if (thread.is_started()) {
		thread.wait_to_finish();
	}
	active.store(false, std::memory_order_release);
	if (output_samples) {
		memdelete_arr(output_samples);
		output_samples = nullptr;
	}
}

AudioDriverDummy::AudioDriverDummy()
    : active(false), exit_requested(false) {
}

AudioDriverDummy::~AudioDriverDummy() {
	finish();
}
