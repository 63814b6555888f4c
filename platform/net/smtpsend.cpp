#include "platform/net/smtpsend.h"

#include "platform/net/answers.h"
#include "platform/net/ownedpart.h"
#include "platform/net/synacode.h"
#include "platform/net/synautil.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TSMTPSend)

TSMTPSend::TSMTPSend() : FSock(OwnedPart(new TTCPBlockSocket())), FFullResult(OwnedPart(new TStringList())), FESMTPcap(OwnedPart(new TStringList())) {
  TargetPort = "25";
  Timeout = 60000;
  SystemName = FSock->LocalName();
  FSock->Owner = this;
}

TSMTPSend::~TSMTPSend() {
  FreeObject(FESMTPcap);
  FreeObject(FFullResult);
  FreeObject(FSock);
}

void TSMTPSend::Publish(TPublisher& P) {
  P.Property("ResultCode", &TSMTPSend::ResultCode, nullptr);
  P.Property("ResultString", &TSMTPSend::ResultString, nullptr);
  P.Property("FullResult", &TSMTPSend::FullResult, nullptr);
  P.Property("ESMTPcap", &TSMTPSend::ESMTPcap, nullptr);
  P.Property("ESMTP", &TSMTPSend::ESMTP, nullptr);
  P.Property("AuthDone", &TSMTPSend::AuthDone, nullptr);
  P.Property("ESMTPSize", &TSMTPSend::ESMTPSize, nullptr);
  P.Property("MaxSize", &TSMTPSend::MaxSize, nullptr);
  P.Property("EnhCode1", &TSMTPSend::EnhCode1, nullptr);
  P.Property("EnhCode2", &TSMTPSend::EnhCode2, nullptr);
  P.Property("EnhCode3", &TSMTPSend::EnhCode3, nullptr);
  P.Field("SystemName", &TSMTPSend::SystemName);
  P.Field("AutoTLS", &TSMTPSend::AutoTLS);
  P.Field("FullSSL", &TSMTPSend::FullSSL);
  P.Property("Sock", &TSMTPSend::Sock, nullptr);
}

Integer TSMTPSend::ReadResult() {
  FFullResult->Clear();
  FResultCode = 0;
  FResultString.clear();
  TAnswerReader reader(FSock, Timeout);
  Integer lines = 0;
  for (;;) {
    AnsiString line;
    if (!reader.Line(line) || !reader.Count(lines, MaxReplyLines, STooManyReplyLines())) {
      FResultString = reader.Error;
      // Out of step with the server after a broken limit.
      if (reader.Broken) FSock->CloseSocket();
      return 0;
    }
    FFullResult->Add(line);
    if (line.size() < 4 || line[3] != '-') break;
  }
  FResultString = FFullResult->Strings(FFullResult->Count() - 1);
  FResultCode = StrToIntDef(FResultString.substr(0, 3), 0);
  FEnhCode1 = FEnhCode2 = FEnhCode3 = 0;
  int a = 0, b = 0, c = 0;
  if (FResultString.size() > 4 && std::sscanf(FResultString.c_str() + 4, "%d.%d.%d", &a, &b, &c) == 3) {
    FEnhCode1 = a;
    FEnhCode2 = b;
    FEnhCode3 = c;
  }
  return FResultCode;
}

Integer TSMTPSend::Command(const AnsiString& AValue) {
  // An argument that would end the command and start another: nothing goes.
  if (BreaksLine(AValue)) return Refuse();
  FSock->SendString(AValue + CRLF);
  if (FSock->LastError() != 0) {
    FResultCode = 0;
    FResultString = FSock->LastErrorDesc();
    return 0;
  }
  return ReadResult();
}

bool TSMTPSend::Ehlo() {
  FESMTPcap->Clear();
  FESMTP = false;
  FESMTPSize = false;
  FMaxSize = 0;
  if (Command("EHLO " + SystemName) / 100 == 2) {
    FESMTP = true;
    for (Integer i = 1; i < FFullResult->Count(); ++i) FESMTPcap->Add(FFullResult->Strings(i).substr(4));
    const AnsiString size = FindCap("SIZE");
    if (FESMTPcap->Count() > 0 && (!size.empty() || FESMTPcap->IndexOf("SIZE") >= 0)) {
      FESMTPSize = true;
      FMaxSize = StrToIntDef(Trim(size), 0);
    }
    return true;
  }
  return Command("HELO " + SystemName) / 100 == 2;
}

AnsiString TSMTPSend::FindCap(const AnsiString& AValue) {
  for (Integer i = 0; i < FESMTPcap->Count(); ++i) {
    const AnsiString cap = FESMTPcap->Strings(i);
    if (StartsText(AValue, cap)) return Trim(cap.substr(AValue.size()));
  }
  return "";
}

bool TSMTPSend::StartTLS() {
  if (Command("STARTTLS") / 100 != 2) return false;
  return StartTLSOnConnection(FSock, FResultString);
}

bool TSMTPSend::AuthCramMD5() {
  if (Command("AUTH CRAM-MD5") != 334) return false;
  const AnsiString challenge = DecodeBase64(Trim(FResultString.substr(4)));
  const AnsiString answer = UserName + " " + StrToHex(HMAC_MD5(challenge, Password));
  return Command(EncodeBase64(answer)) == 235;
}

bool TSMTPSend::AuthLogin() {
  if (Command("AUTH LOGIN") != 334) return false;
  if (Command(EncodeBase64(UserName)) != 334) return false;
  return Command(EncodeBase64(Password)) == 235;
}

bool TSMTPSend::AuthPlain() {
  return Command("AUTH PLAIN " + EncodeBase64(AnsiString(1, '\0') + UserName + AnsiString(1, '\0') + Password)) == 235;
}

bool TSMTPSend::Auth() {
  AnsiString methods = " ";
  methods += UpperCase(FindCap("AUTH"));
  methods += ' ';
  if (methods == "  ") {
    methods = " ";
    methods += UpperCase(FindCap("AUTH="));
    methods += ' ';
  }
  if (methods.find(" CRAM-MD5 ") != AnsiString::npos && AuthCramMD5()) return true;
  if (methods.find(" LOGIN ") != AnsiString::npos && AuthLogin()) return true;
  if (methods.find(" PLAIN ") != AnsiString::npos && AuthPlain()) return true;
  return false;
}

bool TSMTPSend::Login() {
  FAuthDone = false;
  if (!ConnectClientSocket(FSock, *this, FullSSL)) {
    FResultString = FSock->LastErrorDesc();
    return false;
  }
  if (ReadResult() / 100 != 2) return false;
  if (!Ehlo()) return false;
  if ((AutoTLS || RequireTLS) && !FullSSL && FESMTPcap->IndexOf("STARTTLS") >= 0) {
    if (!StartTLS() || !Ehlo()) return false;
  }
  if (RequireTLS && !TLSActive()) {
    FResultString = "The server offers no TLS";
    return false;
  }
  if (!UserName.empty()) {
    if (!Auth()) return false;
    FAuthDone = true;
  }
  return true;
}

bool TSMTPSend::Logout() {
  const bool result = Command("QUIT") / 100 == 2;
  FSock->CloseSocket();
  return result;
}

bool TSMTPSend::Reset() { return Command("RSET") / 100 == 2; }
bool TSMTPSend::NoOp() { return Command("NOOP") / 100 == 2; }

namespace {

// The address of a MAIL FROM or RCPT TO command, taken between '<' and '>'
// when the value has them (as the mail routines take it); false when the
// value breaks the line, or what is left holds a blank, '<' or '>' outside
// a quoted local part: it would pass parameters of its own.
bool EnvelopeAddress(const AnsiString& AValue, AnsiString& AAddress) {
  // A line break anywhere would start another command.
  if (BreaksLine(AValue)) return false;
  AAddress = AValue.find_first_of("<>") == AnsiString::npos ? Trim(AValue) : GetEmailAddr(AValue);
  bool quoted = false;
  for (std::size_t i = 0; i < AAddress.size(); ++i) {
    const char c = AAddress[i];
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '<' || c == '>')) {
      return false;
    }
  }
  return !quoted;
}

}  // namespace

Integer TSMTPSend::Refuse() {
  FFullResult->Clear();
  FResultCode = 501;
  FResultString = AnsiString("501 ") + SBadArgument;
  FFullResult->Add(FResultString);
  FEnhCode1 = FEnhCode2 = FEnhCode3 = 0;
  return FResultCode;
}

bool TSMTPSend::MailFrom(const AnsiString& AValue, Integer ASize) {
  AnsiString address;
  if (!EnvelopeAddress(AValue, address)) return Refuse() / 100 == 2;
  AnsiString command = "MAIL FROM:<" + address + ">";
  if (FESMTPSize && ASize > 0) command += " SIZE=" + IntToStr(ASize);
  return Command(command) / 100 == 2;
}

bool TSMTPSend::MailTo(const AnsiString& AValue) {
  AnsiString address;
  if (!EnvelopeAddress(AValue, address)) return Refuse() / 100 == 2;
  return Command("RCPT TO:<" + address + ">") / 100 == 2;
}

bool TSMTPSend::MailData(TStrings* AValue) {
  if (Command("DATA") != 354) return false;
  AnsiString block;
  for (Integer i = 0; AValue && i < AValue->Count(); ++i) {
    const AnsiString& entry = AValue->Strings(i);
    // An entry holding line breaks is several lines, each dot-stuffed: a
    // lone dot inside one cannot end the data early.
    std::size_t from = 0;
    for (;;) {
      const std::size_t end = entry.find_first_of("\r\n", from);
      const AnsiString line = entry.substr(from, end == AnsiString::npos ? AnsiString::npos : end - from);
      if (!line.empty() && line[0] == '.') block += '.';
      block += line;
      block += CRLF;
      if (end == AnsiString::npos) break;
      from = end + (entry.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (block.size() > 65536) {
      FSock->SendString(block);
      block.clear();
      if (FSock->LastError() != 0) return false;
    }
  }
  block += ".\r\n";
  FSock->SendString(block);
  if (FSock->LastError() != 0) return false;
  return ReadResult() / 100 == 2;
}

bool TSMTPSend::Etrn(const AnsiString& AValue) {
  const Integer code = Command("ETRN " + AValue);
  return code >= 250 && code <= 259;
}

bool TSMTPSend::Verify(const AnsiString& AValue) {
  const Integer code = Command("VRFY " + AValue);
  return code == 250 || code == 251;
}

AnsiString TSMTPSend::EnhCodeString() {
  static const char* const classes[] = {"", "", "Success", "", "Persistent transient failure", "Permanent failure"};
  static const char* const subjects[] = {"Other or undefined status", "Addressing status", "Mailbox status",
                                         "Mail system status",        "Network and routing status",
                                         "Mail delivery protocol status", "Message content or media status",
                                         "Security or policy status"};
  if (FEnhCode1 < 2 || FEnhCode1 > 5) return "";
  AnsiString r = classes[FEnhCode1];
  if (FEnhCode2 >= 0 && FEnhCode2 <= 7) r += AnsiString("-") + subjects[FEnhCode2];
  return r + "-" + IntToStr(FEnhCode3);
}
