#include "servers/audio_server.h"

#include "core/error_macros.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/variant.h"
#include "servers/audio/audio_driver_dummy.h"

AudioDriver *AudioDriver::singleton = nullptr;

AudioDriver *AudioDriver::get_singleton() {
	return singleton;
}

void AudioDriver::set_singleton() {
	singleton = this;
}

void AudioDriver::audio_server_process(int p_frames, int32_t *p_buffer, bool p_update_mix_time) {
	if (p_update_mix_time) {
		update_mix_time(p_frames);
	}
	// Stand-in until audio server layer: AudioServer::_driver_process(p_frames, p_buffer) mixes into the buffer; without a server it stays as it is (drivers hand it over zeroed: silence).
}

void AudioDriver::update_mix_time(int p_frames) {
	last_mix_frames = p_frames;
	if (OS::get_singleton()) {
		last_mix_time_usec = OS::get_singleton()->get_ticks_usec();
	}
}

double AudioDriver::get_time_since_last_mix() {
	lock();
	const uint64_t last = last_mix_time_usec;
	unlock();
	return (OS::get_singleton()->get_ticks_usec() - last) / 1000000.0;
}

double AudioDriver::get_time_to_next_mix() {
	lock();
	const uint64_t last = last_mix_time_usec;
	const uint64_t frames = last_mix_frames;
	unlock();
	const double since = (OS::get_singleton()->get_ticks_usec() - last) / 1000000.0;
	const int rate = get_mix_rate();
	return (rate > 0 ? frames / (double)rate : 0.0) - since;
}

void AudioDriver::input_buffer_init(int p_driver_buffer_frames) {
	// Four driver buffers of stereo frames.
	const int size = p_driver_buffer_frames * 8;
	input_buffer.resize(size > 0 ? size : 0);
	input_position = 0;
	input_size = 0;
}

void AudioDriver::input_buffer_write(int32_t p_sample) {
	const unsigned int length = input_buffer.size();
	if (input_position < length) {
		input_buffer.write[input_position++] = p_sample;
		if (input_position >= length) {
			input_position = 0;
		}
		if (input_size < length) {
			input_size++;
		}
	} else {
		WARN_PRINT("input_buffer_write: Invalid input_position=" + itos(input_position) + " input_buffer.size()=" + itos(length));
	}
}

void AudioDriver::profiling_begin() {
	profiling_start_usec = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
}

void AudioDriver::profiling_end() {
	if (OS::get_singleton()) {
		profiling_time_usec += OS::get_singleton()->get_ticks_usec() - profiling_start_usec;
	}
}

unsigned int AudioDriver::closest_power_of_2(unsigned int p_value) {
	if (p_value == 0) {
		return 0;
	}
	const unsigned int below = previous_power_of_2(p_value);
	const unsigned int above = next_power_of_2(p_value);
	return p_value - below < above - p_value ? below : above;
}

int AudioDriver::_int_setting(const char *p_name, int p_default) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return p_default;
	}
	return ps->get_setting(p_name);
}

bool AudioDriver::_bool_setting(const char *p_name, bool p_default) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return p_default;
	}
	return ps->get_setting(p_name);
}

Array AudioDriver::get_device_list() {
	Array list;
	list.push_back("Default");
	return list;
}

String AudioDriver::get_device() {
	return "Default";
}

Array AudioDriver::capture_get_device_list() {
	Array list;
	list.push_back("Default");
	return list;
}

AudioDriver::SpeakerMode AudioDriver::get_speaker_mode_by_total_channels(int p_channels) const {
	switch (p_channels) {
		case 4:
			return SPEAKER_SURROUND_31;
		case 6:
			return SPEAKER_SURROUND_51;
		case 8:
			return SPEAKER_SURROUND_71;
		default:
			return SPEAKER_MODE_STEREO;
	}
}

int AudioDriver::get_total_channels_by_speaker_mode(SpeakerMode p_mode) const {
	switch (p_mode) {
		case SPEAKER_MODE_STEREO:
		case SPEAKER_SURROUND_31:
		case SPEAKER_SURROUND_51:
		case SPEAKER_SURROUND_71:
			return 2 * int(p_mode) + 2;
	}
	ERR_FAIL_V(2);
}

AudioDriver::AudioDriver() {
}

AudioDriver::~AudioDriver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

// --- AudioDriverManager ---

AudioDriverDummy AudioDriverManager::dummy_driver;
AudioDriver *AudioDriverManager::drivers[MAX_DRIVERS] = { &AudioDriverManager::dummy_driver };
int AudioDriverManager::driver_count = 1;

void AudioDriverManager::add_driver(AudioDriver *p_driver) {
	ERR_FAIL_COND(driver_count >= MAX_DRIVERS);
	// The dummy stays last: the new driver takes its place and it moves up.
	drivers[driver_count - 1] = p_driver;
	drivers[driver_count] = &dummy_driver;
	driver_count++;
}

void AudioDriverManager::remove_driver(AudioDriver *p_driver) {
	if (p_driver == &dummy_driver) {
		return;
	}
	for (int i = 0; i < driver_count; i++) {
		if (drivers[i] != p_driver) {
			continue;
		}
		for (int j = i; j < driver_count - 1; j++) {
			drivers[j] = drivers[j + 1];
		}
		driver_count--;
		drivers[driver_count] = nullptr;
		break;
	}
	if (AudioDriver::get_singleton() == p_driver) {
		// The destructor clears it too; the list and the current driver
		// must agree at once.
		dummy_driver.set_singleton();
	}
}

void AudioDriverManager::initialize(int p_driver) {
	GLOBAL_DEF_RST("audio/enable_audio_input", false);
	GLOBAL_DEF_RST("audio/mix_rate", AudioDriver::DEFAULT_MIX_RATE);
	GLOBAL_DEF_RST("audio/mix_rate.web", 0);
	GLOBAL_DEF_RST("audio/output_latency", AudioDriver::DEFAULT_OUTPUT_LATENCY);
	GLOBAL_DEF_RST("audio/output_latency.web", 50);

	int failed_driver = -1;
	bool chosen = false;
	if (p_driver >= 0 && p_driver < driver_count) {
		if (drivers[p_driver]->init() == OK) {
			drivers[p_driver]->set_singleton();
			chosen = true;
		} else {
			failed_driver = p_driver;
		}
	}
	for (int i = 0; !chosen && i < driver_count; i++) {
		if (i == failed_driver) {
			continue;
		}
		if (drivers[i]->init() == OK) {
			drivers[i]->set_singleton();
			chosen = true;
		}
	}

	// Asked for by name, the dummy is no fallback: no "failed" warning then.
	const bool dummy_asked = p_driver == driver_count - 1;
	if (driver_count > 1 && !dummy_asked && AudioDriver::get_singleton() && String(AudioDriver::get_singleton()->get_name()) == "Dummy") {
		WARN_PRINT("All audio drivers failed, falling back to the dummy driver.");
	}
}

AudioDriver *AudioDriverManager::get_driver(int p_driver) {
	ERR_FAIL_INDEX_V(p_driver, driver_count, nullptr);
	return drivers[p_driver];
}

int AudioDriverManager::get_driver_count() {
	return driver_count;
}
