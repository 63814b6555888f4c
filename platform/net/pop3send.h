// The POP3 client of the platform: USER/PASS and APOP logins, CAPA, STLS
// when AutoTLS and offered, TLS from the first byte with FullSSL, and the
// commands of a mailbox (STAT, LIST, RETR, TOP, UIDL, DELE...).  Message
// lines come back in FullResult with the dot-stuffing undone.
//
// A command, user name or password with CR, LF or NUL is not sent: the call
// fails with ResultString "-ERR bad argument".  Answers are read within the
// limits of platform/net/answers.h: lines of at most 64 KiB, a multi-line
// answer of at most MaxAnswerSize (256 MiB; each line counted with its list
// entry); past
// them the call fails with the reason in ResultString and the connection
// closes.
#pragma once

#include "platform/classes/streams.h"
#include "platform/net/answers.h"
#include "platform/net/blcksock.h"

VP_ENUM_OF(TPOP3AuthType, Byte, POP3AuthAll, POP3AuthLogin, POP3AuthAPOP)

class TPOP3Send : public TSynaClient {
  VP_CLASS(TPOP3Send, TSynaClient)
 public:
  TPOP3Send();
  ~TPOP3Send() override;
  static void Publish(TPublisher& P);

  virtual bool CustomCommand(const AnsiString& ACommand, bool AMultiLine);
  virtual bool Capability();
  virtual bool Login();
  virtual bool Logout();
  virtual bool Reset();
  virtual bool NoOp();
  virtual bool Stat();
  // 0: every message (FullResult), else one (ListSize).
  virtual bool List(Integer AValue);
  virtual bool Retr(Integer AValue);
  virtual bool RetrStream(Integer AValue, TStream* AStream);
  virtual bool Dele(Integer AValue);
  virtual bool Top(Integer AValue, Integer AMaxlines);
  virtual bool Uidl(Integer AValue);
  virtual bool StartTLS();
  // The capability line starting with AValue ("" when none), without it.
  virtual AnsiString FindCap(const AnsiString& AValue);

  Integer ResultCode() const { return FResultCode; }
  const AnsiString& ResultString() const { return FResultString; }
  TStringList* FullResult() const { return FFullResult; }
  Integer StatCount() const { return FStatCount; }
  Integer StatSize() const { return FStatSize; }
  Integer ListSize() const { return FListSize; }
  const AnsiString& TimeStamp() const { return FTimeStamp; }
  TTCPBlockSocket* Sock() const { return FSock; }

  TPOP3AuthType AuthType = POP3AuthAll;
  bool AutoTLS = false;
  bool FullSSL = false;
  // The most one answer may keep in memory (a C++ field).
  Int64 MaxAnswerSize = MaxHeldAnswer;

 private:
  // 1 for "+OK", 0 otherwise; a multi-line answer's lines go to FullResult
  // (into AStream instead when given).
  Integer ReadResult(bool AMultiLine, TStream* AStream = nullptr);
  bool AuthLogin();
  bool AuthApop();
  // A call refused for an argument that would break its line: false.
  bool Refuse();

  TTCPBlockSocket* FSock;
  TStringList* FFullResult;
  TStringList* FCapabilities;
  Integer FResultCode = 0;
  AnsiString FResultString;
  Integer FStatCount = 0;
  Integer FStatSize = 0;
  Integer FListSize = 0;
  AnsiString FTimeStamp;
};
