// Audio sources through OpenAL on the silent device (ALSOFT_DRIVERS=null): playing,
// stopping, one-shots, clips that cannot be played, and the muffled sound under water.
#include "client/audio/audio_output.h"
#include "support/runtime_fixture.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace qs::client {
namespace {

class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The silent device, unless the caller chose one; ctest's environment property of this
        // layer carries only its first variable.
        setenv("ALSOFT_DRIVERS", "null", 0);
        AudioSettings settings;
        settings.soundsFolder = rt->assetsDir() + "/sounds";
        out = std::make_unique<AudioOutput>(rt->log(), settings);
        if (!out->available()) GTEST_SKIP() << "no OpenAL device, not even the silent one";
        source = &rt->scenes().Active().CreateObject("Speaker").AddComponent<AudioSource>();
    }
    void Frame() {
        rt.Step();
        out->Update(*rt, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    }
    qs::test::TestRuntime rt;
    std::unique_ptr<AudioOutput> out;
    AudioSource* source = nullptr;
};

TEST_F(AudioOutputTest, ASourceSoundsWhilePlayingAndFallsSilentWhenStopped) {
    source->clip = MakeClip("ambience_beach");
    source->loop = true;
    source->spatialBlend = 1;
    source->transform().SetPosition({3, 0, 4});
    Frame();
    EXPECT_EQ(out->activeVoices(), 0);
    source->Play();
    Frame();
    EXPECT_EQ(out->activeVoices(), 1);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    Frame();
    EXPECT_EQ(out->activeVoices(), 0);
    // A destroyed source leaves no voice behind.
    source->Play();
    Frame();
    Destroy(&source->gameObject());
    Frame();
    EXPECT_EQ(out->activeVoices(), 0);
}

TEST_F(AudioOutputTest, OneShotsPlayOnSpareVoicesUpToTheLimit) {
    // The device mixes in real time and a click lasts a few hundredths of a second: with mixing
    // paused no voice can finish between playing and counting, however slow the machine.
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    if (!alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) GTEST_SKIP() << "the device cannot pause its mixing";
    auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
    auto resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
    pause(device);
    for (int i = 0; i < 40; ++i) source->PlayOneShot(MakeClip("click"));
    Frame();
    EXPECT_EQ(out->activeVoices(), AudioSettings{}.oneShotVoices);
    out->PlayAt("explosion", {10, 0, 0});  // every spare voice is busy: dropped, not queued
    EXPECT_EQ(out->activeVoices(), AudioSettings{}.oneShotVoices);
    resume(device);
}

TEST_F(AudioOutputTest, ClipsThatCannotBePlayedAreReportedOnceAndNeverStick) {
    for (const char* bad : {"no_such_sound", "../sounds/click", "/etc/passwd"}) {
        source->clip = MakeClip(bad);
        source->Play();
        Frame();
        EXPECT_FALSE(source->isPlaying()) << bad << ": a clip with no sound must not look like it plays forever";
        EXPECT_EQ(out->Buffer(bad), 0u) << bad;
    }
    EXPECT_EQ(rt.log.Count(LogLevel::Warning, "Sound clip name \"../sounds/click\" is not allowed"), 1);
    EXPECT_TRUE(rt.log.Contains("Sound clip \"no_such_sound\" could not be loaded"));
    EXPECT_NE(out->Buffer("click"), 0u);
}

TEST_F(AudioOutputTest, UnderWaterEverySoundIsMuffledUntilTheEarIsOutAgain) {
    if (!out->filtered()) GTEST_SKIP() << "the device has no filters";
    source->clip = MakeClip("ambience_beach");
    source->loop = true;
    source->Play();
    Frame();
    EXPECT_EQ(out->muffledVoices(), 0);
    out->SetUnderwater(true);
    Frame();
    out->PlayAt("splash", {1, 0, 0});
    EXPECT_EQ(out->muffledVoices(), 2) << "the ambience and a sound that starts under water";
    out->SetUnderwater(false);
    Frame();
    EXPECT_LE(out->muffledVoices(), 1) << "only the one-shot that began under water, while it lasts";
    Frame();
    out->PlayAt("splash", {1, 0, 0});
    EXPECT_LE(out->muffledVoices(), 1);
}

}  // namespace
}  // namespace qs::client
