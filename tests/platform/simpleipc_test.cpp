// Local messaging: the per-user folder and its checks, socket names, frames,
// GUIDs, and a server and a client of this process talking through the loop.
#include "platform/ipc/simpleipc.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "platform/app/application.h"
#include "platform/rtl/guid.h"
#include "tests/support/files.h"

namespace {

using test_support::TTempDir;

// XDG_RUNTIME_DIR set for the test, restored afterwards.
class TRuntimeDir {
 public:
  // Null and "" are different cases here: null removes the variable, while "" leaves it set but
  // empty. The old value is copied into FOld first, because setenv may invalidate the pointer that
  // getenv returned.
  explicit TRuntimeDir(const char* AValue) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) FOld = old;
    if (AValue)
      setenv("XDG_RUNTIME_DIR", AValue, 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  ~TRuntimeDir() {
    if (FOld.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", FOld.c_str(), 1);
  }

 private:
  std::string FOld;
};

// Turns the outcome of AAction into text that a test can compare. A normal return gives "(nothing
// raised)", so a missing exception shows up as a mismatch, and a test can also expect that text.
// The class check does not end the function, so the message is returned even when the class is
// wrong. Exceptions other than RaisedException pass through.
std::string Message(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const RaisedException& error) {
    EXPECT_TRUE(error.Object()->Is<EIPCError>()) << error.Object()->ClassName();
    return error.Object()->Message();
  }
  return "(nothing raised)";
}

// Uses lstat, so a symbolic link is not followed. The mask drops the file type bits and keeps the
// permissions with the setuid, setgid and sticky bits, so a folder gives 0700 and not 040700.
unsigned ModeOf(const std::string& APath) {
  struct stat info {};
  lstat(APath.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(IPCFolder, IsUnderTheRuntimeFolderOfTheUserElseUnderTmp) {
  TTempDir own;
  const std::string tmp = "/tmp/varnel-" + std::to_string(geteuid()) + "/";
  struct TCase {
    const char* Value;
    std::string Expected;
  };
  // Path() ends with a slash. Cutting it off gives the same folder in both spellings, and both
  // must lead to a single slash before "varnel/". The string has to outlive the loop, since TCase
  // keeps only a pointer to it.
  const std::string ownPath = own.Path().substr(0, own.Path().size() - 1);
  for (const TCase& c : {TCase{ownPath.c_str(), own.Path() + "varnel/"}, TCase{own.Path().c_str(), own.Path() + "varnel/"},
                         TCase{nullptr, tmp}, TCase{"", tmp}, TCase{"relative/dir", tmp},
                         TCase{"/no/such/folder", tmp}}) {
    TRuntimeDir runtime(c.Value);
    EXPECT_EQ(IPCFolder(), c.Expected) << (c.Value ? c.Value : "(unset)");
  }
  // Giving a folder to another user needs root, so this part runs only then.
  if (geteuid() == 0) {
    // A runtime folder of another user is not used.
    ASSERT_EQ(chown(ownPath.c_str(), 65534, 65534), 0);
    TRuntimeDir runtime(ownPath.c_str());
    EXPECT_EQ(IPCFolder(), tmp);
  }
}

TEST(IPCFolder, IsMadeWithMode0700WhateverTheMask) {
  TTempDir parent;
  // With this mask a plain mkdir would yield mode 0000, so 0700 can only come from setting the
  // mode explicitly. The mask belongs to the whole process, hence it is put back straight after
  // the call.
  const mode_t saved = umask(0777);
  ForceIPCFolder(parent.Path() + "varnel/");
  umask(saved);
  EXPECT_EQ(ModeOf(parent.Path() + "varnel"), 0700u);
  // A second use finds it sound.
  ForceIPCFolder(parent.Path() + "varnel/");
}

TEST(IPCFolder, UnsafeFoldersAreRefusedWithTheirFault) {
  TTempDir parent;
  const std::string folder = parent.Path() + "varnel";
  std::filesystem::create_directory(folder);
  // Set with chmod because the mode that create_directory gives depends on the umask.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(Message([&] { ForceIPCFolder(folder + "/"); }),
            "The IPC folder " + folder + " is unsafe: its mode is 0755, not 0700");
  std::filesystem::remove(folder);

  const std::string real = parent.Path() + "real";
  std::filesystem::create_directory(real);
  // The target is itself acceptable, a folder of this user with mode 0700, so the link is the only
  // thing left to refuse.
  chmod(real.c_str(), 0700);
  std::filesystem::create_directory_symlink(real, folder);
  EXPECT_EQ(Message([&] { ForceIPCFolder(folder + "/"); }),
            "The IPC folder " + folder + " is unsafe: it is a symbolic link");
  // Removes the link and not its target, which frees the name for the next case.
  std::filesystem::remove(folder);

  parent.Write("varnel", "a file");
  EXPECT_EQ(Message([&] { ForceIPCFolder(folder + "/"); }),
            "The IPC folder " + folder + " is unsafe: it is not a folder");
  std::filesystem::remove(folder);

  if (geteuid() == 0) {
    std::filesystem::create_directory(folder);
    // The mode is right before the owner changes, so the refusal can only be about the owner.
    chmod(folder.c_str(), 0700);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Message([&] { ForceIPCFolder(folder + "/"); }),
              "The IPC folder " + folder + " is unsafe: it belongs to another user");
  }
}

// Bytes outside the plain set become % and two uppercase hex digits, one escape per UTF-8 byte. A
// dot is escaped only in first place, so "../x/y" becomes "%2E.%2Fx%2Fy" and no ID can name a
// parent folder. The percent sign is escaped too, which keeps "%20" in an ID distinct from a
// blank. A hundred x after the 19 characters of the folder would not fit in sun_path (108 bytes on
// Linux), so 64 hex digits take their place.
TEST(IPCSocketFile, EscapesTheIdAndHashesWhatIsTooLong) {
  struct TCase {
    std::string ID, Name;
  };
  const TCase cases[] = {
      {"{0A1B2C3D-0000-4000-8000-00000000000F}", "%7B0A1B2C3D-0000-4000-8000-00000000000F%7D"},
      {"ide_server-1.2", "ide_server-1.2"},
      {".hidden", "%2Ehidden"},
      {"../x/y", "%2E.%2Fx%2Fy"},
      {"среда", "%D1%81%D1%80%D0%B5%D0%B4%D0%B0"},
      {"a b%", "a%20b%25"},
      {std::string(100, 'x'), "09ecb6ebc8bcefc733f6f2ec44f791abeed6a99edf0cc31519637898aebd52d8"},
  };
  for (const TCase& c : cases) EXPECT_EQ(IPCSocketFile("/run/user/0/varnel/", c.ID), "/run/user/0/varnel/" + c.Name);
  EXPECT_EQ(Message([] { IPCSocketFile("/f/", ""); }), "The IPC server ID is empty");
  // The folder has 62 characters. With "x" the path is 63 long and fits; with sixty x it would be
  // 122, and the 64 digits of a hash would make it 126, so neither form fits and the folder is
  // blamed.
  const std::string deep = "/" + std::string(60, 'd') + "/";
  EXPECT_EQ(Message([&] { IPCSocketFile(deep, "x"); }), "(nothing raised)");
  EXPECT_EQ(Message([&] { IPCSocketFile(deep, std::string(60, 'x')); }),
            "The IPC folder " + deep + " is too long for a socket name");
}

TEST(IPCFrames, AreCutFromAnyPiecesAndBoundedInLength) {
  // A frame is a four-byte length, lowest byte first, followed by the text. The explicit size 6 is
  // needed because the literal contains zero bytes.
  EXPECT_EQ(IPCFrame("ab"), std::string("\x02\0\0\0ab", 6));
  const std::string stream = IPCFrame("5:calc=4") + IPCFrame("") + IPCFrame("9:") + IPCFrame("1:ОК");
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, stream.size()}) {
    TIPCFrameReader reader;
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(at, piece)));
      // Drained after each piece, since one piece may complete no frame or several: fed whole, the
      // stream yields all four texts at once.
      for (AnsiString text; reader.Next(text);) texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"5:calc=4", "", "9:", "1:ОК"})) << piece;
  }
  TIPCFrameReader whole;
  // The limit is inclusive: a text of exactly IPCMaxFrame bytes is accepted.
  EXPECT_TRUE(whole.Feed(IPCFrame(std::string(IPCMaxFrame, 'x'))));
  AnsiString text;
  EXPECT_TRUE(whole.Next(text));
  EXPECT_EQ(text.size(), IPCMaxFrame);
  // Refused on its header alone.
  TIPCFrameReader over;
  EXPECT_FALSE(over.Feed(IPCFrame(std::string(IPCMaxFrame + 1, 'x')).substr(0, 4)));
}

TEST(GUIDs, AreRandomVersion4InThePlatformsTextForm) {
  // The third group starts with the version digit 4. The fourth starts with 8, 9, A or B, because
  // the top two bits of that byte are fixed to 10.
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string text = GUIDToString(CreateGUID());
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
  // Shows how the last array is split: its first two bytes form the fourth group, the other six
  // the last one.
  TGUID known{0x01234567, 0x89AB, 0xCDEF, {0, 1, 2, 3, 4, 5, 6, 0xFF}};
  EXPECT_EQ(GUIDToString(known), "{01234567-89AB-CDEF-0001-0203040506FF}");
}

// --- A server and its clients ------------------------------------------------------------------

class TIpcListener : public TObject {
  VP_CLASS(TIpcListener, TObject)
 public:
  TIpcListener() = default;
  std::vector<std::string> Events;
  // The cast is unchecked, so Queued and Message may be attached only to a TSimpleIPCServer.
  // Disconnected ignores its sender and therefore serves a client as well.
  void Queued(TObject* ASender) { static_cast<TSimpleIPCServer*>(ASender)->ReadMessage(); }
  void Message(TObject* ASender) { Events.push_back(static_cast<TSimpleIPCServer*>(ASender)->StringMessage()); }
  void Disconnected(TObject*) { Events.push_back("(disconnected)"); }
};
VP_IMPLEMENT_CLASS(TIpcListener)

class SimpleIPCTest : public testing::Test {
 protected:
  void SetUp() override {
    FApp = new TApplication(nullptr);
    FApp->Initialize();
    FServer = new TSimpleIPCServer(FApp);
    FServer->ServerID = "server of the test";
    FServer->OnMessageQueued = TNotifyEvent::Of<&TIpcListener::Queued>(&FListener);
    FServer->OnMessage = TNotifyEvent::Of<&TIpcListener::Message>(&FListener);
    FServer->OnDisconnect = TNotifyEvent::Of<&TIpcListener::Disconnected>(&FListener);
    FServer->StartServer();
  }
  // Runs before the fixture's members are destroyed, so FListener and the runtime folder still
  // exist while the application is freed.
  void TearDown() override { FApp->Free(); }
  // Runs the loop until AEvents events were recorded (or a time limit).
  void WaitForEvents(std::size_t AEvents) {
    // Sleeps a millisecond per round, so it gives up after roughly two seconds. It reports no
    // failure itself; the caller's comparison of Events does. AEvents is the total since the start
    // of the test, not the number of new events.
    for (int i = 0; i < 2000 && FListener.Events.size() < AEvents; ++i) FApp->ProcessMessages(), usleep(1000);
  }
  // Order matters: FRuntime takes its value from FRuntimeFolder, and both are ready before SetUp
  // starts the server, which puts the socket in the temporary folder. On destruction the variable
  // is restored before the folder goes.
  TTempDir FRuntimeFolder;
  TRuntimeDir FRuntime{FRuntimeFolder.Path().c_str()};
  TApplication* FApp = nullptr;
  TSimpleIPCServer* FServer = nullptr;
  TIpcListener FListener;
};

TEST_F(SimpleIPCTest, MessagesArriveInOrderAndTheEndOfAConnectionIsTold) {
  EXPECT_EQ(FServer->SocketFile(), IPCFolder() + "server%20of%20the%20test");
  auto* client = new TSimpleIPCClient(FApp);
  client->ServerID = FServer->ServerID;
  client->Connect();
  for (const char* text : {"5:calc=4", "", "1:Старт"}) EXPECT_TRUE(client->SendStringMessage(text));
  WaitForEvents(3);
  EXPECT_EQ(FServer->ConnectionCount(), 1);
  client->Disconnect();
  WaitForEvents(4);
  EXPECT_EQ(FListener.Events, (std::vector<std::string>{"5:calc=4", "", "1:Старт", "(disconnected)"}));
  EXPECT_EQ(FServer->ConnectionCount(), 0);
  // Sending without a connection returns false and does not raise.
  EXPECT_FALSE(client->SendStringMessage("9:"));
}

TEST_F(SimpleIPCTest, StoppingTheServerEndsItsClientsAndRemovesTheSocket) {
  TIpcListener clientSide;
  auto* client = new TSimpleIPCClient(FApp);
  client->ServerID = FServer->ServerID;
  client->OnDisconnect = TNotifyEvent::Of<&TIpcListener::Disconnected>(&clientSide);
  client->Connect();
  // Kept from before the stop, to look for the file afterwards.
  const std::string file = FServer->SocketFile();
  FApp->ProcessMessages();
  FServer->StopServer();
  EXPECT_FALSE(std::filesystem::exists(file));
  // WaitForEvents watches FListener, so the client's own listener needs its own loop.
  for (int i = 0; i < 2000 && clientSide.Events.empty(); ++i) FApp->ProcessMessages(), usleep(1000);
  EXPECT_EQ(clientSide.Events, (std::vector<std::string>{"(disconnected)"}));
  EXPECT_FALSE(client->Active());
  // A stop by the server itself is not reported through the server's OnDisconnect.
  EXPECT_TRUE(FListener.Events.empty());
}

TEST_F(SimpleIPCTest, AFrameOverTheLimitClosesItsConnection) {
  const int raw = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, FServer->SocketFile().c_str());
  ASSERT_EQ(connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A valid frame, then the header of an oversized one with four bytes of its text, in a single
  // send. The valid message must still be delivered before the connection ends.
  const std::string frames = IPCFrame("4:") + IPCFrame(std::string(IPCMaxFrame + 1, 'x')).substr(0, 8);
  ASSERT_EQ(send(raw, frames.data(), frames.size(), 0), static_cast<ssize_t>(frames.size()));
  WaitForEvents(2);
  EXPECT_EQ(FListener.Events, (std::vector<std::string>{"4:", "(disconnected)"}));
  char byte;
  // A result of 0 means the other end closed the connection in order; an error would give -1.
  EXPECT_EQ(recv(raw, &byte, 1, 0), 0);
  close(raw);
}

TEST_F(SimpleIPCTest, ConnectingToNoServerNamesTheSocket) {
  auto* client = new TSimpleIPCClient(FApp);
  client->ServerID = "{none}";
  const std::string file = IPCFolder() + "%7Bnone%7D";
  // The message shows the ID as given but the socket name escaped, so "{none}" appears next to
  // "%7Bnone%7D".
  EXPECT_EQ(Message([&] { client->Connect(); }),
            "Server with ID {none} is not active (socket " + file + ": No such file or directory)");
  EXPECT_FALSE(client->Active());
  // A second server of the same id cannot take the socket.
  auto* second = new TSimpleIPCServer(FApp);
  second->ServerID = FServer->ServerID;
  EXPECT_EQ(Message([&] { second->StartServer(); }),
            "Cannot start the server with ID server of the test (socket " + FServer->SocketFile() +
                ": Address already in use)");
}

}  // namespace
