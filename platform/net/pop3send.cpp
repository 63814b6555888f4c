#include "platform/net/pop3send.h"

#include "platform/net/answers.h"
#include "platform/net/ownedpart.h"
#include "platform/net/synacode.h"
#include "platform/net/synautil.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TPOP3Send)

TPOP3Send::TPOP3Send() : FSock(OwnedPart(new TTCPBlockSocket())), FFullResult(OwnedPart(new TStringList())), FCapabilities(new TStringList()) {
  TargetPort = "110";
  Timeout = 60000;
  FSock->Owner = this;
}

TPOP3Send::~TPOP3Send() {
  FreeObject(FCapabilities);
  FreeObject(FFullResult);
  FreeObject(FSock);
}

void TPOP3Send::Publish(TPublisher& P) {
  P.Property("ResultCode", &TPOP3Send::ResultCode, nullptr);
  P.Property("ResultString", &TPOP3Send::ResultString, nullptr);
  P.Property("FullResult", &TPOP3Send::FullResult, nullptr);
  P.Property("StatCount", &TPOP3Send::StatCount, nullptr);
  P.Property("StatSize", &TPOP3Send::StatSize, nullptr);
  P.Property("ListSize", &TPOP3Send::ListSize, nullptr);
  P.Property("TimeStamp", &TPOP3Send::TimeStamp, nullptr);
  P.Field("AuthType", &TPOP3Send::AuthType);
  P.Field("AutoTLS", &TPOP3Send::AutoTLS);
  P.Field("FullSSL", &TPOP3Send::FullSSL);
  P.Property("Sock", &TPOP3Send::Sock, nullptr);
}

Integer TPOP3Send::ReadResult(bool AMultiLine, TStream* AStream) {
  FFullResult->Clear();
  FResultCode = 0;
  TAnswerReader reader(FSock, Timeout);
  reader.HeldLimit = MaxAnswerSize;
  auto failed = [&] {
    FResultCode = 0;
    FResultString = reader.Error;
    if (reader.Broken) FSock->CloseSocket();
    return 0;
  };
  if (!reader.Line(FResultString)) return failed();
  if (FResultString.rfind("+OK", 0) == 0) FResultCode = 1;
  if (FResultCode != 1 || !AMultiLine) return FResultCode;
  for (;;) {
    AnsiString line;
    if (!reader.Line(line)) return failed();
    if (line == ".") break;
    if (!line.empty() && line[0] == '.') line.erase(0, 1);
    if (!reader.Hold(static_cast<Int64>(line.size()))) return failed();
    if (AStream) {
      line += "\r\n";
      AStream->WriteBuffer(line.data(), static_cast<Int64>(line.size()));
    } else {
      FFullResult->Add(line);
    }
  }
  return FResultCode;
}

bool TPOP3Send::CustomCommand(const AnsiString& ACommand, bool AMultiLine) {
  if (BreaksLine(ACommand)) return Refuse();
  FSock->SendString(ACommand + "\r\n");
  if (FSock->LastError() != 0) return false;
  return ReadResult(AMultiLine) == 1;
}

bool TPOP3Send::Refuse() {
  FFullResult->Clear();
  FResultCode = 0;
  FResultString = AnsiString("-ERR ") + SBadArgument;
  return false;
}

bool TPOP3Send::Capability() {
  FCapabilities->Clear();
  const bool result = CustomCommand("CAPA", true);
  if (result) FCapabilities->Assign(FFullResult);
  return result;
}

AnsiString TPOP3Send::FindCap(const AnsiString& AValue) {
  for (Integer i = 0; i < FCapabilities->Count(); ++i)
    if (StartsText(AValue, FCapabilities->Strings(i))) return Trim(FCapabilities->Strings(i).substr(AValue.size()));
  return "";
}

bool TPOP3Send::StartTLS() {
  if (!CustomCommand("STLS", false)) return false;
  return StartTLSOnConnection(FSock, FResultString);
}

bool TPOP3Send::AuthLogin() {
  if (!CustomCommand("USER " + UserName, false)) return false;
  return CustomCommand("PASS " + Password, false);
}

bool TPOP3Send::AuthApop() {
  return CustomCommand("APOP " + UserName + " " + StrToHex(MD5(FTimeStamp + Password)), false);
}

bool TPOP3Send::Login() {
  FTimeStamp.clear();
  FStatCount = FStatSize = 0;
  if (AnyBreaksLine({UserName, Password})) return Refuse();
  if (!ConnectClientSocket(FSock, *this, FullSSL)) {
    FResultString = FSock->LastErrorDesc();
    return false;
  }
  if (ReadResult(false) != 1) return false;
  const std::size_t lt = FResultString.find('<');
  const std::size_t gt = lt == AnsiString::npos ? AnsiString::npos : FResultString.find('>', lt);
  if (gt != AnsiString::npos) FTimeStamp = FResultString.substr(lt, gt - lt + 1);
  if (Capability() && AutoTLS && !FullSSL && FCapabilities->IndexOf("STLS") >= 0) {
    if (!StartTLS()) return false;
    Capability();
  }
  switch (AuthType) {
    case POP3AuthAPOP:
      return !FTimeStamp.empty() && AuthApop();
    case POP3AuthLogin:
      return AuthLogin();
    default:
      if (!FTimeStamp.empty() && AuthApop()) return true;
      return AuthLogin();
  }
}

bool TPOP3Send::Logout() {
  const bool result = CustomCommand("QUIT", false);
  FSock->CloseSocket();
  return result;
}

bool TPOP3Send::Reset() { return CustomCommand("RSET", false); }
bool TPOP3Send::NoOp() { return CustomCommand("NOOP", false); }

bool TPOP3Send::Stat() {
  if (!CustomCommand("STAT", false)) return false;
  AnsiString rest = SeparateRight(FResultString, " ");
  FStatCount = StrToIntDef(Fetch(rest, " "), 0);
  FStatSize = StrToIntDef(Fetch(rest, " "), 0);
  return true;
}

bool TPOP3Send::List(Integer AValue) {
  if (AValue == 0) return CustomCommand("LIST", true);
  if (!CustomCommand("LIST " + IntToStr(AValue), false)) return false;
  AnsiString rest = SeparateRight(FResultString, " ");
  Fetch(rest, " ");
  FListSize = StrToIntDef(Fetch(rest, " "), 0);
  return true;
}

bool TPOP3Send::Retr(Integer AValue) { return CustomCommand("RETR " + IntToStr(AValue), true); }

bool TPOP3Send::RetrStream(Integer AValue, TStream* AStream) {
  FSock->SendString("RETR " + IntToStr(AValue) + "\r\n");
  if (FSock->LastError() != 0) return false;
  return ReadResult(true, AStream) == 1;
}

bool TPOP3Send::Dele(Integer AValue) { return CustomCommand("DELE " + IntToStr(AValue), false); }

bool TPOP3Send::Top(Integer AValue, Integer AMaxlines) {
  return CustomCommand("TOP " + IntToStr(AValue) + " " + IntToStr(AMaxlines), true);
}

bool TPOP3Send::Uidl(Integer AValue) {
  if (AValue == 0) return CustomCommand("UIDL", true);
  return CustomCommand("UIDL " + IntToStr(AValue), false);
}
