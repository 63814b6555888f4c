// The IMAP4rev1 client of the platform: LOGIN (AUTHENTICATE PLAIN where
// LOGIN is disabled), STARTTLS when AutoTLS and offered, TLS from the first
// byte with FullSSL, folders, messages by sequence number or by UID (UID
// True), literals both ways.
//
// A literal the server announces ("{n}") is read exactly, in bounded chunks
// as it arrives; one above MaxBlockSize fails the command.  Names and texts
// sent as IMAP strings are quoted (backslashes and quotes escaped).  A
// command, name, user name or password with CR, LF or NUL is not sent: the
// call fails with the result "BAD" and ResultString "BAD bad argument".
// Answers are read within the limits of platform/net/answers.h: lines of at
// most 64 KiB, at most 100 empty lines in a row, at most MaxAnswerSize
// (256 MiB) of lines and literals kept; past them the call fails with the reason in ResultString
// and the connection closes.
#pragma once

#include <utility>
#include <vector>

#include "platform/net/answers.h"
#include "platform/net/blcksock.h"

class TIMAPSend : public TSynaClient {
  VP_CLASS(TIMAPSend, TSynaClient)
 public:
  TIMAPSend();
  ~TIMAPSend() override;
  static void Publish(TPublisher& P);

  // Sends a tagged command; the status word of its answer ("OK", "NO",
  // "BAD", "" when none came).  FullResult holds the untagged lines.
  virtual AnsiString IMAPcommand(const AnsiString& AValue);
  // The same with AData sent as a literal after the command.
  virtual AnsiString IMAPuploadCommand(const AnsiString& AValue, TStrings* AData);
  virtual bool Capability();
  virtual bool Login();
  virtual bool Logout();
  virtual bool NoOp();
  virtual bool List(const AnsiString& AFromFolder, TStrings* AFolderList);
  virtual bool ListSearch(const AnsiString& AFromFolder, const AnsiString& ASearch, TStrings* AFolderList);
  virtual bool ListSubscribed(const AnsiString& AFromFolder, TStrings* AFolderList);
  virtual bool ListSearchSubscribed(const AnsiString& AFromFolder, const AnsiString& ASearch, TStrings* AFolderList);
  virtual bool CreateFolder(const AnsiString& AFolderName);
  virtual bool DeleteFolder(const AnsiString& AFolderName);
  virtual bool RenameFolder(const AnsiString& AFolderName, const AnsiString& ANewFolderName);
  virtual bool SubscribeFolder(const AnsiString& AFolderName);
  virtual bool UnsubscribeFolder(const AnsiString& AFolderName);
  virtual bool SelectFolder(const AnsiString& AFolderName);
  virtual bool SelectROFolder(const AnsiString& AFolderName);
  virtual bool CloseFolder();
  // The number a STATUS item (MESSAGES, UNSEEN...) has, -1 on failure.
  virtual Integer StatusFolder(const AnsiString& AFolderName, const AnsiString& AValue);
  virtual bool ExpungeFolder();
  virtual bool CheckFolder();
  virtual bool AppendMess(const AnsiString& AToFolder, TStrings* AMess);
  virtual bool DeleteMess(Integer AMessID);
  virtual bool FetchMess(Integer AMessID, TStrings* AMess);
  virtual bool FetchHeader(Integer AMessID, TStrings* AHeaders);
  virtual Integer MessageSize(Integer AMessID);
  virtual bool CopyMess(Integer AMessID, const AnsiString& AToFolder);
  virtual bool SearchMess(const AnsiString& ACriteria, TStrings* AFoundMess);
  virtual bool SetFlagsMess(Integer AMessID, const AnsiString& AFlags);
  virtual bool GetFlagsMess(Integer AMessID, AnsiString& AFlags);
  virtual bool AddFlagsMess(Integer AMessID, const AnsiString& AFlags);
  virtual bool DelFlagsMess(Integer AMessID, const AnsiString& AFlags);
  virtual bool StartTLS();
  virtual bool GetUID(Integer AMessID, Integer& AUID);
  // The capability starting with AValue ("" when none).
  virtual AnsiString FindCap(const AnsiString& AValue);

  const AnsiString& ResultString() const { return FResultString; }
  TStringList* FullResult() const { return FFullResult; }
  TStringList* IMAPcap() const { return FIMAPcap; }
  bool AuthDone() const { return FAuthDone; }
  const AnsiString& SelectedFolder() const { return FSelectedFolder; }
  Integer SelectedCount() const { return FSelectedCount; }
  Integer SelectedRecent() const { return FSelectedRecent; }
  Integer SelectedUIDvalidity() const { return FSelectedUIDvalidity; }
  TTCPBlockSocket* Sock() const { return FSock; }

  bool UID = false;
  bool AutoTLS = false;
  bool FullSSL = false;
  // The most one answer may keep in memory (a C++ field).
  Int64 MaxAnswerSize = MaxHeldAnswer;

 private:
  // Reads the answer up to the tagged line; the status word.
  AnsiString ReadResult(const AnsiString& ATag);
  // A command refused for an argument that would break its line: "BAD".
  AnsiString Refuse();
  AnsiString NextTag();
  // An IMAP string for a name or text.
  AnsiString Quote(const AnsiString& AValue) const;
  AnsiString MessCommand(const AnsiString& AVerb, Integer AMessID, const AnsiString& ARest);
  bool ListCommand(const AnsiString& AVerb, const AnsiString& AFromFolder, const AnsiString& ASearch,
                   TStrings* AFolderList);
  bool SelectCommand(const AnsiString& AVerb, const AnsiString& AFolderName);
  bool Ok(const AnsiString& AStatus) const { return AStatus == "OK"; }

  TTCPBlockSocket* FSock;
  TStringList* FFullResult;
  TStringList* FIMAPcap;
  // The literals of the last answer, in order.
  std::vector<AnsiString> FLiterals;
  // For each literal, the index in FullResult of the line that announced
  // it and the index just past the literal's own lines.
  std::vector<std::pair<Integer, Integer>> FLiteralPlaces;
  AnsiString FResultString;
  Integer FTagCount = 0;
  bool FAuthDone = false;
  AnsiString FSelectedFolder;
  Integer FSelectedCount = 0;
  Integer FSelectedRecent = 0;
  Integer FSelectedUIDvalidity = 0;
};
