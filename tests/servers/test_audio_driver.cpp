// The audio driver base, the driver manager and the dummy driver.

#include "core/bind/core_bind.h"
#include "core/project_settings.h"
#include "servers/audio/audio_driver_dummy.h"
#include "servers/audio_server.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A driver whose init succeeds or fails as the test says, and which opens
// the base's protected parts to the test.
class FakeDriver : public AudioDriver {
	Mutex mutex;

public:
	const char *name = "Fake";
	Error init_result = OK;
	int init_calls = 0;
	int mix_rate = 44100;

	virtual const char *get_name() const override { return name; }
	virtual Error init() override {
		init_calls++;
		return init_result;
	}
	virtual void start() override {}
	virtual int get_mix_rate() const override { return mix_rate; }
	virtual SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	virtual void lock() override { mutex.lock(); }
	virtual void unlock() override { mutex.unlock(); }
	virtual void finish() override {}

	using AudioDriver::closest_power_of_2;
	using AudioDriver::input_buffer_init;
	using AudioDriver::input_buffer_write;
	using AudioDriver::update_mix_time;
};

// An OS for the clock and the dummy's pacing; its own (ALSA) driver is
// taken out of the list so that the list is the test's.
class AudioDriverTest : public ::testing::Test {
protected:
	TestOS os;
	AudioDriver *platform_driver = nullptr;
	std::vector<FakeDriver *> added;

	void SetUp() override {
		ASSERT_EQ(AudioDriverManager::get_driver_count(), 2);
		platform_driver = AudioDriverManager::get_driver(0);
		AudioDriverManager::remove_driver(platform_driver);
		ASSERT_EQ(AudioDriverManager::get_driver_count(), 1);
	}
	void TearDown() override {
		for (FakeDriver *d : added) {
			AudioDriverManager::remove_driver(d);
			delete d;
		}
		AudioDriverManager::get_driver(0)->finish();
		// The OS removes its own driver when it goes.
		AudioDriverManager::add_driver(platform_driver);
	}
	FakeDriver *add(const char *p_name, Error p_init) {
		FakeDriver *d = new FakeDriver;
		d->name = p_name;
		d->init_result = p_init;
		AudioDriverManager::add_driver(d);
		added.push_back(d);
		return d;
	}
	std::vector<std::string> names() const {
		std::vector<std::string> out;
		for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
			out.push_back(AudioDriverManager::get_driver(i)->get_name());
		}
		return out;
	}
};

const char *const fallback_warning = "All audio drivers failed, falling back to the dummy driver.";

} // namespace

TEST_F(AudioDriverTest, TheDummyStaysLastAndTheListHoldsTen) {
	EXPECT_EQ(names(), std::vector<std::string>({ "Dummy" }));
	add("A", OK);
	add("B", OK);
	EXPECT_EQ(names(), std::vector<std::string>({ "A", "B", "Dummy" }));
	for (int i = 0; i < 7; i++) {
		add("More", OK);
	}
	EXPECT_EQ(AudioDriverManager::get_driver_count(), 10);
	FakeDriver extra;
	ErrorCapture errors;
	AudioDriverManager::add_driver(&extra);
	EXPECT_EQ(lines(errors), ErrorLines({ { "Condition \"driver_count >= MAX_DRIVERS\" is true.", "" } }));
	EXPECT_EQ(AudioDriverManager::get_driver_count(), 10);
	EXPECT_EQ(names().back(), "Dummy");

	// Indices outside the list: an index error and null.
	errors.clear();
	EXPECT_EQ(AudioDriverManager::get_driver(10), nullptr);
	EXPECT_EQ(AudioDriverManager::get_driver(-1), nullptr);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Index p_driver = 10 is out of bounds (driver_count = 10).");
	EXPECT_EQ(errors.records[1].error, "Index p_driver = -1 is out of bounds (driver_count = 10).");

	// What scripts see: the same list, and the empty name after a report.
	_OS *script_os = memnew(_OS);
	EXPECT_EQ(script_os->get_audio_driver_count(), 10);
	EXPECT_EQ(u8(script_os->get_audio_driver_name(1)), "B");
	errors.clear();
	EXPECT_EQ(u8(script_os->get_audio_driver_name(12)), "");
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[1].error, "Condition \"!driver\" is true. Returned: \"\"");
	EXPECT_EQ(errors.records[1].message, "Cannot get audio driver at index '12'.");
	memdelete(script_os);
}

TEST_F(AudioDriverTest, InitializeChoosesTheFirstDriverThatWorks) {
	struct Case {
		std::vector<Error> inits; // Of the drivers before the dummy.
		int asked;
		std::string chosen;
		std::vector<int> calls; // init calls per driver.
		bool warned;
	};
	const Case cases[] = {
		// The one asked for, when it works; the others are not tried.
		{ { OK, OK }, 1, "D1", { 0, 1 }, false },
		// -1 and an index past the list take the list's order.
		{ { FAILED, OK }, -1, "D1", { 1, 1 }, false },
		{ { OK, OK }, 3, "D0", { 1, 0 }, false },
		// A failing choice is not tried twice.
		{ { OK, FAILED }, 1, "D0", { 1, 1 }, false },
		// Nothing works: the dummy, with the warning.
		{ { FAILED, FAILED }, 0, "Dummy", { 1, 1 }, true },
		{ { FAILED, FAILED }, 3, "Dummy", { 1, 1 }, true },
		// The dummy asked for by name is no fallback.
		{ { FAILED, FAILED }, 2, "Dummy", { 0, 0 }, false },
		{ {}, -1, "Dummy", {}, false },
	};
	const char *const driver_names[] = { "D0", "D1" };
	for (const Case &c : cases) {
		std::vector<FakeDriver *> drivers;
		for (size_t i = 0; i < c.inits.size(); i++) {
			drivers.push_back(add(driver_names[i], c.inits[i]));
		}
		ErrorCapture errors;
		AudioDriverManager::initialize(c.asked);
		ASSERT_NE(AudioDriver::get_singleton(), nullptr);
		EXPECT_EQ(std::string(AudioDriver::get_singleton()->get_name()), c.chosen) << c.asked;
		for (size_t i = 0; i < drivers.size(); i++) {
			EXPECT_EQ(drivers[i]->init_calls, c.calls[i]) << c.asked << " " << i;
		}
		if (c.warned) {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, fallback_warning);
			EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
		} else {
			EXPECT_EQ(errors.count(), 0u) << c.asked;
		}
		AudioDriverManager::get_driver(AudioDriverManager::get_driver_count() - 1)->finish();
		for (FakeDriver *d : added) {
			AudioDriverManager::remove_driver(d);
			delete d;
		}
		added.clear();
	}
	// A driver taken out while current is current no more.
	FakeDriver *d = add("Gone", OK);
	AudioDriverManager::initialize(0);
	EXPECT_EQ(AudioDriver::get_singleton(), d);
	AudioDriverManager::remove_driver(d);
	EXPECT_NE(AudioDriver::get_singleton(), d);
}

TEST_F(AudioDriverTest, InitializeRegistersTheAudioSettings) {
	ProjectSettings *settings = memnew(ProjectSettings);
	AudioDriverManager::initialize(-1);
	const std::pair<const char *, Variant> expected[] = {
		{ "audio/enable_audio_input", false },
		{ "audio/mix_rate", 44100 },
		{ "audio/mix_rate.web", 0 },
		{ "audio/output_latency", 15 },
		{ "audio/output_latency.web", 50 },
	};
	for (const auto &e : expected) {
		ASSERT_TRUE(settings->has_setting(e.first)) << e.first;
		EXPECT_EQ(settings->get_setting(e.first), e.second) << e.first;
		EXPECT_EQ(settings->property_get_revert(e.first), e.second) << e.first;
	}
	AudioDriverManager::get_driver(0)->finish();
	memdelete(settings);
}

TEST_F(AudioDriverTest, SpeakerModesAndChannelCounts) {
	FakeDriver d;
	const std::pair<int, AudioDriver::SpeakerMode> modes[] = {
		{ 0, AudioDriver::SPEAKER_MODE_STEREO },
		{ 2, AudioDriver::SPEAKER_MODE_STEREO },
		{ 4, AudioDriver::SPEAKER_SURROUND_31 },
		{ 5, AudioDriver::SPEAKER_MODE_STEREO },
		{ 6, AudioDriver::SPEAKER_SURROUND_51 },
		{ 7, AudioDriver::SPEAKER_MODE_STEREO },
		{ 8, AudioDriver::SPEAKER_SURROUND_71 },
		{ 9, AudioDriver::SPEAKER_MODE_STEREO },
	};
	for (const auto &m : modes) {
		EXPECT_EQ(d.get_speaker_mode_by_total_channels(m.first), m.second) << m.first;
	}
	EXPECT_EQ(d.get_total_channels_by_speaker_mode(AudioDriver::SPEAKER_MODE_STEREO), 2);
	EXPECT_EQ(d.get_total_channels_by_speaker_mode(AudioDriver::SPEAKER_SURROUND_31), 4);
	EXPECT_EQ(d.get_total_channels_by_speaker_mode(AudioDriver::SPEAKER_SURROUND_51), 6);
	EXPECT_EQ(d.get_total_channels_by_speaker_mode(AudioDriver::SPEAKER_SURROUND_71), 8);

	// The base's device answers.
	EXPECT_EQ(text(d.get_device_list()), "[Default]");
	EXPECT_EQ(u8(d.get_device()), "Default");
	EXPECT_EQ(text(d.capture_get_device_list()), "[Default]");
	EXPECT_EQ(d.capture_start(), FAILED);
	EXPECT_EQ(d.capture_stop(), FAILED);
	EXPECT_EQ(d.get_latency(), 0.0f);
}

TEST_F(AudioDriverTest, CaptureRingBufferWrapsAndWarnsOutsideIt) {
	FakeDriver d;
	{
		// Before any init the buffer is empty: the sample is dropped.
		ErrorCapture errors;
		d.input_buffer_write(5);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "input_buffer_write: Invalid input_position=0 input_buffer.size()=0");
		EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	}
	d.input_buffer_init(256);
	EXPECT_EQ(d.get_input_buffer().size(), 2048);
	EXPECT_EQ(d.get_input_position(), 0u);
	EXPECT_EQ(d.get_input_size(), 0u);
	for (int i = 0; i < 2049; i++) {
		d.input_buffer_write(i);
	}
	EXPECT_EQ(d.get_input_position(), 1u);
	EXPECT_EQ(d.get_input_size(), 2048u);
	// The oldest sample was overwritten by the newest.
	EXPECT_EQ(d.get_input_buffer()[0], 2048);
	EXPECT_EQ(d.get_input_buffer()[1], 1);
}

TEST_F(AudioDriverTest, MixClock) {
	FakeDriver d;
	d.update_mix_time(512);
	const double to_next = d.get_time_to_next_mix();
	EXPECT_LE(to_next, 512.0 / 44100);
	EXPECT_GT(to_next, 512.0 / 44100 - 0.005);
	EXPECT_GE(d.get_time_since_last_mix(), 0.0);
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_LT(d.get_time_to_next_mix(), 0.0);
	EXPECT_GE(d.get_time_since_last_mix(), 0.02);
}

TEST_F(AudioDriverTest, DummyBufferFramesAreThePowerOfTwoNearestTheLatency) {
	struct Case {
		int rate;
		int latency;
		unsigned int frames;
	};
	const Case cases[] = {
		{ 44100, 15, 512 },  // 661
		{ 48000, 10, 512 },  // 480
		{ 32000, 12, 512 },  // 384: a tie goes up
		{ 44100, 30, 1024 }, // 1323
		{ 8000, 1, 8 },
		{ 44100, 0, 0 },
	};
	ProjectSettings *settings = memnew(ProjectSettings);
	AudioDriverDummy *dummy = static_cast<AudioDriverDummy *>(AudioDriverManager::get_driver(0));
	for (const Case &c : cases) {
		settings->set_setting("audio/mix_rate", c.rate);
		settings->set_setting("audio/output_latency", c.latency);
		ASSERT_EQ(dummy->init(), OK);
		EXPECT_EQ(dummy->get_buffer_frames(), c.frames) << c.rate << " " << c.latency;
		EXPECT_EQ(dummy->get_mix_rate(), c.rate);
		EXPECT_EQ(dummy->get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);
		dummy->finish();
	}
	memdelete(settings);
	EXPECT_EQ(FakeDriver::closest_power_of_2(0), 0u);
	EXPECT_EQ(FakeDriver::closest_power_of_2(1), 1u);
	EXPECT_EQ(FakeDriver::closest_power_of_2(3), 4u);
	EXPECT_EQ(FakeDriver::closest_power_of_2(5), 4u);
}

TEST_F(AudioDriverTest, DummyMixesOnlyOnceStartedAndWaitsForTheLock) {
	AudioDriverDummy *dummy = static_cast<AudioDriverDummy *>(AudioDriverManager::get_driver(0));
	ASSERT_EQ(dummy->init(), OK);
	std::this_thread::sleep_for(std::chrono::milliseconds(40));
	// Initialised, not started: no block was mixed.
	EXPECT_GE(dummy->get_time_since_last_mix(), 0.04);
	dummy->start();
	auto mixed_recently = [&]() {
		for (int i = 0; i < 200; i++) {
			if (dummy->get_time_since_last_mix() < 0.05) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	};
	EXPECT_TRUE(mixed_recently());
	// (The mix time is not checked: a block of silence mixes in under a
	// microsecond on an idle machine.)
	// Held by the main thread, the lock stops the mixing.
	dummy->lock();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	const double since = dummy->get_time_since_last_mix();
	dummy->unlock();
	EXPECT_GE(since, 0.08);
	EXPECT_TRUE(mixed_recently());
	dummy->finish();
	// A second finish, and one on a driver never initialised, do nothing.
	dummy->finish();
	AudioDriverDummy fresh;
	fresh.finish();
}
