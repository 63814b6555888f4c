// Streams against the output of tests/oracle/lists/streams.pas (run step by
// step in a fresh temporary folder), plus the limits of our own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/rtl/syserrors.h"
#include "tests/platform/oracle_lines.h"
#include "tests/support/files.h"

using namespace oracle_lines;

namespace {

// The "Class: message" form is how the expected lines spell an error, so a step can compare a
// failure as plain text. The long test below runs its stream steps in one fixed order, notes each
// result as a line of text, and compares the lines with the expected ones by index at the end. The
// shorter tests after it check capacity, size limits, locks and handle ownership directly.
std::string StreamErrorText(const RaisedException& E) {
  return std::string(E.Object()->ClassName()) + ": " + E.Object()->Message();
}

// Tests run in a fresh temporary folder, made the current one.
using TempFolder = test_support::TTempCurrentDir;

// Reads the whole stream from the start a byte at a time, then puts the position back. Callers
// rely on that: they join Hex and Position in one expression, where C++ doesn't fix which operand
// runs first. An empty stream gives an empty text.
std::string Hex(TStream* S) {
  static const char digits[] = "0123456789ABCDEF";
  Int64 p = S->Position();
  S->SetPosition(0);
  std::string r;
  Byte b;
  while (S->Read(&b, 1) == 1) {
    if (!r.empty()) r += ' ';
    r += digits[b >> 4];
    r += digits[b & 15];
  }
  S->SetPosition(p);
  return r;
}

// The stream is freed on return, so no lock or handle outlives the call.
std::string FileHex(const std::string& AName) {
  auto f = MakeOwned<TFileStream>(AName, fmOpenRead | fmShareDenyNone);
  return Hex(f.get());
}

// Creates or empties the file. The stream is closed on return, so the next open of AName can't
// collide with it.
void WriteFile(const std::string& AName, const std::string& AData) {
  auto f = MakeOwned<TFileStream>(AName, fmCreate);
  f->WriteBuffer(AData.data(), static_cast<Int64>(AData.size()));
}

// Gives the count, then each string as hex in brackets: "a" and "b" come out as "2 [61] [62]". Hex
// makes stray zero bytes, BOM bytes and broken UTF-8 visible. The loop variable is unsigned
// because a negative char would index before the digits table.
std::string Lines(TStrings* L) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r = std::to_string(L->Count());
  for (Integer i = 0; i < L->Count(); ++i) {
    r += " [";
    for (unsigned char c : L->Strings(i)) {
      r += digits[c >> 4];
      r += digits[c & 15];
    }
    r += "]";
  }
  return r;
}

// Tries one open and reports the size or the error. The stream lives only inside the try block, so
// the attempt leaves nothing open. With fmCreate in AMode a successful try also empties the file.
std::string TryOpen(const std::string& AName, Word AMode) {
  try {
    auto f = MakeOwned<TFileStream>(AName, AMode);
    return "ok size " + std::to_string(f->Size());
  } catch (const RaisedException& e) {
    return StreamErrorText(e);
  }
}

std::string Str(Int64 N) { return std::to_string(N); }
std::string Bool(bool B) { return B ? "True" : "False"; }

}  // namespace

// Each say adds exactly one line, and lines are matched by index, so adding, dropping or moving a
// step breaks the comparison with the expected file. Later steps also start from the contents,
// positions and files that earlier ones left.
TEST(StreamsOracle, MemoryStringAndFileStreams) {
  TempFolder folder;
  std::vector<std::string> got;
  auto say = [&](const std::string& AStep, const std::string& AResult) {
    got.push_back(AStep + "\t=>\t" + AResult);
  };
  // Runs AAction, saying the error it raises under AStep.
  auto sayError = [&](const std::string& AStep, const std::function<void()>& AAction) {
    try {
      AAction();
      // A step that unexpectedly succeeds still adds its line, which keeps the later lines
      // aligned.
      say(AStep, "no error");
    } catch (const RaisedException& e) {
      say(AStep, StreamErrorText(e));
    }
  };
  Byte b = 0;
  std::string s;

  // memory stream: strings and integers
  auto m = MakeOwned<TMemoryStream>();
  // A string is stored as a four-byte length and then its bytes, so "abc" takes 7 bytes and the
  // empty string 4.
  m->WriteAnsiString("abc");
  m->WriteAnsiString("");
  say("writeansistring", Hex(m.get()));
  m->SetPosition(0);
  s = m->ReadAnsiString();
  say("readansistring", s + " " + Str(m->Position()));
  s = m->ReadAnsiString();
  say("readansistring empty", "[" + s + "] " + Str(m->Position()));
  sayError("readansistring at end", [&] { m->ReadAnsiString(); });
  m->Clear();
  // A stored length of 10 with a single byte after it: the length can be read, the text can't.
  m->WriteDWord(10);
  m->WriteByte(65);
  m->SetPosition(0);
  sayError("readansistring short", [&] { m->ReadAnsiString(); });
  m->Clear();
  // Every byte of the 15 written is different, so the hex shows the byte order: 0x0203 appears as
  // 03 02.
  m->WriteByte(1);
  m->WriteWord(0x0203);
  m->WriteDWord(0x04050607);
  m->WriteQWord(0x08090A0B0C0D0E0FULL);
  say("write integers", Hex(m.get()));
  m->SetPosition(0);
  s = Str(m->ReadByte());
  s += " " + Str(m->ReadWord());
  s += " " + Str(m->ReadDWord());
  // std::to_string keeps the QWord unsigned, while Str would convert it to Int64.
  s += " " + std::to_string(m->ReadQWord());
  say("read integers", s);
  sayError("readbyte at end", [&] { m->ReadByte(); });
  // One byte is left where a Word needs two; the position noted afterwards shows whether the
  // failed read consumed it.
  m->SetPosition(m->Size() - 1);
  sayError("readword short", [&] { m->ReadWord(); });
  say("position after short read", Str(m->Position()));
  // memory stream: positions and size
  s = Str(m->Seek(5, soEnd));
  say("seek end+5", s + " size " + Str(m->Size()));
  say("read past end", Str(m->Read(&b, 1)));
  m->WriteByte(0xFF);
  say("write past end", Str(m->Size()) + ": " + Hex(m.get()));
  s = Str(m->Seek(-1, soBeginning));
  say("seek -1", s + " position " + Str(m->Position()));
  say("read before start", Str(m->Read(&b, 1)));
  say("seek current -3", Str(m->Seek(-3, soCurrent)));
  s = Str(m->Seek(2, soFromBeginning));
  s += " " + Str(m->Seek(1, soFromCurrent));
  s += " " + Str(m->Seek(-1, soFromEnd));
  say("seek word origins", s);
  // Position 10 lies past the new size of 4. The position is pulled back to 4, and growing to 8
  // leaves it there.
  m->SetPosition(10);
  m->SetSize(4);
  say("setsize smaller", "position " + Str(m->Position()) + " size " + Str(m->Size()));
  m->SetSize(8);
  say("setsize larger",
      "position " + Str(m->Position()) + " size " + Str(m->Size()) + ": " + Hex(m.get()));
  // CopyFrom
  auto n = MakeOwned<TMemoryStream>();
  m->Clear();
  m->WriteAnsiString("hello");
  // The source holds 9 bytes, and position 5 is just after the length and the "h". A copy that
  // starts over moves 9 bytes and one that goes on from here moves 4, so the result tells them
  // apart.
  m->SetPosition(5);
  s = Str(n->CopyFrom(m.get(), 0));
  say("copyfrom 0", s + " source at " + Str(m->Position()) + ": " + Hex(n.get()));
  n->Clear();
  m->SetPosition(5);
  s = Str(n->CopyFrom(m.get(), 3));
  say("copyfrom 3", s + " source at " + Str(m->Position()) + ": " + Hex(n.get()));
  n->Clear();
  m->SetPosition(5);
  // Only 4 bytes remain for the 10 asked; the next line records how many arrived before the error.
  sayError("copyfrom too many", [&] { n->CopyFrom(m.get(), 10); });
  say("after failed copyfrom", Str(n->Size()) + " source at " + Str(m->Position()));
  m->SetPosition(5);
  // The target isn't cleared first, so the size noted includes anything the failed copy left in
  // it.
  s = Str(n->CopyFrom(m.get(), -1));
  say("copyfrom -1", s + " size " + Str(n->Size()));
  // memory stream to and from streams
  m->SetPosition(3);
  n->Clear();
  // The leading 7 shows whether saving appends at the target's position or replaces what is there.
  n->WriteByte(7);
  m->SaveToStream(n.get());
  say("savetostream", Hex(n.get()) + " positions " + Str(m->Position()) + " " + Str(n->Position()));
  // Position 2 is neither the start nor the end, so the loaded bytes show where loading begins.
  n->SetPosition(2);
  m->LoadFromStream(n.get());
  say("loadfromstream",
      Hex(m.get()) + " positions " + Str(m->Position()) + " " + Str(n->Position()));
  m->SaveToFile("mem.bin");
  say("savetofile", FileHex("mem.bin"));
  m->Clear();
  say("clear", Str(m->Size()) + " " + Str(m->Position()));
  m->LoadFromFile("mem.bin");
  say("loadfromfile", Hex(m.get()) + " position " + Str(m->Position()));
  sayError("loadfromfile missing", [&] { m->LoadFromFile("missing.bin"); });
  n.reset();
  m.reset();
  // string stream
  auto ss = MakeOwned<TStringStream>("hello");
  say("stringstream create",
      Str(ss->Position()) + " " + Str(ss->Size()) + " " + ss->DataString());
  s = ss->ReadString(3);
  say("readstring", s + " " + Str(ss->Position()));
  s = ss->ReadString(10);
  say("readstring past end", "[" + s + "] " + Str(ss->Position()));
  ss->SetPosition(1);
  ss->WriteString("EY");
  say("writestring", ss->DataString() + " " + Str(ss->Position()));
  ss->SetPosition(4);
  ss->WriteString("XYZ");
  say("writestring extends", ss->DataString() + " " + Str(ss->Size()));
  ss->Seek(2, soEnd);
  ss->WriteString("!");
  // Shown as hex because the two bytes skipped before the "!" needn't be printable.
  say("writestring after gap", Hex(ss.get()));
  ss->SetSize(3);
  say("stringstream setsize", ss->DataString() + " " + Str(ss->Position()));
  ss = MakeOwned<TStringStream>("");
  ss->WriteString("я");
  say("stringstream utf-8", Str(ss->Size()) + " " + ss->DataString());
  ss.reset();
  // file streams
  auto f = MakeOwned<TFileStream>("a.bin", fmCreate);
  f->WriteAnsiString("abcdef");
  f->SetPosition(0);
  s = Str(f->Read(&b, 1));
  say("create reads too", s + " " + Str(b) + " name " + f->FileName());
  f.reset();
  say("reopen", TryOpen("a.bin", fmOpenRead));
  f.reset();
  f = MakeOwned<TFileStream>("a.bin", fmOpenRead);
  say("write on read-only", Str(f->Write(&b, 1)));
  sayError("writebuffer on read-only", [&] { f->WriteBuffer(&b, 1); });
  sayError("setsize on read-only", [&] { f->SetSize(2); });
  // The old stream has to go first: an assignment builds the new stream before it drops the old
  // one, so both would be open on a.bin at once and their locks could clash.
  f.reset();
  f = MakeOwned<TFileStream>("a.bin", fmOpenWrite);
  s = Str(f->Size());
  say("openwrite keeps data", s + " read " + Str(f->Read(&b, 1)));
  f->WriteByte(9);
  f.reset();
  say("after openwrite", FileHex("a.bin"));
  f.reset();
  f = MakeOwned<TFileStream>("a.bin", fmOpenReadWrite);
  s = Str(f->Seek(-1, soBeginning));
  say("file seek -1", s + " position " + Str(f->Position()));
  s = Str(f->Seek(3, soEnd));
  say("file seek end+3", s + " size " + Str(f->Size()));
  f->WriteByte(1);
  say("file write after gap", Str(f->Size()) + ": " + Hex(f.get()));
  f->SetSize(4);
  say("file setsize 4", Str(f->Size()) + " position " + Str(f->Position()));
  f->SetSize(6);
  say("file setsize 6", Str(f->Size()) + " position " + Str(f->Position()) + ": " + Hex(f.get()));
  // The Int64 factor comes first so that the product, 5368709120, isn't computed in int, where it
  // would overflow. The offset needs more than 32 bits, which is what these steps exercise.
  const Int64 big = Int64(5) * 1024 * 1024 * 1024;
  say("file seek 5G", Str(f->Seek(big, soBeginning)));
  f->WriteByte(7);
  say("file size 5G", Str(f->Size()));
  f->SetPosition(big);
  s = Str(f->ReadByte());
  say("file read 5G", s + " position " + Str(f->Position()));
  // Gives back the 5 GB length before the file is used again.
  f->SetSize(0);
  f.reset();
  WriteFile("a.bin", "xyz");
  f.reset();
  f = MakeOwned<TFileStream>("a.bin", fmCreate);
  say("create truncates", Str(f->Size()));
  f.reset();
  // file errors
  say("open missing", TryOpen("missing.bin", fmOpenRead));
  say("open missing readwrite", TryOpen("missing.bin", fmOpenReadWrite));
  say("create in missing folder", TryOpen("nodir/x.bin", fmCreate));
  say("open in missing folder", TryOpen("nodir/x.bin", fmOpenRead));
  say("open empty name", TryOpen("", fmOpenRead));
  say("create empty name", TryOpen("", fmCreate));
  say("open folder", TryOpen(".", fmOpenRead));
  say("open folder readwrite", TryOpen(".", fmOpenReadWrite));
  say("create folder", TryOpen(".", fmCreate));
  f.reset();
  f = MakeOwned<TFileStream>("a.bin", fmCreate | fmShareExclusive);
  say("create with share flag", Str(f->Size()));
  f.reset();
  say("create with share flag in missing folder", TryOpen("nodir/x.bin", fmCreate | fmShareDenyWrite));
  // share locks, seen from a holder of a shared lock and of an exclusive one
  const std::pair<const char*, Word> modes[] = {
      {"read", fmOpenRead}, {"write", fmOpenWrite}, {"readwrite", fmOpenReadWrite}};
  const std::pair<const char*, Word> shares[] = {{"compat", fmShareCompat},
                                                 {"exclusive", fmShareExclusive},
                                                 {"denywrite", fmShareDenyWrite},
                                                 {"denynone", fmShareDenyNone}};
  // Twelve combinations, one line each. The text before the slash is the result against a shared
  // holder, the text after it against an exclusive one. The holder is freed before it is replaced,
  // since two holders would refuse each other.
  for (auto [modeName, mode] : modes)
    for (auto [shareName, share] : shares) {
      f.reset();
      f = MakeOwned<TFileStream>("a.bin", fmOpenRead | fmShareDenyWrite);
      s = TryOpen("a.bin", mode | share);
      f.reset();
      f = MakeOwned<TFileStream>("a.bin", fmOpenRead | fmShareExclusive);
      s += " / " + TryOpen("a.bin", mode | share);
      f.reset();
      say(std::string("share ") + modeName + " " + shareName, s);
    }
  for (auto [shareName, share] : shares) {
    WriteFile("a.bin", "k");
    f.reset();
    f = MakeOwned<TFileStream>("a.bin", fmOpenRead | fmShareDenyWrite);
    s = TryOpen("a.bin", fmCreate | share);
    f.reset();
    // A create that got through has emptied the file, so it is refilled before the second try. The
    // "left" part therefore tells only about the exclusive holder: 6B means the "k" survived.
    WriteFile("a.bin", "k");
    f.reset();
    f = MakeOwned<TFileStream>("a.bin", fmOpenRead | fmShareExclusive);
    s += " / " + TryOpen("a.bin", fmCreate | share);
    f.reset();
    say(std::string("share create ") + shareName, s + " / left " + FileHex("a.bin"));
  }
  f.reset();
  f = MakeOwned<TFileStream>("a.bin", fmOpenRead);
  say("two plain opens", TryOpen("a.bin", fmOpenRead));
  f.reset();
  // string lists and files
  auto L = MakeOwned<TStringList>();
  f.reset();
  f = MakeOwned<TFileStream>("a.bin", fmOpenRead);
  // Written out instead of using sayError, because success has to read "ok" here and not "no
  // error".
  try {
    L->LoadFromFile("a.bin");
    say("loadfromfile while open", "ok");
  } catch (const RaisedException& e) {
    say("loadfromfile while open", StreamErrorText(e));
  }
  f.reset();
  f = MakeOwned<TFileStream>("a.bin", fmOpenRead | fmShareDenyWrite);
  try {
    L->LoadFromFile("a.bin");
    say("loadfromfile while shared", "ok");
  } catch (const RaisedException& e) {
    say("loadfromfile while shared", StreamErrorText(e));
  }
  f.reset();
  m = MakeOwned<TMemoryStream>();
  m->WriteAnsiString("xyz");
  // Added to whatever the loads above left in the list, so the saved text may start with more than
  // "p".
  L->Add("p");
  L->Add("q");
  m->SetPosition(2);
  L->SaveToStream(m.get());
  say("savetostream at position", Hex(m.get()) + " position " + Str(m->Position()));
  m->SetPosition(4);
  L->LoadFromStream(m.get());
  say("loadfromstream from position", Lines(L.get()) + " position " + Str(m->Position()));
  m.reset();
  // The literal is split because a hex escape takes in every hex digit after it, and "a" is one.
  WriteFile("t.txt", "\xEF\xBB\xBF" "a\r\nb\n");
  L->LoadFromFile("t.txt");
  say("load utf-8 bom", Lines(L.get()) + " bom " + Bool(L->WriteBOM()));
  L->SaveToFile("u.txt");
  say("save after utf-8 bom", FileHex("u.txt"));
  L->SetWriteBOM(false);
  L->SaveToFile("u.txt");
  say("save without bom", FileHex("u.txt"));
  // The explicit length of 8 is needed: the text contains zero bytes, and a plain literal would
  // end at the first.
  WriteFile("t.txt", std::string("\xFF\xFE" "a\0\n\0b\0", 8));
  L->LoadFromFile("t.txt");
  say("load utf-16le bom", Lines(L.get()) + " bom " + Bool(L->WriteBOM()));
  L->SaveToFile("u.txt");
  say("save after utf-16le", FileHex("u.txt"));
  WriteFile("t.txt", std::string("\xFE\xFF\0a\0\n\0b", 8));
  L->LoadFromFile("t.txt");
  say("load utf-16be bom", Lines(L.get()) + " bom " + Bool(L->WriteBOM()));
  L->SaveToFile("u.txt");
  say("save after utf-16be", FileHex("u.txt"));
  WriteFile("t.txt", "a\r\nb");
  L->LoadFromFile("t.txt");
  say("load plain", Lines(L.get()) + " bom " + Bool(L->WriteBOM()));
  // A new list, so no BOM or encoding state from the earlier loads can affect the save.
  L = MakeOwned<TStringList>();
  L->Add("я");
  L->SetWriteBOM(true);
  L->SaveToFile("u.txt");
  say("save fresh list with writebom", FileHex("u.txt"));
  WriteFile("t.txt", "");
  L->LoadFromFile("t.txt");
  say("load empty", Lines(L.get()));
  // The BOM bytes are not at the start here, and C3 28 is a lead byte without its continuation
  // byte.
  WriteFile("t.txt", "x\xEF\xBB\xBFy\xC3\x28");
  L->LoadFromFile("t.txt");
  say("load inner bom and bad bytes", Lines(L.get()));
  sayError("strings loadfromfile missing", [&] { L->LoadFromFile("missing.txt"); });
  sayError("strings savetofile missing folder", [&] { L->SaveToFile("nodir/x.txt"); });

  // Where we differ on purpose: growing a memory stream fills with zeros
  // (the platform shows whatever the block held before).
  const std::map<std::string, std::string> deviations = {
      {"setsize larger", "setsize larger\t=>\tposition 4 size 8: 01 03 02 07 00 00 00 00"}};
  auto lines = ReadLines("lists/streams.out");
  // Must stop the test on a mismatch, since the loop indexes got by the expected line count.
  ASSERT_EQ(got.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The key is the step name, the text before the first tab. A listed step is still compared
    // exactly, against our own line.
    auto dev = deviations.find(lines[i].substr(0, lines[i].find('\t')));
    EXPECT_EQ(got[i], dev != deviations.end() ? dev->second : lines[i]);
  }
}

TEST(StreamsOracle, SystemErrorTexts) {
  auto lines = ReadLines("lists/syserrors.out");
  // Keeps an empty or cut-off file from passing without checking anything.
  ASSERT_GT(lines.size(), 100u);
  for (const std::string& line : lines) {
    auto f = SplitTabs(line);
    EXPECT_EQ(SysErrorMessage(std::stoi(f[0])), f[1]) << line;
  }
}

// --- Our own limits ------------------------------------------------------------

TEST(MemoryStream, GrowsInBlocksByAQuarterAtLeast) {
  auto m = MakeOwned<TMemoryStream>();
  EXPECT_EQ(m->Capacity(), 0);
  m->WriteByte(1);
  EXPECT_EQ(m->Capacity(), 4096);
  std::string chunk(5000, 'x');
  m->WriteBuffer(chunk.data(), 5000);
  // 5001 bytes don't fit in 4096, and a quarter more is 5120, which rounds up to two blocks.
  EXPECT_EQ(m->Capacity(), 8192);
  // Byte by byte writes reallocate only a few times.
  int changes = 0;
  // Starting last at -1 makes the first pass count as a change. Growing one block at a time would
  // give 25 changes up to 105001 bytes, well over the limit below.
  for (int i = 0, last = -1; i < 100000; ++i) {
    m->WriteByte(static_cast<Byte>(i));
    if (m->Capacity() != last) ++changes, last = static_cast<int>(m->Capacity());
  }
  EXPECT_LT(changes, 15);
  EXPECT_EQ(m->Capacity() % 4096, 0);
  EXPECT_EQ(m->Size(), 105001);
  // Index 0 holds the first byte and 1 to 5000 the chunk, so the loop's bytes 0 and 1 sit here.
  // They check that reallocation kept the contents.
  EXPECT_EQ(static_cast<Byte*>(m->Memory())[5001], 0);
  EXPECT_EQ(static_cast<Byte*>(m->Memory())[5002], 1);
}

// Fit gives back what lies past the size; growth then goes on in blocks.
TEST(MemoryStream, FitKeepsTheBytesAlone) {
  auto m = MakeOwned<TMemoryStream>();
  m->WriteBuffer("abc", 3);
  m->Fit();
  EXPECT_EQ(m->Capacity(), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(m->Memory()), 3), "abc");
  m->WriteByte('d');
  EXPECT_EQ(m->Capacity(), 4096);
  m->SetSize(0);
  m->Fit();
  EXPECT_EQ(m->Capacity(), 0);
  EXPECT_EQ(m->Memory(), nullptr);
}

TEST(MemoryStream, SizesFromScriptsCannotCrashIt) {
  auto m = MakeOwned<TMemoryStream>();
  try {
    // The request is 2 to the 50th bytes. It has to surface as the platform's exception, which a
    // script can catch, and not as a C++ one.
    m->SetSize(Int64(1) << 50);
    FAIL();
  } catch (const RaisedException& e) {
    EXPECT_EQ(StreamErrorText(e), "EOutOfMemory: Out of memory");
  }
  m->SetSize(-5);  // the platform keeps -5; a negative size is 0 here
  EXPECT_EQ(m->Size(), 0);
  // Before the start and far past the end nothing is read or written.
  Byte b = 0;
  m->Seek(-10, soBeginning);
  EXPECT_EQ(m->Read(&b, 1), 0);
  EXPECT_EQ(m->Write(&b, 1), 0);
  // Write reports a refusal by its count, while WriteBuffer turns the same short write into an
  // exception.
  EXPECT_THROW(m->WriteBuffer(&b, 1), RaisedException);
  EXPECT_EQ(m->Seek(INT64_MAX, soBeginning), INT64_MAX);
  EXPECT_EQ(m->Seek(1, soCurrent), -1);  // would overflow: refused
  // The position is still INT64_MAX, so the end of even a one-byte write would overflow.
  EXPECT_EQ(m->Write(&b, 1), 0);
  EXPECT_EQ(m->Size(), 0);
  // A stored string length larger than the data.
  m->SetPosition(0);
  // Claims 2147483632 bytes of text while one follows; the read must raise.
  m->WriteDWord(0x7FFFFFF0);
  m->WriteByte('a');
  m->SetPosition(0);
  EXPECT_THROW(m->ReadAnsiString(), RaisedException);
}

TEST(FileStream, DenyReadLocksExclusivelyAndHandlesAreClosed) {
  TempFolder folder;
  WriteFile("f.bin", "data");
  {
    // The second open comes from the same process and is still refused, so the lock must hold
    // between two opens, not just between processes.
    auto f = MakeOwned<TFileStream>("f.bin", fmOpenRead | fmShareDenyRead);
    EXPECT_EQ(TryOpen("f.bin", fmOpenRead | fmShareDenyNone),
              "EFOpenError: Unable to open file \"f.bin\": Try again");
  }
  EXPECT_EQ(TryOpen("f.bin", fmOpenRead | fmShareDenyRead), "ok size 4");
  // Freeing the stream closes its handle: the same number comes back.
  int probe = ::open("f.bin", O_RDONLY);
  ::close(probe);
  // POSIX hands out the lowest free descriptor, so the number just closed is the one the next open
  // gets. An extra open between these steps would upset the comparisons.
  THandle handle;
  {
    auto f = MakeOwned<TFileStream>("f.bin", fmOpenRead);
    handle = f->Handle();
    EXPECT_EQ(handle, probe);
  }
  probe = ::open("f.bin", O_RDONLY);
  EXPECT_EQ(probe, handle);
  // A handle stream leaves its handle open.
  {
    auto h = MakeOwned<THandleStream>(probe);
    EXPECT_EQ(h->Size(), 4);
    char buffer[4];
    h->ReadBuffer(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "data");
  }
  // Succeeds only on an open descriptor, so it shows that freeing the handle stream didn't close
  // it. The test closes it itself.
  EXPECT_EQ(::lseek(probe, 0, SEEK_SET), 0);
  ::close(probe);
}
