#include "platform/inet/inet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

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

struct TCurlFreer {
  void operator()(CURL* ACurl) const noexcept { curl_easy_cleanup(ACurl); }
};

// The settings every transfer shares: protocols, redirects, time limits.
void CommonOptions(CURL* ACurl) {
  curl_easy_setopt(ACurl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(ACurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(ACurl, CURLOPT_FOLLOWLOCATION, 1L);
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

bool IsDigits(std::string_view S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool DownloadURL(const AnsiString& AURL, AnsiString& AData, AnsiString& AError) {
  InitCurl();
  AData.clear();
  std::unique_ptr<CURL, TCurlFreer> curl(curl_easy_init());
  if (!curl) {
    AError = "cannot start a transfer";
    return false;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CommonOptions(curl.get());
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

bool TFTPClient::Perform(const AnsiString& AURL, bool ANoBody, AnsiString& AData) {
  AData.clear();
  CURL* curl = static_cast<CURL*>(FCurl);
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, AURL.c_str());
  curl_easy_setopt(curl, CURLOPT_NOBODY, ANoBody ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &AData);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code == CURLE_OK) return true;
  FLastError = ErrorText(code, errorBuffer);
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
  CommonOptions(curl);
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  if (!UserName.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, UserName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
  }
  FDirectory.clear();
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
  if (Perform(FolderURL(), false, data)) return true;
  FDirectory = previous;
  return false;
}

bool TFTPClient::List(std::vector<TFTPListItem>& AItems) {
  AItems.clear();
  if (!FLoggedIn) return false;
  AnsiString data;
  curl_easy_setopt(static_cast<CURL*>(FCurl), CURLOPT_DIRLISTONLY, 0L);
  if (!Perform(FolderURL(), false, data)) return false;
  std::istringstream lines(data);
  for (AnsiString line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    TFTPListItem item;
    if (vp_detail::ParseFTPListLine(line, item)) AItems.push_back(item);
  }
  return true;
}

bool TFTPClient::RetrieveFile(const AnsiString& AFileName, AnsiString& AData) {
  if (!FLoggedIn) return false;
  return Perform(FolderURL() + PercentEncode(AFileName), false, AData);
}

void TFTPClient::Logout() {
  if (FCurl) curl_easy_cleanup(static_cast<CURL*>(FCurl));
  FCurl = nullptr;
  FLoggedIn = false;
}

bool vp_detail::ParseFTPListLine(const AnsiString& ALine, TFTPListItem& AItem) {
  // Splits off the first ACount blank-separated fields; the rest (after one
  // run of blanks) is the name, blanks included.
  auto split = [&](std::size_t ACount, std::vector<std::string_view>& AFields, std::string_view& ARest) {
    std::string_view s = ALine;
    for (std::size_t i = 0; i < ACount; ++i) {
      const std::size_t start = s.find_first_not_of(" \t");
      if (start == std::string_view::npos) return false;
      s.remove_prefix(start);
      const std::size_t end = std::min(s.find_first_of(" \t"), s.size());
      AFields.push_back(s.substr(0, end));
      s.remove_prefix(end);
    }
    const std::size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    ARest = s.substr(start);
    return true;
  };
  std::vector<std::string_view> fields;
  std::string_view name;
  // Unix: "drwxr-xr-x 2 owner group 4096 Jan  1 12:00 name".
  if (!ALine.empty() && std::strchr("-dlcbps", ALine[0]) && split(8, fields, name) && fields[0].size() >= 10 &&
      IsDigits(fields[4])) {
    if (ALine[0] == 'l') name = name.substr(0, name.find(" -> "));
    AItem.FileName = AnsiString(name);
    AItem.Directory = ALine[0] == 'd';
    AItem.FileSize = StrToInt64Def(fields[4], 0);
    return true;
  }
  fields.clear();
  // DOS: "01-31-24  09:15PM  <DIR>  name" or "01-31-24  09:15PM  1234 name".
  if (split(3, fields, name) && fields[0].size() >= 8 && std::isdigit(static_cast<unsigned char>(fields[0][0])) &&
      (fields[2] == "<DIR>" || IsDigits(fields[2]))) {
    AItem.FileName = AnsiString(name);
    AItem.Directory = fields[2] == "<DIR>";
    AItem.FileSize = AItem.Directory ? 0 : StrToInt64Def(fields[2], 0);
    return true;
  }
  return false;
}
