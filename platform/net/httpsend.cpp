#include "platform/net/httpsend.h"

#include <libpsl.h>

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <random>
#include <vector>

#include "platform/net/answers.h"
#include "platform/net/ownedpart.h"
#include "platform/net/synacode.h"
#include "platform/net/synautil.h"
#include "platform/rtl/dynlibs.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/urls.h"

VP_IMPLEMENT_CLASS_PUBLISHED(THTTPSend)

namespace {

// The largest chunk a peer may announce: larger ones are refused.
constexpr Int64 kMaxChunk = Int64(1) << 40;

bool ParseHexSize(const AnsiString& ALine, Int64& ASize) {
  const AnsiString digits = Trim(SeparateLeft(ALine, ";"));
  if (digits.empty() || digits.size() > 16) return false;
  Int64 v = 0;
  for (char c : digits) {
    const int d = HexDigitOf(c);
    if (d < 0) return false;
    v = v * 16 + d;
    if (v > kMaxChunk) return false;
  }
  ASize = v;
  return true;
}

// Methods whose requests carry no body (RFC 9110 gives theirs no meaning):
// Document is not sent with them.
bool CarriesBody(const AnsiString& AMethod) {
  for (const char* m : {"GET", "HEAD", "DELETE", "TRACE", "CONNECT"})
    if (SameText(AMethod, m)) return false;
  return true;
}

AnsiString HeaderName(const AnsiString& ALine) { return Trim(SeparateLeft(ALine, ":")); }

// Header lines that describe an answer's body: never sent again as the
// request's own.
bool DescribesBody(const AnsiString& AName) {
  for (const char* n : {"Content-Length", "Transfer-Encoding", "Content-Encoding", "Trailer"})
    if (SameText(AName, n)) return true;
  return false;
}

// The body's length of an answer's Content-Length lines (each may list
// values separated by commas): "" when there is none; false when they
// differ (RFC 9112: the answer is refused).
bool AnswerLength(const TStrings* AHeaders, AnsiString& ALength) {
  ALength.clear();
  for (Integer i = 0; i < AHeaders->Count(); ++i) {
    const AnsiString& line = AHeaders->Strings(i);
    if (!SameText(HeaderName(line), "Content-Length")) continue;
    AnsiString values = SeparateRight(line, ":");
    for (;;) {
      const AnsiString value = Trim(SeparateLeft(values, ","));
      if (ALength.empty())
        ALength = value;
      else if (value != ALength)
        return false;
      if (values.find(',') == AnsiString::npos) break;
      values = SeparateRight(values, ",");
    }
  }
  return true;
}

// The request target as it goes on the request line: without a fragment,
// blanks and control characters percent-encoded (as curl sends them).
AnsiString RequestTarget(const AnsiString& ATarget) {
  static const char* const hex = "0123456789ABCDEF";
  AnsiString result;
  for (char c : ATarget) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) {
      result += '%';
      result += hex[b >> 4];
      result += hex[b & 15];
    } else {
      result += c;
    }
  }
  return result;
}

// "HTTP/..." with a status code of three digits (RFC 9112), the reason
// after a blank.
bool IsStatusLine(const AnsiString& ALine) {
  if (!StartsText("HTTP/", ALine)) return false;
  const std::size_t code = ALine.find(' ') + 1;
  if (code == 0 || ALine.size() < code + 3) return false;
  for (std::size_t i = code; i < code + 3; ++i)
    if (ALine[i] < '0' || ALine[i] > '9') return false;
  return ALine.size() == code + 3 || ALine[code + 3] == ' ';
}

AnsiString Unbracket(const AnsiString& AHost) {
  if (AHost.size() >= 2 && AHost.front() == '[' && AHost.back() == ']') return AHost.substr(1, AHost.size() - 2);
  return AHost;
}


// RFC 6265 5.1.3: the host is the domain, or a name below it.
bool DomainMatches(const AnsiString& AHost, const AnsiString& ADomain) {
  if (SameText(AHost, ADomain)) return true;
  return AHost.size() > ADomain.size() && AHost[AHost.size() - ADomain.size() - 1] == '.' &&
         SameText(AHost.substr(AHost.size() - ADomain.size()), ADomain) && !IsIPAddress(AHost);
}

// RFC 6265 5.1.4: the request's path is the cookie's, or below it.
bool PathMatches(const AnsiString& ARequestPath, const AnsiString& ACookiePath) {
  if (ARequestPath.compare(0, ACookiePath.size(), ACookiePath) != 0) return false;
  return ARequestPath.size() == ACookiePath.size() || ACookiePath.back() == '/' ||
         ARequestPath[ACookiePath.size()] == '/';
}

// RFC 6265 5.1.4: the default path of a cookie, the request path up to its
// last "/".
AnsiString DefaultCookiePath(const AnsiString& APath) {
  const std::size_t last = APath.rfind('/');
  if (APath.empty() || APath[0] != '/' || last == 0) return "/";
  return APath.substr(0, last);
}

// The name of a "name=value" entry.
AnsiString CookieName(const AnsiString& AEntry) { return Trim(SeparateLeft(AEntry, "=")); }

}  // namespace

// Where a cookie a server set goes (RFC 6265 5.3): the host it came from
// (HostOnly) or the domain it named, its path, and whether over TLS alone.
// The entry of Cookies holds it as its object; the client owns it.
namespace {
// Every client's cookie scopes that exist: an entry copied from another
// client's Cookies (Assign, AddStrings) brings its scope's address, which
// is looked up here, never followed blindly.
std::mutex gScopesMutex;
std::unordered_set<const TObject*> gLiveScopes;
}  // namespace

class THTTPCookieScope : public TObject {
  VP_CLASS(THTTPCookieScope, TObject)
 public:
  THTTPCookieScope() {
    const std::lock_guard lock(gScopesMutex);
    gLiveScopes.insert(this);
  }
  ~THTTPCookieScope() override {
    const std::lock_guard lock(gScopesMutex);
    gLiveScopes.erase(this);
  }
  THTTPCookieScope(const THTTPCookieScope&) = delete;
  THTTPCookieScope& operator=(const THTTPCookieScope&) = delete;
  bool Matches(const AnsiString& AHost, const AnsiString& APath, bool ATls) const {
    return (HostOnly ? SameText(AHost, Domain) : DomainMatches(AHost, Domain)) && PathMatches(APath, Path) &&
           (ATls || !Secure);
  }
  bool SameAs(const THTTPCookieScope& AOther) const {
    return HostOnly == AOther.HostOnly && SameText(Domain, AOther.Domain) && Path == AOther.Path;
  }
  void SetPlace(const THTTPCookieScope& AOther) {
    Domain = AOther.Domain;
    HostOnly = AOther.HostOnly;
    Path = AOther.Path;
    Secure = AOther.Secure;
  }
  // Domain is in lower case.
  AnsiString Domain;
  bool HostOnly = true;
  AnsiString Path = "/";
  bool Secure = false;
  // When a server last set the cookie (the client's count of cookies set;
  // 0 for a scope copied from another client): the least recently set goes
  // first when a domain or the client has no room.
  Int64 Serial = 0;
};
VP_IMPLEMENT_CLASS(THTTPCookieScope)

THTTPSend::THTTPSend()
    : FHeaders(OwnedPart(new TStringList())),
      FCookies(OwnedPart(new TStringList())),
      FDocument(OwnedPart(new TMemoryStream())),
      FSock(OwnedPart(new TTCPBlockSocket())) {
  Timeout = 90000;
  TargetPort = "80";
  FSock->Owner = this;
}

THTTPSend::~THTTPSend() {
  // A scope a script's list freed (OwnsObjects) is gone already.
  for (const TObject* scope : FCookieScopes)
    if (IsLiveObject(scope)) const_cast<TObject*>(scope)->Free();
  FreeObject(FSock);
  FreeObject(FDocument);
  FreeObject(FCookies);
  FreeObject(FHeaders);
}

void THTTPSend::Publish(TPublisher& P) {
  P.Property("Headers", &THTTPSend::Headers, nullptr);
  P.Property("Cookies", &THTTPSend::Cookies, nullptr);
  P.Property("Document", &THTTPSend::Document, nullptr);
  P.Field("RangeStart", &THTTPSend::RangeStart);
  P.Field("RangeEnd", &THTTPSend::RangeEnd);
  P.Field("MimeType", &THTTPSend::MimeType);
  P.Field("Protocol", &THTTPSend::Protocol);
  P.Field("KeepAlive", &THTTPSend::KeepAlive);
  P.Field("KeepAliveTimeout", &THTTPSend::KeepAliveTimeout);
  P.Field("Status100", &THTTPSend::Status100);
  P.Field("ProxyHost", &THTTPSend::ProxyHost);
  P.Field("ProxyPort", &THTTPSend::ProxyPort);
  P.Field("ProxyUser", &THTTPSend::ProxyUser);
  P.Field("ProxyPass", &THTTPSend::ProxyPass);
  P.Field("UserAgent", &THTTPSend::UserAgent);
  P.Property("ResultCode", &THTTPSend::ResultCode, nullptr);
  P.Property("ResultString", &THTTPSend::ResultString, nullptr);
  P.Property("DownloadSize", &THTTPSend::DownloadSize, nullptr);
  P.Property("UploadSize", &THTTPSend::UploadSize, nullptr);
  P.Property("Sock", &THTTPSend::Sock, nullptr);
  P.Field("AddPortNumberToHost", &THTTPSend::AddPortNumberToHost);
  P.Field("MaxDocumentSize", &THTTPSend::MaxDocumentSize);
}

void THTTPSend::Clear() {
  RangeStart = 0;
  RangeEnd = 0;
  FDocument->Clear();
  FHeaders->Clear();
  FAnswerBodyLines.clear();
  MimeType = "text/html";
}

AnsiString THTTPSend::SDocumentTooLarge() const {
  return "Document larger than MaxDocumentSize (" + IntToStr(MaxDocumentSize) + " bytes)";
}

bool THTTPSend::AnswerFailed(const AnsiString& AText) {
  FResultString = AText;
  FSock->CloseSocket();
  FAliveHost.clear();
  FDocument->SetPosition(0);
  return false;
}

void THTTPSend::DecodeStatus(const AnsiString& AValue) {
  AnsiString rest = SeparateRight(AValue, " ");
  FResultCode = StrToIntDef(Trim(SeparateLeft(rest, " ")), 0);
  FResultString = Trim(SeparateRight(rest, " "));
}

void THTTPSend::Abort() {
  FAborted = true;
  FSock->StopFlag = true;
  FSock->AbortSocket();
}

bool THTTPSend::InternalDoConnect(bool ATls, const AnsiString& AHost, const AnsiString& APort) {
  FSock->CloseSocket();
  FAliveHost.clear();
  FSock->ConnectionTimeout = Timeout;
  FSock->SetRecvTimeout(0);
  FSock->Bind(IPInterface, "0");
  if (FSock->LastError() != 0) return false;
  const bool viaProxy = !ProxyHost.empty();
  if (viaProxy && ATls) {
    // HTTPS through a proxy: a tunnel to the server.
    FSock->HTTPTunnelIP = ProxyHost;
    FSock->HTTPTunnelPort = ProxyPort;
    FSock->HTTPTunnelUser = ProxyUser;
    FSock->HTTPTunnelPass = ProxyPass;
  } else {
    FSock->HTTPTunnelIP.clear();
  }
  if (viaProxy && !ATls)
    FSock->Connect(ProxyHost, ProxyPort);
  else
    FSock->Connect(Unbracket(AHost), APort);
  if (FSock->LastError() != 0) return false;
  if (ATls) {
    FSock->SSLDoConnect();
    if (FSock->LastError() != 0) return false;
  }
  FAliveHost = AHost;
  FAlivePort = APort;
  FAliveTls = ATls;
  FAliveSince = TickCount64();
  return true;
}

bool THTTPSend::SendRequest(const AnsiString& AHead, bool ATls, const AnsiString& AHost, const AnsiString& APort) {
  FSock->SendString(AHead);
  if (FSock->LastError() != 0) return false;
  if (FSendBody && FDocument->Size() > 0 && !Status100) {
    FDocument->SetPosition(0);
    FSock->SendStreamRaw(FDocument);
  }
  return FSock->LastError() == 0;
}

const THTTPCookieScope* THTTPSend::ScopeOf(Integer AIndex) const { return OwnScope(FCookies->Objects(AIndex)); }

THTTPCookieScope* THTTPSend::OwnScope(const TObject* AObject) const {
  // Only the client's own scopes count: a script may put any object there
  // (and its list may have freed one of them).
  if (!AObject || !FCookieScopes.count(AObject) || !IsLiveObject(AObject)) return nullptr;
  return static_cast<THTTPCookieScope*>(const_cast<TObject*>(AObject));
}

namespace {

struct TPslLib {
  VP_LAZY_MEMBER(psl_latest)
  VP_LAZY_MEMBER(psl_is_public_suffix)
};

// The public-suffix list: libpsl with the system's list (the publicsuffix
// package; libpsl's own copy when that is missing), opened at the first
// cookie with a Domain attribute; nil without libpsl.
const psl_ctx_t* PublicSuffixList(const TPslLib*& ALib) {
  static TPslLib lib;
  static const psl_ctx_t* const list = [] {
    static constexpr vp_detail::TLazySymbol kSymbols[] = {{"psl_latest"}, {"psl_is_public_suffix"}};
    vp_detail::TLazyLibrary library{{"libpsl.so.5", "libpsl.so"}};
    vp_detail::TLazyFailure failure;
    if (!vp_detail::TryOpenLazyLibraries({&library, 1}, kSymbols, lib, failure)) return static_cast<const psl_ctx_t*>(nullptr);
    return static_cast<const psl_ctx_t*>(lib.psl_latest(nullptr));
  }();
  ALib = &lib;
  return list;
}

// Whether cookies may not be set for ADomain (lower case) as a whole: a
// public suffix ("co.uk", "com").  Without the list, a single label is
// taken for one.
bool IsPublicSuffix(const AnsiString& ADomain) {
  const TPslLib* lib = nullptr;
  if (const psl_ctx_t* list = PublicSuffixList(lib)) return lib->psl_is_public_suffix(list, ADomain.c_str()) != 0;
  return ADomain.find('.') == AnsiString::npos;
}

// One attribute of a Set-Cookie line from AAt, up to the next ";": its
// name and argument, trimmed; AAt moves past it.
void NextCookieAttribute(std::string_view ALine, std::size_t& AAt, std::string_view& AKey, std::string_view& AArgument) {
  const std::size_t end = std::min(ALine.find(';', AAt), ALine.size());
  const std::string_view attribute = ALine.substr(AAt, end - AAt);
  AAt = end + 1;
  const auto trim = [](std::string_view S) {
    while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
    return S;
  };
  const std::size_t eq = attribute.find('=');
  AKey = trim(attribute.substr(0, eq));
  AArgument = eq == std::string_view::npos ? std::string_view() : trim(attribute.substr(eq + 1));
}

// The time a cookie date names (RFC 6265 5.1.1: the first time, day of
// the month, month and year among its tokens, in any order), in seconds
// since 1970 UTC; false when it names none.
bool ParseCookieDate(std::string_view AText, std::int64_t& ASeconds) {
  TRfcDateParts d = ScanRfcDate(AText);
  if (d.HaveYear && d.Year >= 70 && d.Year <= 99) d.Year += 1900;
  if (d.HaveYear && d.Year >= 0 && d.Year <= 69) d.Year += 2000;
  if (!d.HaveTime || !d.HaveDay || !d.HaveMonth || !d.HaveYear || d.Day < 1 || d.Day > 31 || d.Year < 1601 ||
      d.Hour > 23 || d.Minute > 59 || d.Second > 59)
    return false;
  ASeconds = CivilSeconds(d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second);
  return true;
}

// Whether a Max-Age argument is a number of seconds (RFC 6265 5.2.2: an
// optional "-" and digits; anything else leaves the attribute out), and
// whether it is not above 0 (the cookie ends at once).
bool MaxAgeEnds(std::string_view AArgument, bool& AEnds) {
  std::string_view digits = AArgument;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty()) return false;
  bool zero = true;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    zero = zero && c == '0';
  }
  AEnds = negative || zero;
  return true;
}

}  // namespace

namespace {

// A cookie of a Set-Cookie line: its name, value and place.
struct TSetCookie {
  AnsiString Name, Value;
  THTTPCookieScope* Place;
};

// The entries of Cookies while an answer's cookies are taken: the list is
// read once and written back once, and its entries are found by name and
// by domain, so each cookie costs the same however many are kept.
class TCookieJar {
 public:
  TCookieJar(const TStringList* AList, const std::function<THTTPCookieScope*(const TObject*)>& AScopeOf)
      : FScopeOf(AScopeOf) {
    const Integer count = AList->Count();
    FEntries.reserve(static_cast<std::size_t>(count));
    for (Integer k = 0; k < count; ++k) {
      FEntries.push_back({AList->Strings(k), AList->Objects(k), false, false});
      Index(FEntries.size() - 1);
    }
    FOriginal = FEntries.size();
  }

  // The entry of the same cookie (name, domain and path), or a script's
  // entry of that name; npos when none.
  std::size_t Find(const TSetCookie& ACookie) const {
    const auto named = FByName.find(ACookie.Name);
    if (named == FByName.end()) return npos;
    for (const std::size_t k : named->second) {
      const THTTPCookieScope* scope = FScopeOf(FEntries[k].Object);
      if (!scope || scope->SameAs(*ACookie.Place)) return k;
    }
    return npos;
  }

  // Entry AIndex (npos: a new one at the end) holds the cookie, with
  // AScope as its place.
  void Put(std::size_t AIndex, const TSetCookie& ACookie, THTTPCookieScope* AScope) {
    const AnsiString text = ACookie.Name + "=" + ACookie.Value;
    if (AIndex == npos) {
      FEntries.push_back({text, AScope, false, true});
      Index(FEntries.size() - 1);
      return;
    }
    TEntry& entry = FEntries[AIndex];
    const bool wasServers = FScopeOf(entry.Object) != nullptr;
    entry.Text = text;
    entry.Object = AScope;
    entry.Changed = true;
    if (!wasServers) AddToDomain(AIndex);
  }

  void Drop(std::size_t AIndex) {
    TEntry& entry = FEntries[AIndex];
    std::erase(FByName[CookieName(entry.Text)], AIndex);
    if (const THTTPCookieScope* scope = FScopeOf(entry.Object)) {
      std::erase(FByDomain[scope->Domain], AIndex);
      --FServers;
    }
    entry.Gone = true;
  }

  // Makes room for one more cookie of ADomain: the domain's least recently
  // set goes when it holds AMostInDomain, and the client's when it holds
  // AMost in all.
  void MakeRoom(const AnsiString& ADomain, std::size_t AMostInDomain, std::size_t AMost) {
    const auto oldest = [this](const std::size_t A, const std::size_t B) {
      return FScopeOf(FEntries[A].Object)->Serial < FScopeOf(FEntries[B].Object)->Serial;
    };
    if (const auto domain = FByDomain.find(ADomain); domain != FByDomain.end())
      while (domain->second.size() >= AMostInDomain)
        Drop(*std::min_element(domain->second.begin(), domain->second.end(), oldest));
    if (FServers < AMost) return;
    // The client's cookies from the least recently set (made once an answer,
    // when it first has no room; what this answer adds is newer than all).
    if (FOldest.empty()) {
      for (std::size_t k = 0; k < FEntries.size(); ++k)
        if (!FEntries[k].Gone && FScopeOf(FEntries[k].Object)) FOldest.push_back(k);
      std::sort(FOldest.begin(), FOldest.end(), [&](std::size_t A, std::size_t B) { return oldest(B, A); });
    }
    while (FServers >= AMost && !FOldest.empty()) {
      const std::size_t k = FOldest.back();
      FOldest.pop_back();
      if (!FEntries[k].Gone && FScopeOf(FEntries[k].Object)) Drop(k);
    }
  }

  // Writes the changes back into AList in one pass (its objects are taken
  // out before an entry goes, so a list that owns its objects frees none
  // of the client's places; a sorted list gets changed entries again).
  void WriteBack(TStringList* AList) const {
    bool any = FEntries.size() != FOriginal;
    for (std::size_t k = 0; k < FOriginal && !any; ++k) any = FEntries[k].Gone || FEntries[k].Changed;
    if (!any) return;
    AList->BeginUpdate();
    try {
      const bool sorted = AList->Sorted();
      for (std::size_t k = FOriginal; k-- > 0;) {
        const TEntry& entry = FEntries[k];
        const Integer at = static_cast<Integer>(k);
        if (entry.Gone || (entry.Changed && sorted)) {
          AList->SetObjects(at, nullptr);
          AList->Delete(at);
        } else if (entry.Changed) {
          AList->SetStrings(at, entry.Text);
          AList->SetObjects(at, entry.Object);
        }
      }
      for (std::size_t k = 0; k < FEntries.size(); ++k) {
        const TEntry& entry = FEntries[k];
        if (!entry.Gone && (k >= FOriginal || (entry.Changed && sorted))) AList->AddObject(entry.Text, entry.Object);
      }
    } catch (...) {
      AList->EndUpdate();
      throw;
    }
    AList->EndUpdate();
  }

  TObject* ObjectAt(std::size_t AIndex) const { return FEntries[AIndex].Object; }

  static constexpr std::size_t npos = std::size_t(-1);

 private:
  struct TEntry {
    AnsiString Text;
    TObject* Object;
    bool Gone, Changed;
  };
  void Index(std::size_t AIndex) {
    FByName[CookieName(FEntries[AIndex].Text)].push_back(AIndex);
    AddToDomain(AIndex);
  }
  void AddToDomain(std::size_t AIndex) {
    if (const THTTPCookieScope* scope = FScopeOf(FEntries[AIndex].Object)) {
      FByDomain[scope->Domain].push_back(AIndex);
      ++FServers;
    }
  }

  std::function<THTTPCookieScope*(const TObject*)> FScopeOf;
  std::vector<TEntry> FEntries;
  std::size_t FOriginal = 0;
  std::unordered_map<AnsiString, std::vector<std::size_t>> FByName, FByDomain;
  // The entries servers set (a place of the client's own).
  std::size_t FServers = 0;
  std::vector<std::size_t> FOldest;
};

}  // namespace

void THTTPSend::TakeCookies() {
  const AnsiString host = LowerCase(TargetHost);
  // The cookies of the answer: at most MaxCookiesPerAnswer are taken.
  std::vector<TSetCookie> cookies;
  std::vector<TOwned<THTTPCookieScope>> places;
  for (Integer i = 0; i < FHeaders->Count() && cookies.size() < std::size_t(MaxCookiesPerAnswer); ++i) {
    const AnsiString line = FHeaders->Strings(i);
    if (!SameText(Trim(SeparateLeft(line, ":")), "Set-Cookie")) continue;
    // RFC 6265 5.2: the pair, then the attributes after ";", each read
    // once (a line of many attributes costs its length).
    const std::string_view rest = std::string_view(line).substr(std::min(line.find(':') + 1, line.size()));
    const std::size_t pairEnd = std::min(rest.find(';'), rest.size());
    // RFC 6265bis 5.6: a name or value holding a control character (other
    // than a tab) refuses the cookie, as curl refuses it: sent back, it
    // would break every later request.
    const std::string_view rawPair = rest.substr(0, pairEnd);
    if (std::any_of(rawPair.begin(), rawPair.end(), [](char C) {
          const auto b = static_cast<unsigned char>(C);
          return (b < 0x20 && b != '\t') || b == 0x7F;
        }))
      continue;
    const AnsiString pair = Trim(AnsiString(rawPair));
    const AnsiString name = Trim(SeparateLeft(pair, "="));
    if (name.empty() || pair.find('=') == AnsiString::npos) continue;
    const AnsiString value = Trim(SeparateRight(pair, "="));
    if (name.size() + value.size() > std::size_t(MaxCookieBytes)) continue;
    TOwned<THTTPCookieScope> scope = MakeOwned<THTTPCookieScope>();
    scope->Domain = host;
    scope->Path = DefaultCookiePath(FRequestPath);
    AnsiString domain;
    bool maxAgeSeen = false, maxAgeEnds = false, expiresSeen = false;
    std::int64_t expires = 0;
    for (std::size_t at = pairEnd + 1; at <= rest.size();) {
      std::string_view key, argument;
      NextCookieAttribute(rest, at, key, argument);
      if (SameText(key, "Domain") && !argument.empty())
        domain = LowerCase(AnsiString(argument[0] == '.' ? argument.substr(1) : argument));
      else if (SameText(key, "Path"))
        scope->Path = !argument.empty() && argument[0] == '/' ? AnsiString(argument) : DefaultCookiePath(FRequestPath);
      else if (SameText(key, "Secure"))
        scope->Secure = true;
      else if (SameText(key, "Max-Age") && MaxAgeEnds(argument, maxAgeEnds))
        maxAgeSeen = true;
      else if (SameText(key, "Expires"))
        expiresSeen = ParseCookieDate(argument, expires);
    }
    // A cookie that expired (Max-Age before Expires) ends the one kept of
    // its name and place, as an empty value does.
    const bool ended = maxAgeSeen ? maxAgeEnds : expiresSeen && expires < std::int64_t(std::time(nullptr));
    // RFC 6265 5.3: a domain the host is not in refuses the cookie, and so
    // does a public suffix ("co.uk"), good only for the host of that very
    // name.
    if (!domain.empty()) {
      const bool suffix = IsPublicSuffix(domain);
      if (domain != host) {
        if (suffix || !DomainMatches(host, domain)) continue;
        scope->Domain = domain;
        scope->HostOnly = false;
      } else if (!suffix) {
        scope->HostOnly = false;
      }
    }
    cookies.push_back({name, ended ? AnsiString() : value, scope.get()});
    places.push_back(std::move(scope));
  }
  if (!cookies.empty()) {
    TCookieJar jar(FCookies, [this](const TObject* AObject) { return OwnScope(AObject); });
    for (const TSetCookie& cookie : cookies) {
      // The same cookie takes the new value; an empty value drops it.
      const std::size_t at = jar.Find(cookie);
      if (cookie.Value.empty()) {
        if (at != TCookieJar::npos) jar.Drop(at);
        continue;
      }
      THTTPCookieScope* own = at != TCookieJar::npos ? OwnScope(jar.ObjectAt(at)) : nullptr;
      if (!own) {
        jar.MakeRoom(cookie.Place->Domain, std::size_t(MaxCookiesPerDomain), std::size_t(MaxCookies));
        own = OwnedPart(new THTTPCookieScope());
        FCookieScopes.insert(own);
      }
      own->SetPlace(*cookie.Place);
      own->Serial = ++FCookiesSet;
      jar.Put(at, cookie, own);
    }
    jar.WriteBack(FCookies);
  }
  // Scopes whose entries are gone (dropped, or deleted by a script).
  std::unordered_set<const TObject*> held;
  for (Integer k = 0; k < FCookies->Count(); ++k) held.insert(FCookies->Objects(k));
  for (auto it = FCookieScopes.begin(); it != FCookieScopes.end();) {
    if (held.count(*it) && IsLiveObject(*it)) {
      ++it;
      continue;
    }
    if (IsLiveObject(*it)) const_cast<TObject*>(*it)->Free();
    it = FCookieScopes.erase(it);
  }
}

void THTTPSend::AdoptCopiedScopes() {
  // What the other clients' scopes say, copied while they cannot go; the
  // copies are made after (a scope registers itself).
  struct TCopied {
    Integer Index;
    AnsiString Domain, Path;
    bool HostOnly, Secure;
  };
  std::vector<TCopied> copied;
  {
    const std::lock_guard lock(gScopesMutex);
    for (Integer k = 0; k < FCookies->Count(); ++k) {
      const TObject* object = FCookies->Objects(k);
      if (!object || FCookieScopes.count(object) || !gLiveScopes.count(object)) continue;
      const auto* theirs = static_cast<const THTTPCookieScope*>(object);
      copied.push_back({k, theirs->Domain, theirs->Path, theirs->HostOnly, theirs->Secure});
    }
  }
  for (const TCopied& entry : copied) {
    auto* own = OwnedPart(new THTTPCookieScope());
    own->Domain = entry.Domain;
    own->HostOnly = entry.HostOnly;
    own->Path = entry.Path;
    own->Secure = entry.Secure;
    FCookieScopes.insert(own);
    FCookies->SetObjects(entry.Index, own);
  }
}

AnsiString THTTPSend::CookiesFor(const AnsiString& AHost, const AnsiString& APath, bool ATls) const {
  // RFC 6265 5.4: the cookies of longer paths first, else in their order.
  std::vector<std::pair<std::size_t, Integer>> sent;
  for (Integer i = 0; i < FCookies->Count(); ++i) {
    const THTTPCookieScope* scope = ScopeOf(i);
    if (scope && !scope->Matches(AHost, APath, ATls)) continue;
    // An entry with an object that is no scope of a client (one copied from
    // a client since freed): where it may go is not known, and it goes
    // over TLS only.
    if (!scope && FCookies->Objects(i) && !ATls) continue;
    sent.emplace_back(scope ? scope->Path.size() : 0, i);
  }
  std::stable_sort(sent.begin(), sent.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  // At most MaxCookiesSent cookies in MaxCookieLine bytes: the first that
  // does not fit ends the line.
  AnsiString cookies;
  Integer count = 0;
  for (const auto& entry : sent) {
    const AnsiString& cookie = FCookies->Strings(entry.second);
    const std::size_t grown = cookies.size() + (cookies.empty() ? 0 : 2) + cookie.size();
    if (count == MaxCookiesSent || grown > std::size_t(MaxCookieLine)) break;
    if (!cookies.empty()) cookies += "; ";
    cookies += cookie;
    ++count;
  }
  return cookies;
}

bool THTTPSend::ReadChunked(TAnswerReader& AReader, Integer& AHeaderLines) {
  for (;;) {
    AnsiString line;
    if (!AReader.NonEmptyLine(line)) return false;
    Int64 size = 0;
    if (!ParseHexSize(line, size)) return AReader.Fail("Bad chunk size: " + line.substr(0, 64));
    if (size == 0) break;
    if (size > DocumentCeiling() - FDocument->Size()) return AReader.Fail(SDocumentTooLarge());
    FSock->RecvStreamSize(FDocument, Timeout, size);
    if (FSock->LastError() != 0) return AReader.Fail(FSock->LastErrorDesc());
    if (!AReader.Line(line)) return false;
  }
  // Trailer lines until the empty one (an answer that ends without it is
  // taken as it is).
  for (;;) {
    AnsiString line;
    if (!AReader.Line(line)) return AReader.Error != SAnswerLineTooLong();
    if (line.empty()) break;
    if (!AReader.Count(AHeaderLines, MaxHeaderLines, STooManyHeaderLines())) return false;
    FHeaders->Add(line);
    FAnswerBodyLines.push_back(line);
  }
  return true;
}

bool THTTPSend::ReadAnswer(const AnsiString& AMethod) {
  FAnswerBodyLines.clear();
  TAnswerReader reader(FSock, Timeout, true);
  // Lines of interim answers, header lines and trailers together.
  Integer headerLines = 0;
  AnsiString status;
  // With Status100 the body waits for "100 Continue".
  bool bodyWaits = Status100 && FSendBody && FDocument->Size() > 0;
  for (;;) {
    if (!reader.NonEmptyLine(status)) return AnswerFailed(reader.Error);
    FGotStatus = true;
    if (!IsStatusLine(status)) return AnswerFailed("Not an HTTP answer: " + status.substr(0, 64));
    DecodeStatus(status);
    // Interim answers (1xx but "101 Switching Protocols", RFC 9110 15.2)
    // are passed over, as many as come: their lines, then the next answer.
    if (FResultCode / 100 != 1 || FResultCode == 101) break;
    if (!reader.Count(headerLines, MaxHeaderLines, STooManyHeaderLines())) return AnswerFailed(reader.Error);
    for (;;) {
      if (!reader.Count(headerLines, MaxHeaderLines, STooManyHeaderLines())) return AnswerFailed(reader.Error);
      AnsiString line;
      if (!reader.Line(line)) return AnswerFailed(reader.Error);
      if (line.empty()) break;
    }
    // "100 Continue": the body goes out.
    if (FResultCode == 100 && bodyWaits) {
      FDocument->SetPosition(0);
      FSock->SendStreamRaw(FDocument);
      bodyWaits = false;
    }
  }
  FHeaders->Clear();
  for (;;) {
    AnsiString line;
    if (!reader.Line(line)) return AnswerFailed(reader.Error);
    if (line.empty()) break;
    if (!reader.Count(headerLines, MaxHeaderLines, STooManyHeaderLines())) return AnswerFailed(reader.Error);
    FHeaders->Add(line);
    if (DescribesBody(HeaderName(line))) FAnswerBodyLines.push_back(line);
  }
  TakeCookies();
  const bool chunked = ContainsText(HeaderValue(FHeaders, "Transfer-Encoding"), "chunked");
  AnsiString length;
  if (!AnswerLength(FHeaders, length) && !chunked)
    return AnswerFailed("Conflicting Content-Length: " + HeaderValue(FHeaders, "Content-Length").substr(0, 64));
  const AnsiString connection = HeaderValue(FHeaders, "Connection");
  const AnsiString answerProtocol = SeparateLeft(status, " ");
  // A final answer that came before the body was sent leaves the server
  // waiting for it (or reading the next request as it): the connection
  // is not used again (RFC 9110 10.1.1).
  bool close = SameText(connection, "close") || !KeepAlive ||
               (SameText(answerProtocol, "HTTP/1.0") && !SameText(connection, "keep-alive")) || bodyWaits;
  const AnsiString type = HeaderValue(FHeaders, "Content-Type");
  if (!type.empty()) MimeType = type;
  FDocument->Clear();
  bool ok = true;
  const bool noBody = SameText(AMethod, "HEAD") || FResultCode == 204 || FResultCode == 304 ||
                      (FResultCode >= 100 && FResultCode < 200);
  if (!noBody) {
    if (chunked) {
      if (!ReadChunked(reader, headerLines)) return AnswerFailed(reader.Error);
    } else if (!length.empty()) {
      Int64 size = -1;
      if (!TryStrToInt64(Trim(length), size) || size < 0) return AnswerFailed("Bad Content-Length: " + length);
      if (size > DocumentCeiling()) return AnswerFailed(SDocumentTooLarge());
      FDownloadSize = size;
      FSock->RecvStreamSize(FDocument, Timeout, size);
      ok = FSock->LastError() == 0;
    } else {
      // Until the server closes, one byte past the ceiling at most.
      const Int64 ceiling = DocumentCeiling();
      FSock->RecvStreamSize(FDocument, Timeout, ceiling < INT64_MAX ? ceiling + 1 : ceiling);
      if (FDocument->Size() > ceiling) return AnswerFailed(SDocumentTooLarge());
      ok = FSock->LastError() == WSAECONNRESET;
      close = true;
    }
  }
  FDocument->SetPosition(0);
  // Bytes past the answer (a body with HEAD, more than Content-Length) are
  // no answer to anything: the connection is not used again.
  if (!ok || close || FAborted || !FSock->LineBuffer().empty()) {
    FSock->CloseSocket();
    FAliveHost.clear();
  }
  return ok;
}

bool THTTPSend::HTTPMethod(const AnsiString& AMethod, const AnsiString& AURL) {
  FAborted = false;
  FResultCode = 500;
  FResultString.clear();
  FDownloadSize = 0;
  FSendBody = CarriesBody(AMethod);
  FUploadSize = FSendBody ? FDocument->Size() : 0;
  // The request's own lines of Headers: those that frame a body are the
  // client's to write, and those that described the last answer's body go.
  std::vector<AnsiString> ownLines;
  {
    std::vector<AnsiString> answerLines = FAnswerBodyLines;
    for (Integer i = 0; i < FHeaders->Count(); ++i) {
      const AnsiString& line = FHeaders->Strings(i);
      if (line.empty()) continue;
      const AnsiString name = HeaderName(line);
      if (SameText(name, "Content-Length") || SameText(name, "Transfer-Encoding")) continue;
      const auto fromAnswer = std::find(answerLines.begin(), answerLines.end(), line);
      if (fromAnswer != answerLines.end()) {
        answerLines.erase(fromAnswer);
        continue;
      }
      ownLines.push_back(line);
    }
  }
  // Nothing goes out when a part of the request would break its lines.
  bool bad = AnyBreaksLine({AMethod, AURL, UserAgent, Protocol, ProxyHost, ProxyPort}) ||
             (FSendBody && BreaksLine(MimeType));
  for (const AnsiString& line : ownLines) bad = bad || BreaksLine(line);
  for (Integer i = 0; i < FCookies->Count(); ++i) bad = bad || BreaksLine(FCookies->Strings(i));
  if (bad) {
    FResultCode = 400;
    FResultString = SBadArgument;
    return false;
  }
  // The fragment is the client's own: it never goes to the server.
  const TURLParts url = ParseURL(SeparateLeft(AURL, "#"));
  const bool tls = url.Prot == "https";
  TargetHost = Unbracket(url.Host);
  TargetPort = url.Port;
  const AnsiString user = url.User.empty() ? UserName : url.User;
  const AnsiString pass = url.User.empty() ? Password : url.Pass;
  AnsiString target = RequestTarget(url.Path + (url.Para.empty() ? "" : "?" + url.Para));
  const bool viaProxy = !ProxyHost.empty() && !tls;
  if (viaProxy) target = url.Prot + "://" + url.Host + ":" + url.Port + target;
  AnsiString head = AMethod + " " + target + (Protocol == "0.9" ? "" : " HTTP/" + Protocol) + CRLF;
  // A field the script writes itself replaces the client's line of it.
  const auto scriptWrites = [&](std::string_view AName) {
    return std::any_of(ownLines.begin(), ownLines.end(),
                       [&](const AnsiString& ALine) { return SameText(HeaderName(ALine), AName); });
  };
  AnsiString host = url.Host;
  if (AddPortNumberToHost && url.Port != DefaultPortOf(url.Prot)) host += ":" + url.Port;
  if (!scriptWrites("Host")) head += "Host: " + host + CRLF;
  if (!UserAgent.empty() && !scriptWrites("User-Agent")) head += "User-Agent: " + UserAgent + CRLF;
  if (!scriptWrites("Connection")) {
    if (Protocol == "1.0" && KeepAlive) head += AnsiString("Connection: keep-alive") + CRLF;
    if (!KeepAlive) head += AnsiString("Connection: close") + CRLF;
  }
  if (!user.empty() && !scriptWrites("Authorization"))
    head += "Authorization: Basic " + EncodeBase64(user + ":" + pass) + CRLF;
  if (viaProxy && !ProxyUser.empty() && !scriptWrites("Proxy-Authorization"))
    head += "Proxy-Authorization: Basic " + EncodeBase64(ProxyUser + ":" + ProxyPass) + CRLF;
  if ((RangeStart > 0 || RangeEnd > 0) && !scriptWrites("Range")) {
    head += "Range: bytes=" + IntToStr(RangeStart) + "-";
    if (RangeEnd >= RangeStart && RangeEnd > 0) head += IntToStr(RangeEnd);
    head += CRLF;
  }
  if (FSendBody && (FDocument->Size() > 0 || SameText(AMethod, "POST") || SameText(AMethod, "PUT"))) {
    head += "Content-Length: " + IntToStr(FDocument->Size()) + CRLF;
    if (!MimeType.empty() && !scriptWrites("Content-Type")) head += "Content-Type: " + MimeType + CRLF;
    if (Status100 && FDocument->Size() > 0 && !scriptWrites("Expect"))
      head += AnsiString("Expect: 100-continue") + CRLF;
  }
  FRequestPath = url.Path;
  AdoptCopiedScopes();
  if (const AnsiString cookies = CookiesFor(LowerCase(TargetHost), url.Path, tls);
      !cookies.empty() && !scriptWrites("Cookie"))
    head += "Cookie: " + cookies + CRLF;
  for (const AnsiString& line : ownLines) head += line + CRLF;
  head += CRLF;

  const AnsiString connectHost = url.Host;
  // A kept connection with bytes waiting (sent past the last answer) is
  // not in step with the requests: a new one is opened.
  const bool reuse = !FAliveHost.empty() && FAliveHost == connectHost && FAlivePort == url.Port && FAliveTls == tls &&
                     FSock->Socket() != INVALID_SOCKET &&
                     (KeepAliveTimeout <= 0 || TickCount64() - FAliveSince < Int64(KeepAliveTimeout) * 1000) &&
                     FSock->WaitingDataEx() == 0;
  for (int attempt = reuse ? 0 : 1; attempt < 2; ++attempt) {
    if (attempt == 1 && !InternalDoConnect(tls, connectHost, url.Port)) {
      FResultString = FSock->LastErrorDesc();
      FSock->CloseSocket();
      return false;
    }
    // A kept connection the server has closed in the meantime gives no
    // answer: the request goes again on a new one.
    FGotStatus = false;
    if (SendRequest(head, tls, connectHost, url.Port) && ReadAnswer(AMethod)) {
      FAliveSince = TickCount64();
      return true;
    }
    if (FAborted || FGotStatus) break;
  }
  FSock->CloseSocket();
  FAliveHost.clear();
  return false;
}

// --- Routines -----------------------------------------------------------------------------------------

void DocumentToStrings(THTTPSend& AHttp, TStrings* AStrings) {
  if (!AStrings) return;
  TMemoryStream* document = AHttp.Document();
  AStrings->SetText(AnsiString(static_cast<const char*>(document->Memory()), static_cast<std::size_t>(document->Size())));
}

bool HttpGetText(const AnsiString& AURL, TStrings* AResponse) {
  TOwned<THTTPSend> http = MakeOwned<THTTPSend>();
  const bool result = http->HTTPMethod("GET", AURL);
  if (result) DocumentToStrings(*http, AResponse);
  return result;
}

bool HttpGetBinary(const AnsiString& AURL, TStream* AResponse) {
  TOwned<THTTPSend> http = MakeOwned<THTTPSend>();
  const bool result = http->HTTPMethod("GET", AURL);
  if (result && AResponse) {
    AResponse->Seek(0, soBeginning);
    AResponse->CopyFrom(http->Document(), 0);
  }
  return result;
}

bool HttpPostBinary(const AnsiString& AURL, TStream* AData) {
  TOwned<THTTPSend> http = MakeOwned<THTTPSend>();
  if (AData) http->Document()->CopyFrom(AData, 0);
  http->MimeType = "Application/octet-stream";
  const bool result = http->HTTPMethod("POST", AURL);
  if (result && AData) {
    AData->SetSize(0);
    AData->Seek(0, soBeginning);
    AData->CopyFrom(http->Document(), 0);
  }
  return result;
}

bool HttpPostURL(const AnsiString& AURL, const AnsiString& AURLData, TStream* AData) {
  TOwned<THTTPSend> http = MakeOwned<THTTPSend>();
  http->Document()->Write(AURLData.data(), static_cast<Int64>(AURLData.size()));
  http->MimeType = "application/x-www-form-urlencoded";
  const bool result = http->HTTPMethod("POST", AURL);
  if (result && AData) AData->CopyFrom(http->Document(), 0);
  return result;
}

namespace {
// A name inside a quoted header parameter: quotes escaped, line ends dropped.
AnsiString FormName(const AnsiString& AValue) {
  AnsiString r;
  for (char c : AValue) {
    if (c == '\r' || c == '\n') continue;
    if (c == '"')
      r += "%22";
    else
      r += c;
  }
  return r;
}
}  // namespace

bool HttpPostFile(const AnsiString& AURL, const AnsiString& AFieldName, const AnsiString& AFileName, TStream* AData,
                  TStrings* AResultData) {
  TOwned<THTTPSend> http = MakeOwned<THTTPSend>();
  std::random_device random;
  const AnsiString bound = "--------" + IntToHex(random(), 8) + IntToHex(random(), 8);
  AnsiString head = "--" + bound + CRLF + "Content-Disposition: form-data; name=\"" + FormName(AFieldName) +
                    "\"; filename=\"" + FormName(AFileName) + "\"" + CRLF +
                    "Content-Type: Application/octet-string" + CRLF + CRLF;
  http->Document()->Write(head.data(), static_cast<Int64>(head.size()));
  if (AData) http->Document()->CopyFrom(AData, 0);
  const AnsiString tail = AnsiString(CRLF) + "--" + bound + "--" + CRLF;
  http->Document()->Write(tail.data(), static_cast<Int64>(tail.size()));
  http->MimeType = "multipart/form-data; boundary=" + bound;
  const bool result = http->HTTPMethod("POST", AURL);
  if (result) DocumentToStrings(*http, AResultData);
  return result;
}
