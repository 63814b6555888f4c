// The SMTP client of the platform: EHLO with its extensions (SIZE,
// STARTTLS, AUTH CRAM-MD5, LOGIN and PLAIN, enhanced status codes),
// STARTTLS when AutoTLS and the server offers it, TLS from the first byte
// with FullSSL, and the data of a message with dot-stuffing (an entry of
// the message's list that holds line breaks is sent as the lines it holds).
//
// A command whose argument holds CR, LF or NUL is not sent: ResultCode 501,
// ResultString "501 bad argument".  A reply is read within the limits of
// platform/net/answers.h (at most 10 000 lines); one that breaks them gives
// ResultCode 0 with the reason in ResultString, and the connection closes.
#pragma once

#include "platform/net/blcksock.h"

class TSMTPSend : public TSynaClient {
  VP_CLASS(TSMTPSend, TSynaClient)
 public:
  TSMTPSend();
  ~TSMTPSend() override;
  static void Publish(TPublisher& P);

  // Connects, greets (EHLO, else HELO), upgrades with STARTTLS when AutoTLS
  // and offered, and logs in when UserName is set.
  virtual bool Login();
  virtual bool Logout();
  virtual bool Reset();
  virtual bool NoOp();
  // "MAIL FROM", with the declared size when the server takes SIZE.
  virtual bool MailFrom(const AnsiString& AValue, Integer ASize);
  virtual bool MailTo(const AnsiString& AValue);
  // The lines of a message, each ended by CR LF, a leading dot doubled.
  virtual bool MailData(TStrings* AValue);
  virtual bool Etrn(const AnsiString& AValue);
  virtual bool Verify(const AnsiString& AValue);
  virtual bool StartTLS();
  // The text of the last enhanced status code.
  virtual AnsiString EnhCodeString();
  // The capability line of EHLO's answer that starts with AValue ("" when
  // none), without the word itself.
  virtual AnsiString FindCap(const AnsiString& AValue);

  Integer ResultCode() const { return FResultCode; }
  const AnsiString& ResultString() const { return FResultString; }
  TStringList* FullResult() const { return FFullResult; }
  TStringList* ESMTPcap() const { return FESMTPcap; }
  bool ESMTP() const { return FESMTP; }
  bool AuthDone() const { return FAuthDone; }
  bool ESMTPSize() const { return FESMTPSize; }
  Integer MaxSize() const { return FMaxSize; }
  Integer EnhCode1() const { return FEnhCode1; }
  Integer EnhCode2() const { return FEnhCode2; }
  Integer EnhCode3() const { return FEnhCode3; }
  TTCPBlockSocket* Sock() const { return FSock; }
  // True when the connection is (now) protected by TLS.
  bool TLSActive() const { return FSock->SSL()->SSLEnabled(); }

  AnsiString SystemName;
  bool AutoTLS = false;
  bool FullSSL = false;
  // Login fails unless the connection is protected by TLS (from the first
  // byte, or by STARTTLS) before it logs in.
  bool RequireTLS = false;

 private:
  Integer ReadResult();
  Integer Command(const AnsiString& AValue);
  // Sends nothing: the result of a refused argument (501).
  Integer Refuse();
  bool Ehlo();
  bool Auth();
  bool AuthCramMD5();
  bool AuthLogin();
  bool AuthPlain();

  TTCPBlockSocket* FSock;
  TStringList* FFullResult;
  TStringList* FESMTPcap;
  Integer FResultCode = 0;
  AnsiString FResultString;
  bool FESMTP = false;
  bool FAuthDone = false;
  bool FESMTPSize = false;
  Integer FMaxSize = 0;
  Integer FEnhCode1 = 0, FEnhCode2 = 0, FEnhCode3 = 0;
};
