#include "platform/inet/inet.h"

#include "platform/inet/curllib.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/net/ftplist.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TFTPClient)

namespace {

void InitCurl() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialised;
}

AnsiString PercentEncode(std::string_view S) {
  static const char digits[] = "0123456789ABCDEF";
  AnsiString r;
  for (char c : S) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      r += c;
    } else {
      r += '%';
      r += digits[u >> 4];
      r += digits[u & 15];
    }
  }
  return r;
}

// Collects a transfer's bytes, refusing more than MaxDownloadSize.
size_t CollectBytes(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* out = static_cast<AnsiString*>(AUser);
  const size_t n = ASize * ACount;
  if (static_cast<Int64>(out->size() + n) > MaxDownloadSize) return 0;
  out->append(AData, n);
  return n;
}

// Collects a listing's bytes, refusing more than its bound.
struct TBoundedBytes {
  AnsiString* Out;
  Int64 Limit;
  bool Over = false;
};

size_t CollectBounded(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* out = static_cast<TBoundedBytes*>(AUser);
  const size_t n = ASize * ACount;
  if (static_cast<Int64>(out->Out->size() + n) > out->Limit) {
    out->Over = true;
    return 0;
  }
  out->Out->append(AData, n);
  return n;
}

Int64 SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct TCurlFreer {
  void operator()(CURL* ACurl) const noexcept { curl_easy_cleanup(ACurl); }
};

// The settings every transfer shares: protocols, redirects, trust, time
// limits.  A transfer asked for over https follows redirects to https
// only: what comes back is never less verified than what was asked for.
void CommonOptions(CURL* ACurl, std::string_view AURL) {
  curl_easy_setopt(ACurl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  const bool secure = AnsiSameText(AURL.substr(0, 8), "https://");
  curl_easy_setopt(ACurl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(ACurl, CURLOPT_FOLLOWLOCATION, 1L);
  // The certificates OpenSSL's own variables name are trusted here too, as
  // by the machine's other TLS clients.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) curl_easy_setopt(ACurl, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(ACurl, CURLOPT_CAPATH, dir);
  curl_easy_setopt(ACurl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(ACurl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(ACurl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(ACurl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A transfer that stalls below 1 byte/s for a minute is given up.
  curl_easy_setopt(ACurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(ACurl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(ACurl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxDownloadSize));
  curl_easy_setopt(ACurl, CURLOPT_WRITEFUNCTION, &CollectBytes);
}

AnsiString ErrorText(CURLcode ACode, const char* AErrorBuffer) {
  return AErrorBuffer[0] ? AnsiString(AErrorBuffer) : AnsiString(curl_easy_strerror(ACode));
}

}  // namespace

bool DownloadURL(const AnsiString& AURL, AnsiString& AData, AnsiString& AError, Int64 ATimeoutMs) {
  InitCurl();
  AData.clear();
  std::unique_ptr<CURL, TCurlFreer> curl(curl_easy_init());
  if (!curl) {
    AError = "cannot start a transfer";
    return false;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CommonOptions(curl.get(), AURL);
  if (ATimeoutMs > 0) curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(ATimeoutMs));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &AData);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl.get(), CURLOPT_URL, AURL.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, 1L);
  const CURLcode code = curl_easy_perform(curl.get());
  if (code == CURLE_OK) return true;
  AError = ErrorText(code, errorBuffer);
  AData.clear();
  return false;
}

namespace {

struct TStreamState {
  const TStreamCallbacks* Callbacks;
  CURL* Curl;
  bool LengthTold = false;
  bool Stopped = false;
};

size_t StreamBytes(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* state = static_cast<TStreamState*>(AUser);
  const size_t n = ASize * ACount;
  if (!state->LengthTold) {
    state->LengthTold = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(state->Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    if (state->Callbacks->OnLength) state->Callbacks->OnLength(length);
  }
  if (!state->Callbacks->Receive(AData, n)) {
    state->Stopped = true;
    return 0;
  }
  return n;
}

int StreamProgress(void* AUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<TStreamState*>(AUser);
  if (state->Callbacks->GoOn && !state->Callbacks->GoOn()) {
    state->Stopped = true;
    return 1;
  }
  return 0;
}

}  // namespace

bool StreamURL(const AnsiString& AURL, const TStreamCallbacks& ACallbacks, AnsiString& AError) {
  InitCurl();
  std::unique_ptr<CURL, TCurlFreer> curl(curl_easy_init());
  if (!curl) {
    AError = "cannot start a transfer";
    return false;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  TStreamState state{&ACallbacks, curl.get()};
  CommonOptions(curl.get(), AURL);
  // A stream may be endless: it is never held whole, so no size limit; and
  // it may rest while its reader does (a paused player), so no speed limit
  // either: AGoOn ends it.
  curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &StreamBytes);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &StreamProgress);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl.get(), CURLOPT_URL, AURL.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, 1L);
  const CURLcode code = curl_easy_perform(curl.get());
  if (code == CURLE_OK) return true;
  AError = state.Stopped ? AnsiString("stopped") : ErrorText(code, errorBuffer);
  return false;
}

// --- FTP ---------------------------------------------------------------------

TFTPClient::TFTPClient() { InitCurl(); }

TFTPClient::~TFTPClient() { Logout(); }

AnsiString TFTPClient::FolderURL() const {
  AnsiString url = "ftp://" + Host + ":" + Port + "/";
  if (FDirectory.empty()) return url;
  // "%2F" makes the first CWD absolute.
  if (FDirectory[0] == '/') url += "%2F";
  std::string_view dir = FDirectory;
  while (!dir.empty() && dir.front() == '/') dir.remove_prefix(1);
  url += AnsiString(dir);
  if (url.back() != '/') url += '/';
  return url;
}

void TFTPClient::SetTimeLimit(Int64 AMilliseconds) { FDeadline = SteadyMilliseconds() + std::max<Int64>(AMilliseconds, 0); }

bool TFTPClient::Perform(const AnsiString& AURL, bool ANoBody, AnsiString& AData, Int64 ALimit) {
  AData.clear();
  CURL* curl = static_cast<CURL*>(FCurl);
  if (FDeadline >= 0) {
    const Int64 left = FDeadline - SteadyMilliseconds();
    if (left <= 0) {
      FLastError = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
      return false;
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, AURL.c_str());
  curl_easy_setopt(curl, CURLOPT_NOBODY, ANoBody ? 1L : 0L);
  TBoundedBytes bounded{&AData, ALimit};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBounded);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bounded);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  FTooLarge = bounded.Over;
  if (code == CURLE_OK) return true;
  FLastError = bounded.Over ? "more than " + IntToStr(ALimit) + " bytes" : ErrorText(code, errorBuffer);
  AData.clear();
  return false;
}

bool TFTPClient::Login() {
  Logout();
  CURL* curl = curl_easy_init();
  if (!curl) {
    FLastError = "cannot start a transfer";
    return false;
  }
  FCurl = curl;
  CommonOptions(curl, "ftp://");
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  if (!UserName.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, UserName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
  }
  FDirectory.clear();
  FNames.clear();
  FNamesError.clear();
  AnsiString data;
  FLoggedIn = Perform(FolderURL(), true, data);
  if (!FLoggedIn) Logout();
  return FLoggedIn;
}

bool TFTPClient::ChangeWorkingDir(const AnsiString& ADirectory) {
  if (!FLoggedIn) return false;
  const AnsiString previous = FDirectory;
  FDirectory = ADirectory;
  AnsiString data;
  // The folder is entered by listing it; a folder that cannot be entered
  // fails the listing.
  curl_easy_setopt(static_cast<CURL*>(FCurl), CURLOPT_DIRLISTONLY, 1L);
  FNamesError.clear();
  if (Perform(FolderURL(), false, data, MaxListingSize)) {
    FNames = std::move(data);
    return true;
  }
  if (FTooLarge) {
    // Entered, with more names than are kept.
    FNames.clear();
    FNamesError = FLastError;
    return true;
  }
  FDirectory = previous;
  return false;
}

bool TFTPClient::List(std::vector<TFTPListItem>& AItems) {
  AItems.clear();
  if (!FLoggedIn) return false;
  AnsiString data;
  curl_easy_setopt(static_cast<CURL*>(FCurl), CURLOPT_DIRLISTONLY, 0L);
  if (!Perform(FolderURL(), false, data, MaxListingSize)) return false;
  std::istringstream lines(data);
  for (AnsiString line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    TFTPListItem item;
    if (vp_detail::ParseFTPListLine(line, item)) AItems.push_back(item);
  }
  return true;
}

bool TFTPClient::ListNames(std::vector<AnsiString>& ANames) {
  ANames.clear();
  if (!FLoggedIn) return false;
  if (!FNamesError.empty()) {
    FLastError = FNamesError;
    return false;
  }
  std::istringstream lines(FNames);
  for (AnsiString line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Some servers name the entries with their folder.
    if (const std::size_t slash = line.rfind('/'); slash != AnsiString::npos) line.erase(0, slash + 1);
    if (!line.empty()) ANames.push_back(line);
  }
  return true;
}

bool TFTPClient::RetrieveFile(const AnsiString& AFileName, AnsiString& AData) {
  if (!FLoggedIn) return false;
  // A names-only listing before must not turn the transfer into one.
  curl_easy_setopt(static_cast<CURL*>(FCurl), CURLOPT_DIRLISTONLY, 0L);
  return Perform(FolderURL() + PercentEncode(AFileName), false, AData);
}

void TFTPClient::Logout() {
  if (FCurl) curl_easy_cleanup(static_cast<CURL*>(FCurl));
  FCurl = nullptr;
  FLoggedIn = false;
}

bool vp_detail::ParseFTPListLine(const AnsiString& ALine, TFTPListItem& AItem) {
  TOwned<TFTPListRec> rec = MakeOwned<TFTPListRec>();
  if (!ParseFTPListLine(ALine, *rec)) return false;
  AItem.FileName = rec->FileName;
  AItem.Directory = rec->Directory;
  AItem.FileSize = rec->FileSize;
  return true;
}
