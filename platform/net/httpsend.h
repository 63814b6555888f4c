// The HTTP client of the platform: HTTP/1.0 and 1.1 over a blocking TCP
// socket, TLS for https, keep-alive (one connection for the requests to one
// server), chunked answers, proxies, cookies and Basic authorisation.
//
// Headers holds the request's own header lines before a call and the
// answer's after it; Document the request body before and the answer body
// after.  HTTPMethod is True when an answer came (whatever its status:
// ResultCode tells); redirects are not followed.  Announced lengths
// (Content-Length, chunk sizes) are checked and never allocated up front;
// Document holds at most MaxDocumentSize bytes.
//
// A client used again without Clear sends what Headers holds, except the
// lines that frame a body (Content-Length, Transfer-Encoding: the client
// writes its own) and those that described the last answer's body
// (Content-Encoding, Trailer, its trailers).  Document goes out only with
// methods that carry a body (not GET, HEAD, DELETE, TRACE, CONNECT).  A
// method, URL, header or cookie with CR, LF or NUL fails the call before
// anything is sent: ResultCode 400, ResultString "bad argument".
//
// Cookies holds "name=value" entries.  One a server set goes back only as
// RFC 6265 has it: to the host it came from (or the domain its Domain
// names; never a public suffix, by libpsl's list), under its Path, and
// over https alone when Secure (the entry's object tells the client where;
// an entry copied from another client's Cookies keeps its scope; a
// script's own entry goes everywhere, one holding another object over
// https alone).  What a client keeps is bounded as curl bounds it: the
// first MaxCookiesPerAnswer cookies of an answer are taken, one whose name
// and value are longer than MaxCookieBytes is refused, a host or domain
// keeps MaxCookiesPerDomain and the client MaxCookies of those servers set
// (the least recently set goes first); a request carries at most
// MaxCookiesSent cookies in a Cookie line of at most MaxCookieLine bytes.
// Each cookie taken costs the same however many are kept.
#pragma once

#include <unordered_set>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/net/blcksock.h"

class TAnswerReader;
class THTTPCookieScope;

VP_ENUM_OF(TTransferEncoding, Byte, TE_UNKNOWN, TE_IDENTITY, TE_CHUNKED)

class THTTPSend : public TSynaClient {
  VP_CLASS(THTTPSend, TSynaClient)
 public:
  THTTPSend();
  ~THTTPSend() override;
  static void Publish(TPublisher& P);

  // Empties Document and Headers, MimeType back to "text/html", no range.
  void Clear();
  // Reads ResultCode and ResultString from a status line.
  void DecodeStatus(const AnsiString& AValue);
  bool HTTPMethod(const AnsiString& AMethod, const AnsiString& AURL);
  // Stops the transfer under way (from a status hook).
  void Abort();
  // Reads an answer to AMethod on Sock into ResultCode, Headers and
  // Document (HTTPMethod's second half).
  bool ReadAnswer(const AnsiString& AMethod);

  TStringList* Headers() const { return FHeaders; }
  TStringList* Cookies() const { return FCookies; }
  TMemoryStream* Document() const { return FDocument; }
  TTCPBlockSocket* Sock() const { return FSock; }
  Integer ResultCode() const { return FResultCode; }
  const AnsiString& ResultString() const { return FResultString; }
  Int64 DownloadSize() const { return FDownloadSize; }
  Int64 UploadSize() const { return FUploadSize; }

  Int64 RangeStart = 0;
  Int64 RangeEnd = 0;
  AnsiString MimeType = "text/html";
  AnsiString Protocol = "1.0";
  bool KeepAlive = true;
  Integer KeepAliveTimeout = 300;
  bool Status100 = false;
  AnsiString ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  AnsiString UserAgent = "Mozilla/4.0 (compatible; Synapse)";
  bool AddPortNumberToHost = true;
  // The most an answer's body may hold in Document (1 GiB); a larger one
  // fails the call.
  Int64 MaxDocumentSize = Int64(1) << 30;

  // The bounds of the cookies a client keeps and sends (see above).
  static constexpr Integer MaxCookiesPerAnswer = 50;
  static constexpr Integer MaxCookieBytes = 4096;
  static constexpr Integer MaxCookiesPerDomain = 150;
  static constexpr Integer MaxCookies = 3000;
  static constexpr Integer MaxCookiesSent = 150;
  static constexpr Integer MaxCookieLine = 8190;

 private:
  bool InternalDoConnect(bool ATls, const AnsiString& AHost, const AnsiString& APort);
  bool SendRequest(const AnsiString& AHead, bool ATls, const AnsiString& AHost, const AnsiString& APort);
  bool ReadChunked(TAnswerReader& AReader, Integer& AHeaderLines);
  // The cookies of the answer's Set-Cookie lines, for the request's host
  // (TargetHost) and path.
  void TakeCookies();
  // The Cookie line's value for a request to AHost and APath.
  AnsiString CookiesFor(const AnsiString& AHost, const AnsiString& APath, bool ATls) const;
  // Entries copied from another client's Cookies get copies of their
  // scopes, so they go where they went from there.
  void AdoptCopiedScopes();
  // Where the entry AIndex of Cookies goes; nil for a script's own entry.
  const THTTPCookieScope* ScopeOf(Integer AIndex) const;
  // AObject when it is one of the client's scopes and still there, or nil.
  THTTPCookieScope* OwnScope(const TObject* AObject) const;
  Int64 DocumentCeiling() const { return MaxDocumentSize > 0 ? MaxDocumentSize : 0; }
  AnsiString SDocumentTooLarge() const;
  // Ends an answer that cannot be read: ResultString tells why, the
  // connection closes.  False.
  bool AnswerFailed(const AnsiString& AText);

  TStringList* FHeaders;
  TStringList* FCookies;
  TMemoryStream* FDocument;
  TTCPBlockSocket* FSock;
  Integer FResultCode = 0;
  AnsiString FResultString;
  Int64 FDownloadSize = 0;
  Int64 FUploadSize = 0;
  bool FAborted = false;
  bool FGotStatus = false;
  // Whether the request under way sends Document.
  bool FSendBody = false;
  // The lines of Headers that described the last answer's body.
  std::vector<AnsiString> FAnswerBodyLines;
  // The path of the request under way (what a cookie's default path is
  // made from).
  AnsiString FRequestPath = "/";
  // The scopes of the cookies servers set (the objects of their entries).
  std::unordered_set<const TObject*> FCookieScopes;
  // The cookies servers set, counted (each scope keeps its number).
  Int64 FCookiesSet = 0;
  // The server of the open connection ("" when none is kept).
  AnsiString FAliveHost, FAlivePort;
  bool FAliveTls = false;
  Int64 FAliveSince = 0;
};

// The answer's body as text lines, byte for byte (no character-set
// detection or conversion).
void DocumentToStrings(THTTPSend& AHttp, TStrings* AStrings);

// Whole-request routines: True when an answer came.
bool HttpGetText(const AnsiString& AURL, TStrings* AResponse);
bool HttpGetBinary(const AnsiString& AURL, TStream* AResponse);
// Posts the whole of AData as "Application/octet-stream"; AData receives the
// answer.
bool HttpPostBinary(const AnsiString& AURL, TStream* AData);
// Posts AURLData as "application/x-www-form-urlencoded"; the answer is
// written into AData.
bool HttpPostURL(const AnsiString& AURL, const AnsiString& AURLData, TStream* AData);
// Posts AData as the file AFileName of the form field AFieldName in a
// "multipart/form-data" body; the answer goes to AResultData.  Quotes in the
// two names are escaped ("%22") and CR and LF dropped.
bool HttpPostFile(const AnsiString& AURL, const AnsiString& AFieldName, const AnsiString& AFileName, TStream* AData,
                  TStrings* AResultData);
