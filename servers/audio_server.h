#ifndef AUDIO_SERVER_H
#define AUDIO_SERVER_H

#include "core/array.h"
#include "core/error_list.h"
#include "core/ustring.h"
#include "core/vector.h"

class AudioDriverDummy;

// The lower edge of the audio system: every platform back end derives from
// this. The current driver owns the audio lock and the thread (or system
// callback) from which mixing runs, keeps the mix clock, and holds the
// capture ring buffer that microphone input goes through.
class AudioDriver {
	static AudioDriver *singleton;

	uint64_t last_mix_time_usec = 0;
	uint64_t last_mix_frames = 0;
	uint64_t profiling_start_usec = 0;
	uint64_t profiling_time_usec = 0;

protected:
	// Interleaved stereo capture samples, a 16-bit sample s stored as s << 16.
	Vector<int32_t> input_buffer;
	unsigned int input_position = 0;
	unsigned int input_size = 0;

	// Called from the mixing thread with the driver's own lock held.
	void audio_server_process(int p_frames, int32_t *p_buffer, bool p_update_mix_time = true);
	void update_mix_time(int p_frames);
	void input_buffer_init(int p_driver_buffer_frames);
	void input_buffer_write(int32_t p_sample);

	// Drivers call the pair around each audio_server_process.
	void profiling_begin();
	void profiling_end();

	// The power of two nearest to p_value (ties go up; 0 gives 0): the
	// mixing chunk that best matches a latency.
	static unsigned int closest_power_of_2(unsigned int p_value);
	// The integer value of a project setting, or p_default when no settings
	// exist (the drivers' init may run before a project is loaded).
	static int _int_setting(const char *p_name, int p_default);
	static bool _bool_setting(const char *p_name, bool p_default);

public:
	enum {
		DEFAULT_MIX_RATE = 44100,
		DEFAULT_OUTPUT_LATENCY = 15,
	};

	enum SpeakerMode {
		SPEAKER_MODE_STEREO,
		SPEAKER_SURROUND_31,
		SPEAKER_SURROUND_51,
		SPEAKER_SURROUND_71,
	};

	static AudioDriver *get_singleton();
	void set_singleton();

	virtual const char *get_name() const = 0;
	// Opens the device and prepares the buffers; mixing starts with start.
	virtual Error init() = 0;
	virtual void start() = 0;
	virtual int get_mix_rate() const = 0;
	virtual SpeakerMode get_speaker_mode() const = 0;
	virtual Array get_device_list();
	virtual String get_device();
	virtual void set_device(String p_device) {}
	virtual void lock() = 0;
	virtual void unlock() = 0;
	// Stops mixing and releases the device; harmless on a driver that was
	// never initialised, or finished already.
	virtual void finish() = 0;
	virtual Error capture_start() { return FAILED; }
	virtual Error capture_stop() { return FAILED; }
	virtual void capture_set_device(const String &p_name) {}
	virtual String capture_get_device() { return "Default"; }
	virtual Array capture_get_device_list();
	virtual float get_latency() { return 0; }

	double get_time_since_last_mix();
	double get_time_to_next_mix();

	SpeakerMode get_speaker_mode_by_total_channels(int p_channels) const;
	int get_total_channels_by_speaker_mode(SpeakerMode p_mode) const;

	uint64_t profiling_elapsed() const { return profiling_time_usec; }
	void profiling_clear() { profiling_time_usec = 0; }

	// What the microphone stream reads, under the driver's lock.
	Vector<int32_t> get_input_buffer() const { return input_buffer; }
	unsigned int get_input_position() const { return input_position; }
	unsigned int get_input_size() const { return input_size; }

	AudioDriver();
	virtual ~AudioDriver();
};

// The registry of drivers: the platform's, in registration order, and the
// dummy driver always last, so that start-up never stops for lack of audio.
class AudioDriverManager {
	enum {
		MAX_DRIVERS = 10
	};

	static AudioDriver *drivers[MAX_DRIVERS];
	static int driver_count;
	static AudioDriverDummy dummy_driver;

public:
	static void add_driver(AudioDriver *p_driver);
	// Takes a driver out of the list (and clears it as the current driver):
	// an OS object that goes away must not leave its driver behind.
	static void remove_driver(AudioDriver *p_driver);
	// Registers the audio project settings and makes the first driver whose
	// init succeeds current: the one asked for (an index, or -1), then the
	// others in order.
	static void initialize(int p_driver);
	static AudioDriver *get_driver(int p_driver);
	static int get_driver_count();
};

#endif // AUDIO_SERVER_H
