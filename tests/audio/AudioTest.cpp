// The audio output as the game opens it, on OpenAL Soft's wave-file output
// (never this machine's speakers), through a configuration of the test's own.
#include "audio/Audio.h"
#include "audio/Sounds.h"

#include "WavFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <algorithm>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velorun {
namespace {

namespace fs = std::filesystem;

// A player's own configuration may send the output where nothing answers: a
// wave file that is a named pipe nobody reads blocks OpenAL's open for ever.
// The game starts silent instead, after one line, and every sound call is
// then a no-op. (The open goes on, blocked, until the test process ends.)
TEST(Audio, AnOutputThatNeverAnswersLeavesTheGameSilent)
{
    // Were the open waited on, the test would hang for ever: it fails in
    // 30 s instead (SIGALRM).
    ::alarm(30);
    const test::TempFolder temp;
    const fs::path& folder = temp.path;
    const fs::path pipe = folder / "played.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path configuration = folder / "alsoft.conf";
    std::ofstream(configuration) << "[general]\ndrivers = wave\n[wave]\nfile = " << pipe.string() << "\n";
    ASSERT_EQ(::setenv("ALSOFT_CONF", configuration.c_str(), 1), 0);

    Audio audio;
    std::string problem;
    EXPECT_FALSE(audio.start(problem));
    EXPECT_EQ(problem, "the audio output device did not answer within 2 seconds");
    EXPECT_FALSE(audio.started());
    audio.setVolume(1.0f);
    audio.setListener(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, -1.0f, 0.0f));
    audio.play(Effect::jump);
    audio.setWind(1.0f, 1.0f);
    const glm::vec3 hum(1.0f);
    audio.setHums({&hum, 1});
    ::alarm(0);
}

// The power spectrum of a recording, averaged over Hann-windowed pieces of
// WINDOW samples (a radix-2 FFT each): power per bin of rate / WINDOW hertz.
constexpr std::size_t WINDOW = 4096;

std::vector<double> averageSpectrum(const std::vector<float>& samples, std::size_t from)
{
    std::vector<double> power(WINDOW / 2, 0.0);
    for (std::size_t start = from; start + WINDOW <= samples.size(); start += WINDOW) {
        std::vector<std::complex<double>> x(WINDOW);
        for (std::size_t i = 0; i < WINDOW; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / WINDOW);
            x[i] = hann * samples[start + i];
        }
        for (std::size_t i = 1, j = 0; i < WINDOW; ++i) {
            std::size_t bit = WINDOW >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(x[i], x[j]);
        }
        for (std::size_t length = 2; length <= WINDOW; length <<= 1) {
            const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI / static_cast<double>(length));
            for (std::size_t i = 0; i < WINDOW; i += length) {
                std::complex<double> w = 1.0;
                for (std::size_t k = 0; k < length / 2; ++k, w *= turn) {
                    const std::complex<double> a = x[i + k];
                    const std::complex<double> b = x[i + k + length / 2] * w;
                    x[i + k] = a + b;
                    x[i + k + length / 2] = a - b;
                }
            }
        }
        for (std::size_t k = 0; k < WINDOW / 2; ++k)
            power[k] += std::norm(x[k]);
    }
    return power;
}

// The wind at a speed far past the top, as OpenAL Soft mixes it into its
// wave-file output (its resampler at the top pitch): the rush, no hiss.
// Measured at 150 u/s with two poles of low-pass and a top gain of 0.7:
// 0.056 % of the energy above 6 kHz, its loudest bin there only 41 dB under
// the rush's, RMS 0.084; with four poles and 0.45: 0.00001 %, 78 dB under,
// RMS 0.075.
TEST(Audio, TheWindAtTopSpeedHasNoHissAndAQuietCap)
{
    const test::TempFolder temp;
    const fs::path& folder = temp.path;
    const fs::path wavPath = folder / "wind.wav";
    const fs::path configuration = folder / "alsoft.conf";
    std::ofstream(configuration) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = float32\n"
                                    "frequency = 44100\n[wave]\nfile = "
                                 << wavPath.string() << "\n";
    ASSERT_EQ(::setenv("ALSOFT_CONF", configuration.c_str(), 1), 0);
    {
        Audio audio;
        std::string problem;
        ASSERT_TRUE(audio.start(problem)) << problem;
        audio.setListener(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, -1.0f, 0.0f));
        const WindLevel wind = windLevel(150.0f);
        audio.setWind(wind.gain, wind.pitch);
        // The wave output writes as a device would play: in real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    test::WavFile wav;
    std::string problem;
    ASSERT_TRUE(test::readWavFile(wavPath.string(), wav, problem)) << problem;
    // The wind's onset is a step, heard in every band: measure from a tenth of
    // a second after it. On a loaded machine the first sound comes late in
    // the file, so the onset is found rather than assumed at its start.
    std::size_t onset = 0;
    while (onset < wav.mono.size() && std::fabs(wav.mono[onset]) < 1e-4f)
        ++onset;
    const std::size_t from = onset + static_cast<std::size_t>(wav.rate / 10);
    ASSERT_GT(wav.mono.size(), from + 4 * WINDOW);
    const std::vector<double> power = averageSpectrum(wav.mono, from);
    const double binHz = static_cast<double>(wav.rate) / WINDOW;
    double total = 0.0;
    double above = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        total += power[k];
        if (static_cast<double>(k) * binHz > 6000.0)
            above += power[k];
    }
    double squares = 0.0;
    for (std::size_t i = from; i < wav.mono.size(); ++i)
        squares += static_cast<double>(wav.mono[i]) * wav.mono[i];
    const double rms = std::sqrt(squares / static_cast<double>(wav.mono.size() - from));
    // Hiss is heard as a level, not as a share: the loudest bin above 6 kHz
    // against the loudest of all.
    double peak = 0.0;
    double peakAbove = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        peak = std::max(peak, power[k]);
        if (static_cast<double>(k) * binHz > 6000.0)
            peakAbove = std::max(peakAbove, power[k]);
    }
    const double under = 10.0 * std::log10(peak / peakAbove);
    std::printf("wind at 150 u/s: %.5f %% of its energy above 6 kHz, the loudest there %.1f dB under the peak, "
                "RMS %.4f of full scale\n",
                100.0 * above / total, under, rms);
    ASSERT_GT(total, 0.0) << "the wind was not heard at all";
    EXPECT_LT(above / total, 1e-5);
    EXPECT_GT(under, 60.0);
    EXPECT_LT(rms, 0.08);
}

} // namespace
} // namespace velorun
