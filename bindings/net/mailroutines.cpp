#include "bindings/net/mailroutines.h"

#include <vector>

#include "platform/net/answers.h"
#include "platform/net/mimeinln.h"
#include "platform/net/mimemess.h"
#include "platform/net/synautil.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace {

enum class TMailTls { None, Secure };

// The next item of R: up to a comma outside double quotes (removed), the
// quotes kept, trimmed.
AnsiString NextItem(AnsiString& R) {
  AnsiString item;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < R.size(); ++i) {
    const char c = R[i];
    if (!quoted && c == ',') {
      ++i;
      break;
    }
    if (c == '"') quoted = !quoted;
    item += c;
  }
  R.erase(0, i);
  return Trim(item);
}

AnsiString NextRecipient(AnsiString& R) { return GetEmailAddr(NextItem(R)); }

Integer DeclaredSize(const TStrings* AMailData) {
  Int64 size = 0;
  for (Integer i = 0; AMailData && i < AMailData->Count(); ++i) size += AMailData->Strings(i).size() + 2;
  return static_cast<Integer>(std::min<Int64>(size, 0x7FFFFFFF));
}

// The envelope and the data on a logged-in client (the common part of the
// routines).
bool SendEnvelope(TSMTPSend& S, const AnsiString& AFrom, const AnsiString& AMailTo, TStrings* AMailData) {
  if (!S.MailFrom(AFrom, DeclaredSize(AMailData))) return false;
  bool result = false;
  AnsiString rest = AMailTo;
  do {
    const AnsiString address = NextRecipient(rest);
    if (!address.empty()) result = S.MailTo(address);
  } while (result && !rest.empty());
  if (result) result = S.MailData(AMailData);
  return result;
}

// The sender and the recipients as given: a line break or NUL anywhere in
// them (display texts too, which address extraction would drop) or a
// control character in an address fails the routine before anything is
// sent.
bool AddressesUsable(const AnsiString& AMailFrom, const AnsiString& AMailTo) {
  if (AnyBreaksLine({AMailFrom, AMailTo})) return false;
  if (HasControlChars(GetEmailAddr(AMailFrom))) return false;
  for (const AnsiString& address : vp_detail::MailRecipients(AMailTo))
    if (HasControlChars(address)) return false;
  return true;
}

bool SendRaw(const AnsiString& AMailFrom, const AnsiString& AMailTo, const AnsiString& ASMTPHost, TStrings* AMailData,
             const AnsiString& AUsername, const AnsiString& APassword, TMailTls ATls) {
  if (!AddressesUsable(AMailFrom, AMailTo)) return false;
  TOwned<TSMTPSend> s = MakeOwned<TSMTPSend>();
  s->TargetHost = Trim(SeparateLeft(ASMTPHost, ":"));
  const std::size_t colon = ASMTPHost.find(':');
  const AnsiString port = Trim(colon == AnsiString::npos ? ASMTPHost : ASMTPHost.substr(colon + 1));
  if (!port.empty() && port != ASMTPHost) s->TargetPort = port;
  if (ATls == TMailTls::Secure) {
    const bool plainFirst = s->TargetPort == "25" || s->TargetPort == "587";
    s->FullSSL = !plainFirst;
    s->RequireTLS = plainFirst;
    s->AutoTLS = true;
  }
  s->UserName = AUsername;
  s->Password = APassword;
  bool result = false;
  if (s->Login()) {
    result = SendEnvelope(*s, GetEmailAddr(AMailFrom), AMailTo, AMailData);
    s->Logout();
  }
  return result;
}

// A header value on one line: CR and LF become blanks; a value that is not
// ASCII becomes encoded words (for addresses, their display names alone).
AnsiString HeaderText(const AnsiString& AValue) {
  AnsiString r = AValue;
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

AnsiString HeaderAddresses(const AnsiString& AValue) {
  const AnsiString line = HeaderText(AValue);
  if (!NeedInline(line)) return line;
  AnsiString result;
  AnsiString rest = line;
  while (!rest.empty()) {
    const AnsiString item = NextItem(rest);
    if (item.empty()) continue;
    if (!result.empty()) result += ", ";
    result += InlineEmail(item);
  }
  return result;
}

bool SendEx(const AnsiString& AMailFrom, const AnsiString& AMailTo, const AnsiString& ASubject,
            const AnsiString& ASMTPHost, TStrings* AMailData, const AnsiString& AUsername, const AnsiString& APassword,
            TMailTls ATls) {
  TOwned<TStringList> t = MakeOwned<TStringList>();
  if (AMailData) t->Assign(AMailData);
  const AnsiString headers[] = {
      "",
      AnsiString("X-mailer: ") + XMailerName,
      "Subject: " + InlineEncode(HeaderText(ASubject)),
      "Date: " + Rfc822DateTime(Now()),
      "To: " + HeaderAddresses(AMailTo),
      "From: " + HeaderAddresses(AMailFrom),
  };
  for (const AnsiString& line : headers) {
    // An encoded subject may be folded over several lines.
    auto folded = MakeOwned<TStringList>();
    SplitLines(line, folded.get());
    if (folded->Count() == 0) folded->Add("");
    for (Integer k = folded->Count() - 1; k >= 0; --k) t->Insert(0, folded->Strings(k));
  }
  return SendRaw(AMailFrom, AMailTo, ASMTPHost, t.get(), AUsername, APassword, ATls);
}

}  // namespace

std::vector<AnsiString> vp_detail::MailRecipients(const AnsiString& AMailTo) {
  std::vector<AnsiString> result;
  AnsiString rest = AMailTo;
  do result.push_back(NextRecipient(rest));
  while (!rest.empty());
  return result;
}

bool SendToRawSSL(const AnsiString& AMailFrom, const AnsiString& AMailTo, const AnsiString& ASMTPHost,
                  TStrings* AMailData, const AnsiString& AUsername, const AnsiString& APassword) {
  return SendRaw(AMailFrom, AMailTo, ASMTPHost, AMailData, AUsername, APassword, TMailTls::Secure);
}

bool SendToExSSL(const AnsiString& AMailFrom, const AnsiString& AMailTo, const AnsiString& ASubject,
                 const AnsiString& ASMTPHost, TStrings* AMailData, const AnsiString& AUsername,
                 const AnsiString& APassword) {
  return SendEx(AMailFrom, AMailTo, ASubject, ASMTPHost, AMailData, AUsername, APassword, TMailTls::Secure);
}

bool SendToRaw(const AnsiString& AMailFrom, const AnsiString& AMailTo, const AnsiString& ASMTPHost,
               TStrings* AMailData, const AnsiString& AUsername, const AnsiString& APassword) {
  return SendRaw(AMailFrom, AMailTo, ASMTPHost, AMailData, AUsername, APassword, TMailTls::None);
}

bool SendToEx(const AnsiString& AMailFrom, const AnsiString& AMailTo, const AnsiString& ASubject,
              const AnsiString& ASMTPHost, TStrings* AMailData, const AnsiString& AUsername,
              const AnsiString& APassword) {
  return SendEx(AMailFrom, AMailTo, ASubject, ASMTPHost, AMailData, AUsername, APassword, TMailTls::None);
}

bool SendTo(const AnsiString& AMailFrom, const AnsiString& AMailTo, const AnsiString& ASubject,
            const AnsiString& ASMTPHost, TStrings* AMailData) {
  return SendToEx(AMailFrom, AMailTo, ASubject, ASMTPHost, AMailData, "", "");
}

bool SendMail(const AnsiString& AMailFrom, const AnsiString& AMailTo, TStrings* AMailData, TSMTPSend* ASMTPSend) {
  if (!ASMTPSend || !AddressesUsable(AMailFrom, AMailTo)) return false;
  return SendEnvelope(*ASMTPSend, GetEmailAddr(AMailFrom), AMailTo, AMailData);
}
