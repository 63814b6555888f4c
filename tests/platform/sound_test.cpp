// The sound layer in the test's own process: loading the libraries, the
// volume stage, streams that play while they arrive, inputs that fail.
// Devices are an ALSA null device (a private configuration), files are
// made with sox and lame.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/classes/threads.h"
#include "platform/sound/soundlibs.h"
#include "platform/sound/uos_flat.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/pump.h"
#include "tests/support/test_servers.h"

namespace {

using namespace test_support;

const AnsiString kBin = AnsiString(BinDir()) + "/";
const AnsiString kPortAudio = kBin + "LibPortaudio-64.so", kSndFile = kBin + "LibSndFile-64.so",
                 kMpg123 = kBin + "LibMpg123-64.so", kSoundTouch = kBin + "LibSoundTouch-64.so";

// The frames of a sound file and its largest sample.
struct TSoundFacts {
  Int64 Frames = 0;
  Integer Rate = 0, Channels = 0;
  float Peak = 0;
};

TSoundFacts ReadFacts(const AnsiString& AFileName) {
  TSoundFacts facts;
  SF_INFO info{};
  SNDFILE* file = SoundLibs().sf_open(AFileName.c_str(), SFM_READ, &info);
  if (!file) return facts;
  facts.Rate = info.samplerate;
  facts.Channels = info.channels;
  std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
  for (sf_count_t n; (n = SoundLibs().sf_readf_float(file, block.data(), 4096)) > 0;) {
    facts.Frames += n;
    for (sf_count_t i = 0; i < n * info.channels; ++i) facts.Peak = std::max(facts.Peak, std::fabs(block[i]));
  }
  SoundLibs().sf_close(file);
  return facts;
}

class SoundLayer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Media = new TTempDir();
    const std::string dir = Media->Path();
    WriteFileBytes(dir + "asound.conf", "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    setenv("ALSA_CONFIG_PATH", (dir + "asound.conf").c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string commands[] = {
        "sox -n -r 44100 -c 2 " + dir + "quiet.wav synth 0.5 sine 440 vol 0.05",
        "sox -n -r 22050 -c 1 " + dir + "long.wav synth 20 sine 330",
        "lame --quiet -b 32 " + dir + "long.wav " + dir + "long.mp3",
        "lame --quiet " + dir + "quiet.wav " + dir + "quiet.mp3",
        "cat " + dir + "long.mp3 " + dir + "quiet.mp3 >" + dir + "changing.mp3",
    };
    for (const std::string& command : commands) ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() { delete Media; }
  void SetUp() override { ASSERT_EQ(uos_LoadLib(kPortAudio, kSndFile, kMpg123, kSoundTouch), 0); }
  void TearDown() override { uos_UnloadLib(); }
  static AnsiString Path(const char* AName) { return Media->Path() + AName; }
  static TTempDir* Media;
};
TTempDir* SoundLayer::Media = nullptr;

// The libraries one by one: a file that is missing or no such library
// fails with its place in the order, and nothing stays loaded.
TEST_F(SoundLayer, LoadsTheFourLibrariesOrNone) {
  uos_UnloadLib();
  EXPECT_FALSE(uos_LibLoaded());
  EXPECT_FALSE(uos_CreatePlayer(0));
  const AnsiString missing = Path("none.so");
  struct TCase {
    AnsiString Names[4];
    Integer Result;
  } const cases[] = {
      {{missing, kSndFile, kMpg123, kSoundTouch}, -1},
      {{kPortAudio, missing, kMpg123, kSoundTouch}, -2},
      {{kPortAudio, kSndFile, missing, kSoundTouch}, -3},
      {{kPortAudio, kSndFile, kMpg123, missing}, -4},
      // A library without the functions looked for.
      {{kPortAudio, kMpg123, kMpg123, kSoundTouch}, -2},
      {{kPortAudio, kSndFile, kMpg123, kSndFile}, -4},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(uos_LoadLib(c.Names[0], c.Names[1], c.Names[2], c.Names[3]), c.Result) << c.Result;
    EXPECT_FALSE(uos_LibLoaded());
  }
  EXPECT_EQ(uos_LoadLib(kPortAudio, kSndFile, kMpg123, kSoundTouch), 0);
  EXPECT_TRUE(uos_LibLoaded());
  EXPECT_GT(uos_GetVersion(), 0);
}

// A file played into a file: the same frames; through a volume stage
// that is on, the samples scaled (factor 8 turns 0.05 into 0.4); a stage
// added but not switched on changes nothing.
TEST_F(SoundLayer, VolumeStageScalesTheInput) {
  const TSoundFacts source = ReadFacts(Path("quiet.wav"));
  ASSERT_EQ(source.Frames, 22050);
  for (bool on : {true, false}) {
    const AnsiString out = Path(on ? "loud.wav" : "same.wav");
    ASSERT_TRUE(uos_CreatePlayer(1));
    EXPECT_EQ(uos_AddIntoFile(1, out), 0);
    const Integer input = uos_AddFromFile(1, Path("quiet.wav"));
    ASSERT_EQ(input, 0);
    EXPECT_EQ(uos_InputAddDSPVolume(1, input, 8.0, 8.0), input);
    uos_InputSetDSPVolume(1, input, 8.0, 8.0, on);
    bool ended = false;
    uos_EndProc(1, [&] { ended = true; });
    uos_Play(1);
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(uos_GetStatus(1), 0);
    EXPECT_EQ(uos_InputPosition(1, input), source.Frames);
    const TSoundFacts result = ReadFacts(out);
    EXPECT_EQ(result.Frames, source.Frames);
    EXPECT_EQ(result.Rate, 44100);
    EXPECT_EQ(result.Channels, 2);
    EXPECT_NEAR(result.Peak, on ? source.Peak * 8 : source.Peak, 0.002) << on;
  }
  // No stage on an input that does not exist.
  EXPECT_EQ(uos_InputAddDSPVolume(1, 5, 8.0, 8.0), -1);
  EXPECT_EQ(uos_InputAddDSPVolume(77, 0, 8.0, 8.0), -1);
}

// An MP3 whose rate and channels change midway (mono 22 050 Hz, then
// stereo 44 100 Hz) plays up to the change.
TEST_F(SoundLayer, AnMp3ThatChangesItsFormatEndsThere) {
  ASSERT_TRUE(uos_CreatePlayer(5));
  uos_AddIntoFile(5, Path("changing.wav"));
  ASSERT_EQ(uos_AddFromFile(5, Path("changing.mp3")), 0);
  bool ended = false;
  uos_EndProc(5, [&] { ended = true; });
  uos_Play(5);
  ASSERT_TRUE(PumpUntil([&] { return ended; }));
  const TSoundFacts result = ReadFacts(Path("changing.wav"));
  EXPECT_EQ(result.Rate, 22050);
  EXPECT_EQ(result.Channels, 1);
  EXPECT_NEAR(static_cast<double>(result.Frames), 20 * 22050, 3000);
}

// What a file input refuses at once.
TEST_F(SoundLayer, FileInputsThatCannotBeRead) {
  WriteFileBytes(Path("text.mp3"), "ID3 and then nothing of the sort");
  WriteFileBytes(Path("empty.wav"), "");
  ASSERT_TRUE(uos_CreatePlayer(2));
  for (const char* name : {"absent.wav", "text.mp3", "empty.wav"})
    EXPECT_EQ(uos_AddFromFile(2, Path(name)), -1) << name;
  EXPECT_EQ(uos_AddFromFile(2, Path("long.mp3")), 0);
  // A player that has started takes no more inputs.
  uos_AddIntoDevOut(2);
  uos_Pause(2);
  uos_Play(2);
  EXPECT_EQ(uos_AddFromFile(2, Path("long.mp3")), -1);
  uos_Stop(2);
}

// An HTTP server that sends the first part of a file and the rest only
// when told to.
class THeldServer {
 public:
  explicit THeldServer(std::string AData, std::size_t AFirst) : FData(std::move(AData)), FFirst(AFirst) {
    FSocket = test_servers::ListenOnLoopback(FPort);
    FThread = std::thread([this] { Serve(); });
  }
  ~THeldServer() {
    Release();
    shutdown(FSocket, SHUT_RDWR);
    FThread.join();
    close(FSocket);
  }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/held.mp3"; }
  void Release() { FReleased = true; }
  bool AllSent() const { return FAllSent; }

 private:
  void Serve() {
    const int client = accept(FSocket, nullptr, nullptr);
    if (client < 0) return;
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                             std::to_string(FData.size()) + "\r\nConnection: close\r\n\r\n";
    Send(client, head.data(), head.size());
    Send(client, FData.data(), FFirst);
    while (!FReleased) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Send(client, FData.data() + FFirst, FData.size() - FFirst);
    FAllSent = true;
    close(client);
  }
  static void Send(int AClient, const char* AData, std::size_t ASize) {
    while (ASize > 0) {
      const ssize_t n = send(AClient, AData, ASize, MSG_NOSIGNAL);
      if (n <= 0) return;
      AData += n;
      ASize -= static_cast<std::size_t>(n);
    }
  }
  std::string FData;
  std::size_t FFirst;
  int FSocket = -1;
  int FPort = 0;
  std::thread FThread;
  std::atomic<bool> FReleased{false}, FAllSent{false};
};

// A stream plays while it arrives: the first part is heard while the
// server holds the rest, and the whole of it once the rest comes.
TEST_F(SoundLayer, StreamsPlayBeforeTheyHaveArrived) {
  const std::string mp3 = ReadFileBytes(Path("long.mp3"));
  ASSERT_GT(mp3.size(), 40000u);
  THeldServer server(mp3, mp3.size() / 4);
  ASSERT_TRUE(uos_CreatePlayer(3));
  uos_AddIntoDevOut(3);
  const Integer input = uos_AddFromURL(3, server.URL());
  ASSERT_EQ(input, 0);
  bool ended = false;
  uos_EndProc(3, [&] { ended = true; });
  uos_Play(3);
  // A quarter of 20 seconds: more than a second has played, and no more
  // than the part that came.
  ASSERT_TRUE(PumpUntil([&] { return uos_InputPosition(3, input) > 22050; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(server.AllSent());
  EXPECT_FALSE(ended);
  EXPECT_EQ(uos_GetStatus(3), 1);
  EXPECT_LT(uos_InputPosition(3, input), 20 * 22050 / 2);
  server.Release();
  ASSERT_TRUE(PumpUntil([&] { return ended; }));
  EXPECT_NEAR(static_cast<double>(uos_InputPosition(3, input)), 20 * 22050, 3000);
}

// The same file over FTP and over HTTP from a file server: every frame.
TEST_F(SoundLayer, StreamsOverFtpAndHttp) {
  test_servers::TFtpServer ftp(Media->Path());
  test_servers::THttpServer http(Media->Path());
  for (const std::string& url : {ftp.URL("long.mp3"), http.URL("long.mp3"), http.URL("quiet.wav")}) {
    ASSERT_TRUE(uos_CreatePlayer(4));
    uos_AddIntoDevOut(4);
    ASSERT_EQ(uos_AddFromURL(4, url), 0);
    bool ended = false;
    uos_EndProc(4, [&] { ended = true; });
    uos_Play(4);
    ASSERT_TRUE(PumpUntil([&] { return ended; })) << url;
    EXPECT_NEAR(static_cast<double>(uos_InputPosition(4, 0)), url.ends_with(".wav") ? 22050 : 20 * 22050, 3000)
        << url;
  }
}

}  // namespace
