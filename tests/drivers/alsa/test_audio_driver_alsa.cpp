// The ALSA audio driver, on ALSA's "null" device (no sound card needed).

#include "drivers/alsa/audio_driver_alsa.h"

#include "core/project_settings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class AudioDriverALSATest : public ::testing::Test {
protected:
	TestOS os;
	ProjectSettings *settings = nullptr;
	AudioDriverALSA driver;

	void SetUp() override {
		settings = memnew(ProjectSettings);
		os.set_stdout_verbose(true);
		driver.set_device("null");
		driver.capture_set_device("null");
	}
	void TearDown() override {
		driver.finish();
		memdelete(settings);
	}

	// Waits until the mixing thread has asked for a block lately.
	bool mixed_recently() {
		for (int i = 0; i < 200; i++) {
			if (driver.get_time_since_last_mix() < 0.05) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	}
};

} // namespace

TEST(AudioDriverALSARules, ChannelsAndDeviceNames) {
	const std::pair<unsigned, unsigned> channels[] = { { 1, 2 }, { 2, 2 }, { 3, 2 }, { 4, 4 }, { 5, 2 }, { 6, 6 }, { 7, 2 }, { 8, 8 }, { 16, 2 }, { 1u << 30, 2 } };
	for (const auto &c : channels) {
		EXPECT_EQ(AudioDriverALSA::channels_for_device(c.first), c.second) << c.first;
	}
	EXPECT_EQ(u8(AudioDriverALSA::pcm_name("Default")), "default");
	EXPECT_EQ(u8(AudioDriverALSA::pcm_name("hw:CARD=PCH,DEV=0")), "hw:CARD=PCH,DEV=0");
}

TEST_F(AudioDriverALSATest, InitChoosesTheChunkAndPrintsIt) {
	struct Case {
		int rate;
		int latency;
		unsigned frames;
		const char *latency_line;
	};
	const Case cases[] = {
		{ 44100, 15, 512, "ALSA: audio buffer frames: 512 calculated latency: 11ms" },
		{ 48000, 15, 512, "ALSA: audio buffer frames: 512 calculated latency: 10ms" },
		{ 44100, 30, 1024, "ALSA: audio buffer frames: 1024 calculated latency: 23ms" },
	};
	for (const Case &c : cases) {
		settings->set_setting("audio/mix_rate", c.rate);
		settings->set_setting("audio/output_latency", c.latency);
		os.logger->out.clear();
		ASSERT_EQ(driver.init(), OK);
		EXPECT_EQ(driver.get_buffer_frames(), c.frames);
		EXPECT_EQ(driver.get_mix_rate(), c.rate);
		// The null device takes any channel count: driven as stereo.
		EXPECT_EQ(driver.get_channels(), 2u);
		EXPECT_EQ(driver.get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);
		EXPECT_EQ(os.logger->out, std::string("ALSA: detected 2 channels\n") + c.latency_line + "\n");
		EXPECT_FALSE(driver.is_active());
		driver.finish();
	}
}

TEST_F(AudioDriverALSATest, WithoutADeviceInitFailsQuietly) {
	driver.set_device("Default");
	if (access("/dev/snd", F_OK) == 0) {
		GTEST_SKIP() << "this machine has sound devices";
	}
	ErrorCapture errors;
	EXPECT_EQ(driver.init(), FAILED);
	EXPECT_EQ(errors.count(), 0u);
	// Verbose output tells why; alsa-lib's own lines come there too.
	EXPECT_NE(os.logger->out.find("ALSA: cannot open playback device 'default': No such file or directory\n"), std::string::npos) << os.logger->out;
	EXPECT_EQ(os.logger->err, "");
	driver.finish();
}

TEST_F(AudioDriverALSATest, MixingRunsOnceStartedAndYieldsToTheLock) {
	ASSERT_EQ(driver.init(), OK);
	const double before = driver.get_time_since_last_mix();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	// Initialised only: nothing mixed.
	EXPECT_GE(driver.get_time_since_last_mix(), before + 0.029);

	driver.start();
	EXPECT_TRUE(driver.is_active());
	EXPECT_TRUE(mixed_recently());
	EXPECT_GT(driver.get_time_to_next_mix(), -0.05);

	// While the main thread holds the lock the thread writes silence and
	// does not wait: the device keeps being fed, no block is mixed.
	driver.lock();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	// Recursive: the holder may take it again.
	EXPECT_TRUE(driver.try_lock());
	driver.unlock();
	const double held = driver.get_time_since_last_mix();
	driver.unlock();
	EXPECT_GE(held, 0.08);
	EXPECT_TRUE(mixed_recently());

	// Stopped: silence again; started again: mixing.
	driver.stop();
	EXPECT_FALSE(driver.is_active());
	std::this_thread::sleep_for(std::chrono::milliseconds(60));
	EXPECT_GE(driver.get_time_since_last_mix(), 0.05);
	driver.start();
	EXPECT_TRUE(mixed_recently());

	// Switching the device while playing reopens it and mixing goes on; a
	// device that does not open gives the default one (none here).
	driver.set_device("null");
	EXPECT_TRUE(driver.is_active());
	EXPECT_TRUE(mixed_recently());
	EXPECT_EQ(u8(driver.get_device()), "null");

	driver.finish();
	EXPECT_FALSE(driver.is_active());
	// Finished twice, or never initialised: nothing happens.
	driver.finish();
	AudioDriverALSA fresh;
	fresh.finish();
}

TEST_F(AudioDriverALSATest, CaptureFillsTheRingWithinItsBounds) {
	settings->set_setting("audio/enable_audio_input", true);
	ASSERT_EQ(driver.init(), OK);
	driver.start();
	EXPECT_EQ(driver.capture_start(), OK);
	EXPECT_EQ(driver.get_input_buffer().size(), int(driver.get_buffer_frames() * 8));
	bool filled = false;
	for (int i = 0; i < 200 && !filled; i++) {
		driver.lock();
		filled = driver.get_input_size() == unsigned(driver.get_input_buffer().size());
		driver.unlock();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_TRUE(filled);
	driver.lock();
	EXPECT_LT(driver.get_input_position(), unsigned(driver.get_input_buffer().size()));
	driver.unlock();
	EXPECT_EQ(driver.capture_stop(), OK);
	// A new device resets what the reader sees.
	driver.capture_set_device("null");
	EXPECT_EQ(driver.get_input_size(), 0u);
	EXPECT_EQ(u8(driver.capture_get_device()), "null");
}

TEST_F(AudioDriverALSATest, CaptureWithoutInputEnabled) {
	ASSERT_EQ(driver.init(), OK);
	ErrorCapture errors;
	EXPECT_EQ(driver.capture_start(), OK);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "ALSA: capture start failed: File descriptor in bad state");
	EXPECT_EQ(driver.capture_stop(), OK);
	// The lists start with the default device.
	EXPECT_EQ(text(driver.get_device_list()[0]), "Default");
	EXPECT_EQ(text(driver.capture_get_device_list()[0]), "Default");
}
