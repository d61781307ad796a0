// The audio output as the game opens it, on OpenAL Soft's wave-file output
// (never this machine's speakers), through a configuration of the test's own.
#include "audio/Audio.h"

#include <gtest/gtest.h>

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
    const fs::path folder = fs::temp_directory_path() / ("velorun_audio_" + std::to_string(::getpid()));
    fs::create_directories(folder);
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
    fs::remove_all(folder);
    ::alarm(0);
}

} // namespace
} // namespace velorun
