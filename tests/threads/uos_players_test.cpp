// Sound players are threads: several play files and a stream at once
// while the main thread pauses, resumes, replaces and stops them and runs
// the procedures they queue (also under ThreadSanitizer).  The file sorts
// after threads_test.cpp, whose first test needs a process in which no
// thread has started yet.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/classes/threads.h"
#include "platform/sound/uos_flat.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/pump.h"
#include "tests/support/test_servers.h"

namespace {

using namespace test_support;

TEST(SoundPlayers, PlayAndAreSteeredTogether) {
  TTempDir media;
  const std::string dir = media.Path();
  WriteFileBytes(dir + "asound.conf", "pcm.!default { type null }\n");
  setenv("ALSA_CONFIG_PATH", (dir + "asound.conf").c_str(), 1);
  ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 " + dir + "tone.wav synth 5 sine 330 && lame --quiet -b 32 " + dir +
                         "tone.wav " + dir + "tone.mp3")
                            .c_str()),
            0);
  test_servers::THttpServer http(dir);
  const AnsiString bin = AnsiString(BinDir()) + "/";
  ASSERT_EQ(uos_LoadLib(bin + "LibPortaudio-64.so", bin + "LibSndFile-64.so", bin + "LibMpg123-64.so",
                        bin + "LibSoundTouch-64.so"),
            0);
  int begun = 0, ended = 0;
  auto start = [&](Integer AIndex, const AnsiString& ASource) {
    ASSERT_TRUE(uos_CreatePlayer(AIndex));
    uos_AddIntoDevOut(AIndex);
    if (AIndex % 3 == 0) uos_AddIntoFile(AIndex, dir + "copy" + std::to_string(AIndex) + ".wav");
    ASSERT_EQ(ASource.starts_with("http:") ? uos_AddFromURL(AIndex, ASource) : uos_AddFromFile(AIndex, ASource), 0);
    uos_InputAddDSPVolume(AIndex, 0, 0.5, 0.5);
    uos_BeginProc(AIndex, [&] { ++begun; });
    uos_EndProc(AIndex, [&] { ++ended; });
    uos_Play(AIndex);
  };
  for (Integer i = 0; i < 12; ++i)
    start(i, i % 4 == 0 ? AnsiString(http.URL("tone.mp3")) : dir + (i % 2 ? "tone.mp3" : "tone.wav"));
  for (Integer i = 0; i < 12; i += 2) {
    uos_Pause(i);
    uos_InputSetDSPVolume(i, 0, 2.0, 2.0, true);
    uos_RePlay(i);
  }
  uos_Stop(1);
  start(3, dir + "tone.wav");  // replaces the player of index 3
  EXPECT_TRUE(PumpUntil([&] { return ended == 13; })) << ended;
  EXPECT_EQ(begun, 13);
  uos_UnloadLib();
}

}  // namespace
