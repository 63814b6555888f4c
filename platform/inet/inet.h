// Internet clients of the platform (libcurl underneath): whole-resource
// downloads over HTTP, HTTPS and FTP, and an FTP session for folder
// listings and file retrieval.
//
// HTTPS verifies the server's certificate against the system's trusted
// certificates (and those SSL_CERT_FILE and SSL_CERT_DIR name, as OpenSSL
// reads them) and its host name.  An HTTP answer with an error status (400
// and above) is a failed download.  Redirects are followed (at most 5, to
// HTTP and HTTPS only; from an https address to https only).  A download
// larger than MaxDownloadSize fails.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/net/synautil.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

inline constexpr Int64 MaxDownloadSize = Int64(512) << 20;


// Downloads the resource at AURL (http://, https:// or ftp://, used as
// written).  False on any failure, with the reason in AError.  With
// ATimeoutMs the whole transfer must end within that many milliseconds.
bool DownloadURL(const AnsiString& AURL, AnsiString& AData, AnsiString& AError, Int64 ATimeoutMs = 0);

// Streams the resource at AURL (as DownloadURL, without its size and speed
// limits): Receive gets the bytes as they arrive, and the transfer stops
// when it answers false; GoOn is asked at least once a second, also while
// nothing arrives, and stops the transfer when it answers false.  OnLength
// learns the announced length (-1 when none) before the first bytes.  True
// when the whole resource came.
struct TStreamCallbacks {
  std::function<bool(const char* AData, std::size_t ASize)> Receive;
  std::function<bool()> GoOn;
  std::function<void(Int64 ALength)> OnLength;
};
bool StreamURL(const AnsiString& AURL, const TStreamCallbacks& ACallbacks, AnsiString& AError);

struct TFTPListItem {
  AnsiString FileName;
  bool Directory = false;
  Int64 FileSize = 0;
};

// One FTP session: Login, then working-folder operations, then Logout (or
// Free).  Each operation answers whether it succeeded; LastError tells why
// not.  Without a user name the session logs in anonymously.
class TFTPClient : public TObject {
  VP_CLASS(TFTPClient, TObject)
 public:
  TFTPClient();
  ~TFTPClient() override;

  AnsiString Host;
  AnsiString Port = "21";
  AnsiString UserName;
  AnsiString Password;

  // From now on every operation must end within AMilliseconds in all (an
  // operation after that time fails at once, "Timeout was reached"); no
  // limit but the library's until this is called.
  void SetTimeLimit(Int64 AMilliseconds);

  bool Login();
  // An absolute folder ("/pub") or one relative to the login folder.
  bool ChangeWorkingDir(const AnsiString& ADirectory);
  // The full listing of the working folder (Unix, DOS and MLSD listing
  // formats; lines of other formats are left out).  A listing larger than
  // MaxListingSize fails.
  bool List(std::vector<TFTPListItem>& AItems);
  // The names of the working folder's entries (NLST), whatever the format
  // of its full listing; files and folders alike.  Those ChangeWorkingDir
  // read: no transfer of its own.
  bool ListNames(std::vector<AnsiString>& ANames);
  static constexpr Int64 MaxListingSize = Int64(16) << 20;
  // A file of the working folder into memory.
  bool RetrieveFile(const AnsiString& AFileName, AnsiString& AData);
  void Logout();
  const AnsiString& LastError() const { return FLastError; }

 private:
  AnsiString FolderURL() const;
  // AURL's transfer into AData; at most ALimit bytes (a listing's bound:
  // curl's size limit holds for files only).
  bool Perform(const AnsiString& AURL, bool ANoBody, AnsiString& AData, Int64 ALimit = MaxDownloadSize);

  void* FCurl = nullptr;
  // The steady clock's millisecond by which operations end (-1: none).
  Int64 FDeadline = -1;
  AnsiString FDirectory;
  AnsiString FLastError;
  // The working folder's names-only listing, and why it is missing when
  // it was too large to keep.
  AnsiString FNames;
  AnsiString FNamesError;
  // Set by Perform: its transfer passed its bound.
  bool FTooLarge = false;
  bool FLoggedIn = false;
};

namespace vp_detail {
// Reads one line of an FTP LIST answer; false for lines that name no entry.
bool ParseFTPListLine(const AnsiString& ALine, TFTPListItem& AItem);
}  // namespace vp_detail
