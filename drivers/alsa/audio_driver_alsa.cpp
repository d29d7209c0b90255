#include "drivers/alsa/audio_driver_alsa.h"

#include "core/error_macros.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/variant.h"

#include <alsa/asoundlib.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace {

// alsa-lib writes its own diagnostics to standard error (a missing sound
// card gives several lines at every start); they go to verbose output.
void _alsa_error_handler(const char *p_file, int p_line, const char *p_function, int p_err, const char *p_format, ...) {
	OS *os = OS::get_singleton();
	if (!os || !os->is_stdout_verbose()) {
		return;
	}
	char text[512];
	va_list list;
	va_start(list, p_format);
	vsnprintf(text, sizeof(text), p_format, list);
	va_end(list);
	print_verbose(String("ALSA: ") + String::utf8(text));
}

// The thread that feeds a device which takes data faster than it plays it
// (ALSA's "null" device never blocks) waits here so that it stays at most a
// few chunks ahead of real time; a real device blocks in the write first.
struct Pacer {
	uint64_t start_usec = 0;
	uint64_t frames = 0;

	void advance(unsigned int p_frames, int p_rate, unsigned int p_chunk) {
		OS *os = OS::get_singleton();
		if (!os || p_rate <= 0) {
			return;
		}
		const uint64_t now = os->get_ticks_usec();
		if (frames == 0) {
			start_usec = now;
		}
		frames += p_frames;
		const uint64_t target = start_usec + frames * 1000000 / uint64_t(p_rate);
		const uint64_t ahead = uint64_t(p_chunk) * 4 * 1000000 / uint64_t(p_rate);
		if (target + ahead < now) {
			// Far behind (an underrun, a suspended device): start anew.
			frames = 0;
		} else if (target > now + ahead) {
			os->delay_usec(uint32_t(target - now - ahead));
		}
	}
};

} // namespace

unsigned int AudioDriverALSA::channels_for_device(unsigned int p_device_channels) {
	switch (p_device_channels) {
		case 2:
		case 4:
		case 6:
		case 8:
			return p_device_channels;
		default:
			return 2;
	}
}

String AudioDriverALSA::pcm_name(const String &p_device) {
	return p_device == "Default" ? String("default") : p_device;
}

#define ALSA_CHECK(m_call, m_handle)                                                \
	{                                                                               \
		const int status = (m_call);                                                \
		if (status < 0) {                                                           \
			ERR_PRINT(String("ALSA: " #m_call " failed: ") + snd_strerror(status)); \
			snd_pcm_close(m_handle);                                                \
			m_handle = nullptr;                                                     \
			return FAILED;                                                          \
		}                                                                           \
	}

// Opens p_device for one direction (the system default when a named
// device does not open: it went away) and restricts p_hw to what both
// directions use, interleaved 16-bit samples. Null, after a line saying
// why, when it cannot; a missing device is a verbose line unless
// p_missing_is_error.
static snd_pcm_t *_open_pcm(const String &p_device, snd_pcm_stream_t p_stream, snd_pcm_hw_params_t *p_hw, bool p_missing_is_error) {
	const String what = p_stream == SND_PCM_STREAM_PLAYBACK ? "playback" : "capture";
	const String name = AudioDriverALSA::pcm_name(p_device);
	snd_pcm_t *pcm = nullptr;
	int status = snd_pcm_open(&pcm, name.utf8().get_data(), p_stream, 0);
	if (status < 0 && p_device != "Default") {
		print_verbose("ALSA: cannot open " + what + " device '" + name + "' (" + snd_strerror(status) + "), using the default device.");
		status = snd_pcm_open(&pcm, "default", p_stream, 0);
	}
	if (status < 0) {
		const String line = "ALSA: cannot open " + what + " device '" + name + "': " + snd_strerror(status);
		if (p_missing_is_error) {
			ERR_PRINT(line);
		} else {
			print_verbose(line);
		}
		return nullptr;
	}
	if ((status = snd_pcm_hw_params_any(pcm, p_hw)) < 0 ||
	    (status = snd_pcm_hw_params_set_access(pcm, p_hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
	    (status = snd_pcm_hw_params_set_format(pcm, p_hw, SND_PCM_FORMAT_S16)) < 0) {
		ERR_PRINT("ALSA: the " + what + " device '" + name + "' takes no interleaved 16-bit samples: " + snd_strerror(status));
		snd_pcm_close(pcm);
		return nullptr;
	}
	return pcm;
}

Error AudioDriverALSA::_init_output_device() {
	snd_pcm_hw_params_t *hw = nullptr;
	snd_pcm_hw_params_alloca(&hw);
	// No sound card is a state of the machine, not an error: the driver
	// manager warns when it falls back to the dummy driver.
	snd_pcm_t *pcm = _open_pcm(device_name, SND_PCM_STREAM_PLAYBACK, hw, false);
	if (!pcm) {
		return FAILED;
	}

	unsigned int device_channels = 0;
	ALSA_CHECK(snd_pcm_hw_params_get_channels_max(hw, &device_channels), pcm);
	channels = channels_for_device(device_channels);
	ALSA_CHECK(snd_pcm_hw_params_set_channels(pcm, hw, channels), pcm);

	unsigned int rate = (unsigned int)MAX(_int_setting("audio/mix_rate", DEFAULT_MIX_RATE), 1);
	ALSA_CHECK(snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr), pcm);
	// The device may offer another rate than asked: mix at the one it plays.
	mix_rate = int(rate);

	const int latency = _int_setting("audio/output_latency", DEFAULT_OUTPUT_LATENCY);
	buffer_frames = closest_power_of_2(uint32_t(latency) * uint32_t(mix_rate) / 1000);
	if (buffer_frames == 0) {
		snd_pcm_close(pcm);
		ERR_FAIL_V_MSG(FAILED, "ALSA: an output latency of " + itos(latency) + " ms gives no frames.");
	}
	snd_pcm_uframes_t period = buffer_frames;
	ALSA_CHECK(snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr), pcm);
	// Two periods: one plays while the next is written.
	snd_pcm_uframes_t device_buffer = period * 2;
	ALSA_CHECK(snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &device_buffer), pcm);
	ALSA_CHECK(snd_pcm_hw_params(pcm, hw), pcm);

	snd_pcm_sw_params_t *sw = nullptr;
	snd_pcm_sw_params_alloca(&sw);
	ALSA_CHECK(snd_pcm_sw_params_current(pcm, sw), pcm);
	ALSA_CHECK(snd_pcm_sw_params_set_avail_min(pcm, sw, period), pcm);
	ALSA_CHECK(snd_pcm_sw_params_set_start_threshold(pcm, sw, MIN(snd_pcm_uframes_t(buffer_frames), device_buffer)), pcm);
	ALSA_CHECK(snd_pcm_sw_params(pcm, sw), pcm);

	pcm_handle = pcm;

	const int samples = int(buffer_frames * channels);
	samples_in.resize(samples);
	samples_out.resize(samples);
	memset(samples_in.ptrw(), 0, samples * sizeof(int32_t));
	memset(samples_out.ptrw(), 0, samples * sizeof(int16_t));

	print_verbose("ALSA: detected " + itos(channels) + " channels");
	print_verbose("ALSA: audio buffer frames: " + itos(buffer_frames) + " calculated latency: " + itos(buffer_frames * 1000 / mix_rate) + "ms");
	return OK;
}

void AudioDriverALSA::_close_output_device() {
	if (pcm_handle) {
		snd_pcm_drop(pcm_handle);
		snd_pcm_close(pcm_handle);
		pcm_handle = nullptr;
	}
}

Error AudioDriverALSA::init() {
	finish();
	snd_lib_error_set_handler(_alsa_error_handler);
	active.store(false, std::memory_order_release);

	Error err = _init_output_device();
	if (err != OK) {
		return err;
	}
	// The staging buffer of the capture thread, sized once.
	input_buf.resize(int(buffer_frames * channels));

	if (_bool_setting("audio/enable_audio_input", false)) {
		return capture_init();
	}
	return OK;
}

void AudioDriverALSA::thread_func(void *p_udata) {
	AudioDriverALSA *ad = static_cast<AudioDriverALSA *>(p_udata);
	Pacer pacer;
	while (!ad->exit_thread.load(std::memory_order_acquire)) {
		const unsigned int frames = ad->buffer_frames;
		const int samples = int(frames * ad->channels);
		int16_t *out = ad->samples_out.ptrw();
		// The main thread holds the lock for every change of the mixing
		// state: rather than wait for it, this chunk is silence.
		if (ad->active.load(std::memory_order_acquire) && ad->try_lock()) {
			ad->profiling_begin();
			ad->audio_server_process(frames, ad->samples_in.ptrw());
			ad->profiling_end();
			ad->unlock();
			const int32_t *in = ad->samples_in.ptr();
			for (int i = 0; i < samples; i++) {
				out[i] = int16_t(in[i] >> 16);
			}
		} else {
			memset(out, 0, samples * sizeof(int16_t));
		}

		const int16_t *p = out;
		snd_pcm_uframes_t left = frames;
		while (left > 0 && !ad->exit_thread.load(std::memory_order_acquire)) {
			const snd_pcm_sframes_t written = snd_pcm_writei(ad->pcm_handle, p, left);
			if (written < 0) {
				const int status = snd_pcm_recover(ad->pcm_handle, int(written), 1);
				if (status < 0) {
					ERR_PRINT(String("ALSA: Failed and can't recover: ") + snd_strerror(status));
					ad->active.store(false, std::memory_order_release);
					ad->exit_thread.store(true, std::memory_order_release);
				}
				continue;
			}
			p += written * ad->channels;
			left -= written;
		}
		pacer.advance(frames, ad->mix_rate, frames);
	}
}

void AudioDriverALSA::_start_thread() {
	if (!pcm_handle || thread.is_started()) {
		return;
	}
	exit_thread.store(false, std::memory_order_release);
	thread.start(AudioDriverALSA::thread_func, this);
}

void AudioDriverALSA::_stop_thread() {
	exit_thread.store(true, std::memory_order_release);
	if (thread.is_started()) {
		thread.wait_to_finish();
	}
}

void AudioDriverALSA::start() {
	if (!pcm_handle || active.load(std::memory_order_acquire)) {
		return;
	}
	_start_thread();
	active.store(true, std::memory_order_release);
}

void AudioDriverALSA::stop() {
	// The thread writes silence until started again.
	active.store(false, std::memory_order_release);
}

AudioDriver::SpeakerMode AudioDriverALSA::get_speaker_mode() const {
	return get_speaker_mode_by_total_channels(channels);
}

static Array _device_list(bool p_capture) {
	Array list;
	list.push_back("Default");
	void **hints = nullptr;
	if (snd_device_name_hint(-1, "pcm", &hints) < 0) {
		return list;
	}
	const char *wanted = p_capture ? "Input" : "Output";
	for (void **n = hints; *n; n++) {
		char *name = snd_device_name_get_hint(*n, "NAME");
		char *io = snd_device_name_get_hint(*n, "IOID");
		// No direction given means both.
		if (name && (!io || strcmp(io, wanted) == 0)) {
			list.push_back(String::utf8(name));
		}
		free(name);
		free(io);
	}
	snd_device_name_free_hint(hints);
	return list;
}

Array AudioDriverALSA::get_device_list() {
	return _device_list(false);
}

String AudioDriverALSA::get_device() {
	return device_name;
}

void AudioDriverALSA::set_device(String p_device) {
	device_name = p_device;
	if (!active.load(std::memory_order_acquire)) {
		return;
	}
	// Switched at once: the thread stops, the device is reopened (the
	// default one when the name no longer opens) and mixing goes on.
	_stop_thread();
	_close_output_device();
	if (_init_output_device() == OK) {
		_start_thread();
	} else {
		active.store(false, std::memory_order_release);
	}
}

void AudioDriverALSA::lock() {
	mutex.lock();
}

void AudioDriverALSA::unlock() {
	mutex.unlock();
}

bool AudioDriverALSA::try_lock() {
	return mutex.try_lock() == OK;
}

void AudioDriverALSA::finish() {
	capture_finish();
	_stop_thread();
	active.store(false, std::memory_order_release);
	_close_output_device();
}

// --- Capture ---

Error AudioDriverALSA::_init_capture_device() {
	snd_pcm_hw_params_t *hw = nullptr;
	snd_pcm_hw_params_alloca(&hw);
	snd_pcm_t *pcm = _open_pcm(capture_device_name, SND_PCM_STREAM_CAPTURE, hw, true);
	if (!pcm) {
		return FAILED;
	}
	unsigned int device_channels = 0;
	ALSA_CHECK(snd_pcm_hw_params_get_channels_max(hw, &device_channels), pcm);
	capture_channels = device_channels == 1 ? 1 : 2;
	ALSA_CHECK(snd_pcm_hw_params_set_channels(pcm, hw, capture_channels), pcm);
	unsigned int rate = (unsigned int)MAX(mix_rate, 1);
	ALSA_CHECK(snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr), pcm);
	snd_pcm_uframes_t period = buffer_frames;
	ALSA_CHECK(snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr), pcm);
	ALSA_CHECK(snd_pcm_hw_params(pcm, hw), pcm);
	capture_handle = pcm;
	return OK;
}

void AudioDriverALSA::_close_capture_device() {
	if (capture_handle) {
		snd_pcm_drop(capture_handle);
		snd_pcm_close(capture_handle);
		capture_handle = nullptr;
	}
}

Error AudioDriverALSA::capture_init() {
	return _init_capture_device();
}

void AudioDriverALSA::capture_thread_func(void *p_udata) {
	AudioDriverALSA *ad = static_cast<AudioDriverALSA *>(p_udata);
	Pacer pacer;
	// Never more frames than the staging buffer holds.
	const snd_pcm_uframes_t max_frames = ad->input_buf.size() / ad->capture_channels;
	while (!ad->capture_exit.load(std::memory_order_acquire) && max_frames > 0) {
		const snd_pcm_sframes_t read = snd_pcm_readi(ad->capture_handle, ad->input_buf.ptrw(), max_frames);
		if (read < 0) {
			const int status = snd_pcm_recover(ad->capture_handle, int(read), 1);
			if (status < 0) {
				ERR_PRINT(String("ALSA: capture failed and can't recover: ") + snd_strerror(status));
				break;
			}
			continue;
		}
		const int16_t *in = ad->input_buf.ptr();
		const int samples = int(read) * int(ad->capture_channels);
		ad->lock();
		for (int i = 0; i < samples; i++) {
			const int32_t sample = int32_t(in[i]) * 65536;
			ad->input_buffer_write(sample);
			// The ring always holds stereo pairs.
			if (ad->capture_channels == 1) {
				ad->input_buffer_write(sample);
			}
		}
		ad->unlock();
		pacer.advance(unsigned(read), ad->mix_rate, ad->buffer_frames);
	}
}

void AudioDriverALSA::_start_capture_thread() {
	if (!capture_handle || capture_thread.is_started()) {
		return;
	}
	snd_pcm_prepare(capture_handle);
	capture_exit.store(false, std::memory_order_release);
	capture_thread.start(AudioDriverALSA::capture_thread_func, this);
	capture_active.store(true, std::memory_order_release);
}

void AudioDriverALSA::_stop_capture_thread() {
	capture_exit.store(true, std::memory_order_release);
	if (capture_thread.is_started()) {
		capture_thread.wait_to_finish();
	}
	if (capture_handle) {
		snd_pcm_drop(capture_handle);
	}
	capture_active.store(false, std::memory_order_release);
}

Error AudioDriverALSA::capture_start() {
	lock();
	input_buffer_init(buffer_frames);
	unlock();
	if (!capture_handle) {
		ERR_PRINT(String("ALSA: capture start failed: ") + snd_strerror(-EBADFD));
		return OK;
	}
	_start_capture_thread();
	return OK;
}

Error AudioDriverALSA::capture_stop() {
	if (capture_handle) {
		_stop_capture_thread();
	}
	return OK;
}

void AudioDriverALSA::capture_set_device(const String &p_name) {
	capture_device_name = p_name;
	if (!active.load(std::memory_order_acquire) || !capture_handle) {
		return;
	}
	const bool running = capture_active.load(std::memory_order_acquire);
	_stop_capture_thread();
	_close_capture_device();
	if (_init_capture_device() != OK) {
		return;
	}
	// The reader starts again with the new device.
	lock();
	input_position = 0;
	input_size = 0;
	unlock();
	if (running) {
		_start_capture_thread();
	}
}

String AudioDriverALSA::capture_get_device() {
	return capture_device_name;
}

Array AudioDriverALSA::capture_get_device_list() {
	return _device_list(true);
}

void AudioDriverALSA::capture_finish() {
	_stop_capture_thread();
	_close_capture_device();
}

AudioDriverALSA::AudioDriverALSA()
    : active(false), exit_thread(false), capture_active(false), capture_exit(false) {
}

AudioDriverALSA::~AudioDriverALSA() {
	finish();
}
