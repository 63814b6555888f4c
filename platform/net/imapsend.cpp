/*
 * Talks IMAP to a mail server over one socket and turns its answers into results for the caller.
 * Operations build a command line and hand it to IMAPcommand, or to IMAPuploadCommand when a
 * message is appended. Both tag and send it, then let ReadResult collect everything up to the line
 * with that tag. The untagged lines land in FFullResult and the raw literals in FLiterals, where
 * methods that want data look once the status is "OK". The next command overwrites both. Login
 * opens the connection, so it comes first, and messages can be addressed only after a folder is
 * selected.
 */
#include "platform/net/imapsend.h"

#include <algorithm>
#include <cctype>

#include "platform/net/answers.h"
#include "platform/net/ownedpart.h"
#include "platform/net/mimepart.h"
#include "platform/net/synacode.h"
#include "platform/net/synautil.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TIMAPSend)

namespace {

// "{123}" or "{123+}" at the end of a line: the literal's length, -1 when
// there is none (braces around anything else are text, "{tonight}"), -2
// when the number is too long to be a length.
Int64 LiteralLength(const AnsiString& ALine) {
  // Only a brace that closes the line counts: "* 1 FETCH (RFC822 {310}" gives 310, while "{310})"
  // gives -1 because the last character is not a brace.
  if (ALine.size() < 3 || ALine.back() != '}') return -1;
  const std::size_t open = ALine.rfind('{');
  if (open == AnsiString::npos) return -1;
  AnsiString digits = ALine.substr(open + 1, ALine.size() - open - 2);
  if (!digits.empty() && digits.back() == '+') digits.pop_back();
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  Int64 n = -1;
  // The digit count is tested before the conversion, so a number of 13 digits or more gives -2
  // without being converted.
  if (digits.size() > 12 || !TryStrToInt64(digits, n) || n < 0) return -2;
  return n;
}

// The number after AKey in a line ("UID 12", "[UIDVALIDITY 5]"); -1 when none.
Integer NumberAfter(const AnsiString& ALine, const AnsiString& AKey) {
  const AnsiString upper = UpperCase(ALine);
  // The space is part of the search, so the key "UID" does not match in "[UIDVALIDITY 5]". The
  // first match in the line is the one used.
  std::size_t at = upper.find(UpperCase(AKey) + " ");
  if (at == AnsiString::npos) return -1;
  at += AKey.size() + 1;
  std::size_t end = at;
  while (end < ALine.size() && std::isdigit(static_cast<unsigned char>(ALine[end]))) ++end;
  // No digit right after the key gives -1, and so does a number that does not fit an Integer.
  return end > at ? StrToIntDef(ALine.substr(at, end - at), -1) : -1;
}

}  // namespace

TIMAPSend::TIMAPSend() : FSock(OwnedPart(new TTCPBlockSocket())), FFullResult(OwnedPart(new TStringList())), FIMAPcap(OwnedPart(new TStringList())) {
  TargetPort = "143";
  Timeout = 60000;
  FSock->Owner = this;
}

TIMAPSend::~TIMAPSend() {
  // The three objects are freed in the reverse of the order in which the constructor made them.
  FreeObject(FIMAPcap);
  FreeObject(FFullResult);
  FreeObject(FSock);
}

void TIMAPSend::Publish(TPublisher& P) {
  P.Property("ResultString", &TIMAPSend::ResultString, nullptr);
  P.Property("FullResult", &TIMAPSend::FullResult, nullptr);
  P.Property("IMAPcap", &TIMAPSend::IMAPcap, nullptr);
  P.Property("AuthDone", &TIMAPSend::AuthDone, nullptr);
  P.Field("UID", &TIMAPSend::UID);
  P.Property("SelectedFolder", &TIMAPSend::SelectedFolder, nullptr);
  P.Property("SelectedCount", &TIMAPSend::SelectedCount, nullptr);
  P.Property("SelectedRecent", &TIMAPSend::SelectedRecent, nullptr);
  P.Property("SelectedUIDvalidity", &TIMAPSend::SelectedUIDvalidity, nullptr);
  P.Field("AutoTLS", &TIMAPSend::AutoTLS);
  P.Field("FullSSL", &TIMAPSend::FullSSL);
  P.Property("Sock", &TIMAPSend::Sock, nullptr);
}

// Each command gets a tag of its own, which is how ReadResult knows the end of its answer. The
// number is padded to four digits and simply grows beyond that: 7 gives "V0007", 12345 gives
// "V12345".
AnsiString TIMAPSend::NextTag() {
  ++FTagCount;
  AnsiString n = IntToStr(FTagCount);
  AnsiString tag = "V";
  if (n.size() < 4) tag.append(4 - n.size(), '0');
  return tag + n;
}

AnsiString TIMAPSend::Quote(const AnsiString& AValue) const {
  // Line breaks stay, so that the command refuses them.
  AnsiString r = "\"";
  for (char c : AValue) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

// Returns the upper-cased word after the tag, so "V0003 ok done" gives "OK", or "" when the answer
// could not be read to its end. Results of the previous command are dropped first, so a failure
// never leaves them looking like the new answer.
AnsiString TIMAPSend::ReadResult(const AnsiString& ATag) {
  FFullResult->Clear();
  FLiterals.clear();
  FLiteralPlaces.clear();
  TAnswerReader reader(FSock, Timeout);
  reader.HeldLimit = MaxAnswerSize;
  auto failed = [&] {
    FResultString = reader.Error;
    if (reader.Broken) FSock->CloseSocket();
    return AnsiString();
  };
  Integer empty = 0;
  for (;;) {
    AnsiString line;
    if (!reader.Line(line)) return failed();
    // Counts empty lines in a row; a line with text sets the count back to 0.
    empty = line.empty() ? empty + 1 : 0;
    if (empty > MaxEmptyLines) {
      reader.Fail(STooManyEmptyLines());
      return failed();
    }
    // A line may carry literals; each is read whole and the line goes on
    // after it.
    for (;;) {
      const Int64 length = LiteralLength(line);
      if (length == -1) break;
      if (length < 0 || length > MaxBlockSize) {
        reader.Fail("Literal of an unusable length");
        return failed();
      }
      // The announced length is charged against MaxAnswerSize before a byte of the literal is
      // read, so an answer that is too large fails before memory is spent on it.
      if (!reader.Hold(static_cast<Int64>(line.size()) + length)) return failed();
      const Integer announced = FFullResult->Count();
      FFullResult->Add(line);
      const AnsiString literal = FSock->RecvBufferStr(length, Timeout);
      if (FSock->LastError() != 0) {
        FResultString = FSock->LastErrorDesc();
        return "";
      }
      FLiterals.push_back(literal);
      SplitLines(literal, FFullResult);
      // For "* 1 FETCH (RFC822 {5}" as the first line and a literal of one line, announced is 0
      // and the pair is (0, 2). ListCommand uses these pairs to tell literal text from real answer
      // lines.
      FLiteralPlaces.emplace_back(announced, FFullResult->Count());
      // What follows the literal, often just ")", becomes the current line. It may announce
      // another literal, so the inner loop tests it again before it is stored or compared with the
      // tag.
      if (!reader.Line(line)) return failed();
    }
    // The tag is compared together with its space, and only at the start of the line. The tagged
    // line goes to FResultString and is not added to FFullResult.
    if (line.rfind(ATag + " ", 0) == 0) {
      FResultString = line;
      AnsiString rest = line.substr(ATag.size() + 1);
      return UpperCase(Fetch(rest, " "));
    }
    if (!reader.Hold(static_cast<Int64>(line.size()))) return failed();
    FFullResult->Add(line);
  }
}

// Nothing has been sent when this is called, so the connection stays usable and no tag is spent.
// The old answer is cleared so that it cannot be taken for the refused command's.
AnsiString TIMAPSend::Refuse() {
  FFullResult->Clear();
  FLiterals.clear();
  FLiteralPlaces.clear();
  FResultString = AnsiString("BAD ") + SBadArgument;
  return "BAD";
}

AnsiString TIMAPSend::IMAPcommand(const AnsiString& AValue) {
  // The check comes before the tag is made and covers the whole line. A line break inside a folder
  // name would otherwise end this command and start another one.
  if (BreaksLine(AValue)) return Refuse();
  const AnsiString tag = NextTag();
  FSock->SendString(tag + " " + AValue + "\r\n");
  if (FSock->LastError() != 0) {
    FResultString = FSock->LastErrorDesc();
    return "";
  }
  return ReadResult(tag);
}

// Sends in two steps: the command line ending in the byte count, then the data once the server has
// answered with "+". A null AData is sent as a literal of length 0.
AnsiString TIMAPSend::IMAPuploadCommand(const AnsiString& AValue, TStrings* AData) {
  if (BreaksLine(AValue)) return Refuse();
  const AnsiString data = AData ? JoinLines(AData) : AnsiString();
  const AnsiString tag = NextTag();
  FSock->SendString(tag + " " + AValue + " {" + IntToStr(static_cast<Int64>(data.size())) + "}\r\n");
  TAnswerReader reader(FSock, Timeout);
  AnsiString go;
  reader.Line(go);
  // Without the "+" the data must not be sent, since the server would read it as commands. For tag
  // "V0005" the line "V0005 NO full" gives "NO"; a line without the tag gives "".
  if (FSock->LastError() != 0 || go.empty() || go[0] != '+') {
    FResultString = reader.Error.empty() ? go : reader.Error;
    if (reader.Broken) FSock->CloseSocket();
    // The server refused: its tagged answer is that line.
    return go.rfind(tag + " ", 0) == 0 ? UpperCase(SeparateLeft(go.substr(tag.size() + 1), " ")) : AnsiString();
  }
  // The line break after the data ends the command and is not part of the announced length.
  FSock->SendString(data + "\r\n");
  return ReadResult(tag);
}

bool TIMAPSend::Capability() {
  // The list is emptied first, so after a failed command FindCap finds nothing rather than stale
  // entries.
  FIMAPcap->Clear();
  if (!Ok(IMAPcommand("CAPABILITY"))) return false;
  for (Integer i = 0; i < FFullResult->Count(); ++i) {
    AnsiString line = FFullResult->Strings(i);
    if (!StartsText("* CAPABILITY ", line)) continue;
    // 13 is the length of "* CAPABILITY " with its trailing space; the rest is split into one
    // entry per word.
    line = line.substr(13);
    while (!line.empty()) {
      const AnsiString word = Fetch(line, " ");
      if (!word.empty()) FIMAPcap->Add(UpperCase(word));
    }
  }
  return true;
}

AnsiString TIMAPSend::FindCap(const AnsiString& AValue) {
  // Matches by prefix and returns the entire entry, so "AUTH=" finds the first authentication
  // method in the list.
  for (Integer i = 0; i < FIMAPcap->Count(); ++i)
    if (StartsText(AValue, FIMAPcap->Strings(i))) return FIMAPcap->Strings(i);
  return "";
}

bool TIMAPSend::StartTLS() {
  // The server has to agree before the TLS handshake starts, because after its OK both sides stop
  // sending plain text.
  if (!Ok(IMAPcommand("STARTTLS"))) return false;
  return StartTLSOnConnection(FSock, FResultString);
}

bool TIMAPSend::Login() {
  FAuthDone = false;
  FSelectedFolder.clear();
  // Tested before connecting, and needed besides the check in IMAPcommand: in the PLAIN form the
  // two values are base64 encoded, so a NUL or line break in them would no longer show there.
  if (AnyBreaksLine({UserName, Password})) return Refuse(), false;
  if (!ConnectClientSocket(FSock, *this, FullSSL)) {
    FResultString = FSock->LastErrorDesc();
    return false;
  }
  TAnswerReader reader(FSock, Timeout);
  AnsiString greeting;
  // The server speaks first. Its greeting carries no tag, so it is read directly and not through
  // ReadResult.
  if (!reader.Line(greeting) || !StartsText("* OK", greeting)) {
    FResultString = reader.Error.empty() ? greeting : reader.Error;
    return false;
  }
  if (!Capability()) return false;
  if (AutoTLS && !FullSSL && !FindCap("STARTTLS").empty()) {
    // Capabilities are asked for again after the handshake, since those received in plain text no
    // longer count and servers often offer different ones under TLS.
    if (!StartTLS() || !Capability()) return false;
  }
  bool ok;
  if (!FindCap("LOGINDISABLED").empty() && !FindCap("AUTH=PLAIN").empty())
    ok = Ok(IMAPcommand("AUTHENTICATE PLAIN " +
                        EncodeBase64(AnsiString(1, '\0') + UserName + AnsiString(1, '\0') + Password)));
  else
    ok = Ok(IMAPcommand("LOGIN " + Quote(UserName) + " " + Quote(Password)));
  FAuthDone = ok;
  // Servers may offer more once the user is known. The outcome of this command does not change
  // what Login returns, but its answer replaces the login's in ResultString and FullResult.
  if (ok) Capability();
  return ok;
}

bool TIMAPSend::Logout() {
  const bool result = Ok(IMAPcommand("LOGOUT"));
  // The socket is closed whatever the server answered; the result only tells whether it said OK.
  FSock->CloseSocket();
  FAuthDone = false;
  return result;
}

bool TIMAPSend::NoOp() { return Ok(IMAPcommand("NOOP")); }

bool TIMAPSend::ListCommand(const AnsiString& AVerb, const AnsiString& AFromFolder, const AnsiString& ASearch,
                            TStrings* AFolderList) {
  if (AFolderList) AFolderList->Clear();
  if (!Ok(IMAPcommand(AVerb + " " + Quote(AFromFolder) + " " + Quote(ASearch)))) return false;
  std::size_t nextLiteral = 0;
  for (Integer i = 0; i < FFullResult->Count(); ++i) {
    const AnsiString line = FFullResult->Strings(i);
    // A line that announced a literal: its lines are the literal's, never
    // answers of their own; a name sent as a literal is read whole.
    while (nextLiteral < FLiteralPlaces.size() && FLiteralPlaces[nextLiteral].first < i) ++nextLiteral;
    if (nextLiteral < FLiteralPlaces.size() && FLiteralPlaces[nextLiteral].first == i) {
      const std::size_t literal = nextLiteral;
      // Jumps to the last line of the literal, and the loop's own step then moves past it. With
      // the pair (0, 2) i becomes 1 and the next line looked at is 2.
      i = FLiteralPlaces[literal].second - 1;
      if (StartsText("* " + AVerb + " ", line) && AFolderList) AFolderList->Add(FLiterals[literal]);
      continue;
    }
    if (!StartsText("* " + AVerb + " ", line)) continue;
    // "* LIST (\flags) "/" name": the name is the last item.
    AnsiString rest = Trim(SeparateRight(line, ")"));
    AnsiString delimiter;
    if (StartsText("NIL", rest)) {
      rest = Trim(rest.substr(3));
    } else if (!rest.empty() && rest[0] == '"') {
      // Finds the quote that closes the delimiter. For "/" the search starts at 1; for an escaped
      // backslash it starts at 3, past both characters of the pair.
      const std::size_t close = rest.find('"', 1 + (rest.size() > 2 && rest[1] == '\\' ? 2 : 0));
      rest = Trim(close == AnsiString::npos ? AnsiString() : rest.substr(close + 1));
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
      AnsiString name;
      for (std::size_t k = 1; k + 1 < rest.size(); ++k) {
        // Undoes what Quote does: the character after a backslash is taken as it is. A backslash
        // directly before the closing quote has nothing to escape and is kept.
        if (rest[k] == '\\' && k + 2 < rest.size()) ++k;
        name += rest[k];
      }
      rest = name;
    }
    if (AFolderList) AFolderList->Add(rest);
  }
  return true;
}

bool TIMAPSend::List(const AnsiString& AFromFolder, TStrings* AFolderList) {
  return ListCommand("LIST", AFromFolder, "*", AFolderList);
}
bool TIMAPSend::ListSearch(const AnsiString& AFromFolder, const AnsiString& ASearch, TStrings* AFolderList) {
  return ListCommand("LIST", AFromFolder, ASearch, AFolderList);
}
bool TIMAPSend::ListSubscribed(const AnsiString& AFromFolder, TStrings* AFolderList) {
  return ListCommand("LSUB", AFromFolder, "*", AFolderList);
}
bool TIMAPSend::ListSearchSubscribed(const AnsiString& AFromFolder, const AnsiString& ASearch,
                                     TStrings* AFolderList) {
  return ListCommand("LSUB", AFromFolder, ASearch, AFolderList);
}

bool TIMAPSend::CreateFolder(const AnsiString& AFolderName) { return Ok(IMAPcommand("CREATE " + Quote(AFolderName))); }
bool TIMAPSend::DeleteFolder(const AnsiString& AFolderName) { return Ok(IMAPcommand("DELETE " + Quote(AFolderName))); }
bool TIMAPSend::RenameFolder(const AnsiString& AFolderName, const AnsiString& ANewFolderName) {
  return Ok(IMAPcommand("RENAME " + Quote(AFolderName) + " " + Quote(ANewFolderName)));
}
bool TIMAPSend::SubscribeFolder(const AnsiString& AFolderName) {
  return Ok(IMAPcommand("SUBSCRIBE " + Quote(AFolderName)));
}
bool TIMAPSend::UnsubscribeFolder(const AnsiString& AFolderName) {
  return Ok(IMAPcommand("UNSUBSCRIBE " + Quote(AFolderName)));
}

bool TIMAPSend::SelectCommand(const AnsiString& AVerb, const AnsiString& AFolderName) {
  // Reset before the command is sent, because a failed SELECT leaves no folder selected on the
  // server, not even the earlier one.
  FSelectedFolder.clear();
  FSelectedCount = FSelectedRecent = FSelectedUIDvalidity = 0;
  if (!Ok(IMAPcommand(AVerb + " " + Quote(AFolderName)))) return false;
  FSelectedFolder = AFolderName;
  for (Integer i = 0; i < FFullResult->Count(); ++i) {
    const AnsiString line = FFullResult->Strings(i);
    // Drops the leading "* ", so "* 23 EXISTS" splits into the number "23" and the word "EXISTS".
    AnsiString rest = line.size() > 2 ? line.substr(2) : AnsiString();
    const AnsiString number = Fetch(rest, " ");
    if (SameText(rest, "EXISTS")) FSelectedCount = StrToIntDef(number, 0);
    if (SameText(rest, "RECENT")) FSelectedRecent = StrToIntDef(number, 0);
    const Integer validity = NumberAfter(line, "[UIDVALIDITY");
    if (validity >= 0) FSelectedUIDvalidity = validity;
  }
  return true;
}

bool TIMAPSend::SelectFolder(const AnsiString& AFolderName) { return SelectCommand("SELECT", AFolderName); }
bool TIMAPSend::SelectROFolder(const AnsiString& AFolderName) { return SelectCommand("EXAMINE", AFolderName); }
bool TIMAPSend::CloseFolder() { return Ok(IMAPcommand("CLOSE")); }

Integer TIMAPSend::StatusFolder(const AnsiString& AFolderName, const AnsiString& AValue) {
  // AValue should be a single item name, as it is both sent and searched for in the answer:
  // "MESSAGES" reads 5 from (MESSAGES 5).
  if (!Ok(IMAPcommand("STATUS " + Quote(AFolderName) + " (" + AValue + ")"))) return -1;
  for (Integer i = 0; i < FFullResult->Count(); ++i) {
    const Integer n = NumberAfter(FFullResult->Strings(i), AValue);
    if (n >= 0 && StartsText("* STATUS", FFullResult->Strings(i))) return n;
  }
  return -1;
}

bool TIMAPSend::ExpungeFolder() { return Ok(IMAPcommand("EXPUNGE")); }
bool TIMAPSend::CheckFolder() { return Ok(IMAPcommand("CHECK")); }

bool TIMAPSend::AppendMess(const AnsiString& AToFolder, TStrings* AMess) {
  return Ok(IMAPuploadCommand("APPEND " + Quote(AToFolder), AMess));
}

AnsiString TIMAPSend::MessCommand(const AnsiString& AVerb, Integer AMessID, const AnsiString& ARest) {
  // With UID set, AMessID 12 gives "UID FETCH 12 ..." and the number is a unique id; otherwise it
  // is the message's position in the selected folder.
  return IMAPcommand((UID ? "UID " : "") + AVerb + " " + IntToStr(AMessID) + " " + ARest);
}

// Only marks the message. It is removed by ExpungeFolder, or by CloseFolder when the folder was
// selected for writing.
bool TIMAPSend::DeleteMess(Integer AMessID) { return Ok(MessCommand("STORE", AMessID, "+FLAGS.SILENT (\\Deleted)")); }

bool TIMAPSend::FetchMess(Integer AMessID, TStrings* AMess) {
  if (AMess) AMess->Clear();
  // OK alone is not enough: a server also answers OK to a UID that does not exist, just without a
  // literal. Fetching RFC822 marks the message as seen, which the header fetch below does not.
  if (!Ok(MessCommand("FETCH", AMessID, "(RFC822)")) || FLiterals.empty()) return false;
  if (AMess) SplitLines(FLiterals.front(), AMess);
  return true;
}

bool TIMAPSend::FetchHeader(Integer AMessID, TStrings* AHeaders) {
  if (AHeaders) AHeaders->Clear();
  if (!Ok(MessCommand("FETCH", AMessID, "(RFC822.HEADER)")) || FLiterals.empty()) return false;
  if (AHeaders) SplitLines(FLiterals.front(), AHeaders);
  return true;
}

Integer TIMAPSend::MessageSize(Integer AMessID) {
  if (!Ok(MessCommand("FETCH", AMessID, "(RFC822.SIZE)"))) return -1;
  for (Integer i = 0; i < FFullResult->Count(); ++i) {
    const Integer n = NumberAfter(FFullResult->Strings(i), "RFC822.SIZE");
    if (n >= 0) return n;
  }
  return -1;
}

bool TIMAPSend::CopyMess(Integer AMessID, const AnsiString& AToFolder) {
  return Ok(MessCommand("COPY", AMessID, Quote(AToFolder)));
}

bool TIMAPSend::SearchMess(const AnsiString& ACriteria, TStrings* AFoundMess) {
  if (AFoundMess) AFoundMess->Clear();
  if (!Ok(IMAPcommand((UID ? "UID SEARCH " : "SEARCH ") + ACriteria))) return false;
  for (Integer i = 0; i < FFullResult->Count(); ++i) {
    AnsiString line = FFullResult->Strings(i);
    if (!StartsText("* SEARCH", line)) continue;
    // 8 is the length of "* SEARCH". A bare "* SEARCH" means no match and leaves the list empty
    // with the result true. The numbers are unique ids when UID is set.
    line = line.substr(8);
    while (!line.empty()) {
      const AnsiString n = Fetch(line, " ");
      if (!n.empty() && AFoundMess) AFoundMess->Add(n);
    }
  }
  return true;
}

// This form replaces the whole set of flags, while the "+" and "-" forms below add to it or take
// from it. SILENT asks the server not to send the new flags back.
bool TIMAPSend::SetFlagsMess(Integer AMessID, const AnsiString& AFlags) {
  return Ok(MessCommand("STORE", AMessID, "FLAGS.SILENT (" + AFlags + ")"));
}
bool TIMAPSend::AddFlagsMess(Integer AMessID, const AnsiString& AFlags) {
  return Ok(MessCommand("STORE", AMessID, "+FLAGS.SILENT (" + AFlags + ")"));
}
bool TIMAPSend::DelFlagsMess(Integer AMessID, const AnsiString& AFlags) {
  return Ok(MessCommand("STORE", AMessID, "-FLAGS.SILENT (" + AFlags + ")"));
}

bool TIMAPSend::GetFlagsMess(Integer AMessID, AnsiString& AFlags) {
  AFlags.clear();
  if (!Ok(MessCommand("FETCH", AMessID, "(FLAGS)"))) return false;
  for (Integer i = 0; i < FFullResult->Count(); ++i) {
    const AnsiString line = FFullResult->Strings(i);
    const std::size_t at = UpperCase(line).find("FLAGS (");
    if (at == AnsiString::npos) continue;
    // 7 is the length of "FLAGS (", so "(FLAGS (\Seen \Draft))" gives "\Seen \Draft".
    AFlags = SeparateLeft(line.substr(at + 7), ")");
    return true;
  }
  return true;
}

bool TIMAPSend::GetUID(Integer AMessID, Integer& AUID) {
  if (!Ok(MessCommand("FETCH", AMessID, "UID"))) return false;
  for (Integer i = 0; i < FFullResult->Count(); ++i) {
    // "* 4 FETCH (UID 310)" gives 310. AUID keeps its old value when the method returns false.
    const Integer n = NumberAfter(FFullResult->Strings(i), "UID");
    if (n >= 0) {
      AUID = n;
      return true;
    }
  }
  return false;
}
