// Sound scripts: every scripts/sound/NAME.pas runs through vprun, which
// loads the sound libraries from the links beside it and plays on an ALSA
// null device (a private ALSA configuration: no sound card needed), and
// its output is compared with NAME.out.  The sounds are made here with sox
// and lame; the scripts find them, an HTTP server that serves them and two
// sockets that never answer in the unit soundconfig, which the test writes
// beside them, with the unit players that they share.
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "tests/bindings/support/vprun_script.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace test_servers;
using namespace test_support;

const fs::path kSoundScripts = fs::path(TestDir()) / "bindings" / "scripts" / "sound";
const std::string kSoundVprun = std::string(BinDir()) + "/vprun";

// A port that takes connections (the system's backlog does) and never
// answers; Called tells whether anyone connected.
class TSilentPort {
 public:
  TSilentPort() { FSocket = ListenOnLoopback(FPort); }
  ~TSilentPort() { close(FSocket); }
  int Port() const { return FPort; }
  bool Called() const {
    pollfd waiting{FSocket, POLLIN, 0};
    return poll(&waiting, 1, 0) > 0;
  }

 private:
  int FSocket = -1;
  int FPort = 0;
};

void Shell(const std::string& ACommand) { ASSERT_EQ(std::system(ACommand.c_str()), 0) << ACommand; }

class SoundScripts : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    Media = new TTempDir();
    const std::string dir = Media->Path();
    Shell("sox -n -r 44100 -c 2 " + dir + "short.wav synth 0.5 sine 440");
    Shell("lame --quiet " + dir + "short.wav " + dir + "short.mp3");
    Shell("sox -n -r 22050 -c 1 " + dir + "long.wav synth 60 sine 330 && lame --quiet -b 32 " + dir + "long.wav " +
          dir + "long.mp3 && rm " + dir + "long.wav");
    Shell("head -c 3000 " + dir + "short.mp3 >" + dir + "truncated.mp3");
    WriteFileBytes(dir + "notaudio.wav", "RIFF? no, this is text.\n");
    WriteFileBytes(dir + "asound.conf", "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    Http = new THttpServer(dir);
  }
  static void TearDownTestSuite() {
    delete Http;
    delete Media;
  }
  static TTempDir* Media;
  static THttpServer* Http;
};
TTempDir* SoundScripts::Media = nullptr;
THttpServer* SoundScripts::Http = nullptr;

TEST_P(SoundScripts, GiveTheirOutput) {
  const std::string name = GetParam();
  TTempDir run;
  TSilentPort silent, untouched;
  for (const std::string& unit : {name, std::string("players")})
    fs::copy_file(kSoundScripts / (unit + ".pas"), run.Path() + unit + ".pas");
  auto text = [](const std::string& AName, const std::string& AValue) {
    return "  " + AName + " = '" + AValue + "';\n";
  };
  WriteFileBytes(run.Path() + "soundconfig.pas",
                 "unit soundconfig;\ninterface\nconst\n" + text("Media", Media->Path()) +
                     text("Work", run.Path()) + text("HttpURL", Http->URL("")) +
                     text("SilentURL", "http://127.0.0.1:" + std::to_string(silent.Port()) + "/long.mp3") +
                     text("HttpsURL", "https://127.0.0.1:" + std::to_string(untouched.Port()) + "/short.wav") +
                     "implementation\nend.\n");
  const TOutcome outcome =
      RunProcess({kSoundVprun, run.Path() + name + ".pas"},
                 {{"ALSA_CONFIG_PATH", Media->Path() + "asound.conf"}, {"JACK_NO_START_SERVER", "1"}});
  ExpectFixtureOutput(outcome, (kSoundScripts / (name + ".out")).string());
  // "https:" is a file name to the sound routines: nothing connected.
  EXPECT_FALSE(untouched.Called());
  if (name == "failures") {
    EXPECT_TRUE(silent.Called());
    EXPECT_NE(outcome.Err.find("failed in the end procedure"), std::string::npos) << outcome.Err;
  }
  // The recordings: WAV files of the rate and channels the recorder asks
  // for, with what it read.
  if (name == "recording")
    for (const char* file : {"recorded.wav", "heard.wav"}) {
      const std::string path = run.Path() + file;
      EXPECT_EQ(RunProcess({"/usr/bin/sox", "--i", "-r", path}).Out, "44100\n") << file;
      EXPECT_EQ(RunProcess({"/usr/bin/sox", "--i", "-c", path}).Out, "2\n") << file;
      EXPECT_EQ(RunProcess({"/usr/bin/sox", "--i", "-e", path}).Out, "Signed Integer PCM\n") << file;
      EXPECT_GT(std::atol(RunProcess({"/usr/bin/sox", "--i", "-s", path}).Out.c_str()), 0) << file;
    }
}

// uos_LoadLib opens the four libraries by their names in the program's
// folder: with one missing it is negative (the library's place in the
// order) and nothing plays.
TEST(SoundLibraries, AreLoadedFromTheProgramsFolder) {
  const char* const names[] = {"LibPortaudio-64.so", "LibSndFile-64.so", "LibMpg123-64.so", "LibSoundTouch-64.so"};
  TTempDir program;
  std::error_code linked;
  fs::create_hard_link(kSoundVprun, program.Path() + "vprun", linked);
  if (linked) fs::copy_file(kSoundVprun, program.Path() + "vprun");
  WriteFileBytes(program.Path() + "load.pas",
                 "program load;\nbegin\n  Print(uos_LoadLib);\n  try\n    uos_Play(0, 'x.wav');\n"
                 "  except\n    on E: Exception do Print(E.ClassName);\n  end;\nend.\n");
  WriteFileBytes(program.Path() + "asound.conf", "pcm.!default { type null }\n");
  for (int missing = 0; missing <= 4; ++missing) {
    for (int i = 0; i < 4; ++i) {
      const fs::path link = program.Path() + names[i];
      fs::remove(link);
      if (i != missing) fs::create_symlink(fs::path(BinDir()) / names[i], link);
    }
    const TOutcome outcome = RunProcess({program.Path() + "vprun", program.Path() + "load.pas"},
                                        {{"ALSA_CONFIG_PATH", program.Path() + "asound.conf"}});
    EXPECT_EQ(outcome.Out, missing == 4 ? "0\n" : std::to_string(-missing - 1) + "\nEInvalidOperation\n")
        << "without " << (missing < 4 ? names[missing] : "none") << ": " << outcome.Err;
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundScripts, testing::Values("playback", "failures", "recording"),
                         [](const testing::TestParamInfo<const char*>& AInfo) { return std::string(AInfo.param); });

}  // namespace
