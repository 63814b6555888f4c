// The FTP client of the platform: passive (EPSV, PASV) and active (PORT,
// EPRT) data connections, binary and ASCII types, resumed transfers, TLS
// (AUTH TLS, or FullSSL from the first byte) with protected data
// connections, listings into FtpList.
//
// A passive data connection goes to the address of the control connection's
// peer whatever address the server's PASV answer names.  The default login
// is "anonymous" with the password "anonymous@".
//
// An argument with CR, LF or NUL fails its call before anything is sent:
// ResultCode 501, ResultString "501 bad argument".  A reply is read within
// the limits of platform/net/answers.h (at most 10 000 lines); one that
// breaks them fails (ResultCode 0, ResultString tells) and closes the
// connection.  So does data past its ceiling: a listing above
// MaxListingSize ("Listing larger than 8388608 bytes"), a download into
// DataStream above MaxDataSize ("Data larger than N bytes"); downloads
// into a file (DirectFile) are streamed without one.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/classes/streams.h"
#include "platform/net/blcksock.h"
#include "platform/net/ftplist.h"

class TFTPSend;
// The sender is typed in C++, so that no other event type shares the
// signature; scripts see TObject.
using TFTPStatus = TMethodPtr<void(TFTPSend* Sender, bool Response, const AnsiString& Value)>;
VP_METHOD_TYPE(TFTPStatus, {"Sender", "TObject", {pfAddress}}, {"Response", "Boolean", {}},
               {"Value", "String", {pfConst}})

class TFTPSend : public TSynaClient {
  VP_CLASS(TFTPSend, TSynaClient)
 public:
  TFTPSend();
  ~TFTPSend() override;
  static void Publish(TPublisher& P);

  // Reads an answer (all lines of a multi-line one); its code (0: none).
  virtual Integer ReadResult();
  // The data address of a PASV answer "(h1,h2,h3,h4,p1,p2)" and of an EPSV
  // answer "(|||port|)".
  virtual void ParseRemote(const AnsiString& AValue);
  virtual void ParseRemoteEPSV(const AnsiString& AValue);
  // Sends a command and reads its answer; the answer's code.
  virtual Integer FTPCommand(const AnsiString& AValue);
  virtual bool Login();
  virtual bool Logout();
  virtual void Abort();
  virtual void TelnetAbort();
  virtual bool List(const AnsiString& ADirectory, bool ANameList);
  virtual bool RetrieveFile(const AnsiString& AFileName, bool ARestore);
  virtual bool StoreFile(const AnsiString& AFileName, bool ARestore);
  virtual bool StoreUniqueFile();
  virtual bool AppendFile(const AnsiString& AFileName);
  virtual bool RenameFile(const AnsiString& AOldName, const AnsiString& ANewName);
  virtual bool DeleteFile(const AnsiString& AFileName);
  // The size of a file, -1 when the server does not tell.
  virtual Int64 FileSize(const AnsiString& AFileName);
  virtual bool NoOp();
  virtual bool ChangeWorkingDir(const AnsiString& ADirectory);
  virtual bool ChangeToParentDir();
  virtual bool ChangeToRootDir();
  virtual bool DeleteDir(const AnsiString& ADirectory);
  virtual bool CreateDir(const AnsiString& ADirectory);
  virtual AnsiString GetCurrentDir();
  // The data of a transfer whose command was sent already.
  virtual bool DataRead(TStream* ADestStream);
  // DataRead of at most AMax bytes (-1: no ceiling): past it the transfer
  // fails with AText in ResultString, and both connections close.
  bool DataReadMax(TStream* ADestStream, Int64 AMax, const AnsiString& AText);
  virtual bool DataWrite(TStream* ASourceStream);

  Integer ResultCode() const { return FResultCode; }
  const AnsiString& ResultString() const { return FResultString; }
  TStringList* FullResult() const { return FFullResult; }
  TTCPBlockSocket* Sock() const { return FSock; }
  TTCPBlockSocket* DSock() const { return FDSock; }
  TMemoryStream* DataStream() const { return FDataStream; }
  const AnsiString& DataIP() const { return FDataIP; }
  const AnsiString& DataPort() const { return FDataPort; }
  bool CanResume() const { return FCanResume; }
  TFTPList* FtpList() const { return FFtpList; }
  bool IsTLS() const { return FIsTLS; }
  bool IsDataTLS() const { return FIsDataTLS; }

  AnsiString Account;
  AnsiString FWHost, FWPort = "21", FWUsername, FWPassword;
  Integer FWMode = 0;
  bool DirectFile = false;
  AnsiString DirectFileName;
  bool PassiveMode = true;
  bool ForceDefaultPort = false;
  bool ForceOldPort = false;
  TFTPStatus OnStatus;
  bool BinaryMode = true;
  bool AutoTLS = false;
  bool FullSSL = false;
  bool TLSonData = true;
  bool UseMLSDList = false;
  // The most a download into DataStream may hold (as HTTP's
  // MaxDocumentSize).
  Int64 MaxDataSize = MaxBlockSize;

 private:
  bool Connect();
  bool DataSocket();
  bool AcceptDataSocket();
  void SetDataTls();
  // A data connection for ACommand, then its data into AStream (AIncoming)
  // or out of it.
  bool Transfer(const AnsiString& ACommand, TStream* AStream, bool AIncoming, Int64 AMax = -1,
                const AnsiString& ATooLarge = {});
  // What an upload sends: DirectFileName opened into AFile, else
  // DataStream; from its start.
  TStream* UploadSource(TOwned<TStream>& AFile);
  void DoStatus(bool AResponse, const AnsiString& AValue);
  void SendCommand(const AnsiString& AValue);
  // A call with an argument that would break the command line: ResultCode
  // 501 "bad argument", and true.
  bool Refused(std::initializer_list<std::string_view> AArguments);

  TTCPBlockSocket* FSock;
  TTCPBlockSocket* FDSock;
  TMemoryStream* FDataStream;
  TStringList* FFullResult;
  TFTPList* FFtpList;
  Integer FResultCode = 0;
  AnsiString FResultString;
  AnsiString FDataIP, FDataPort;
  bool FCanResume = false;
  bool FIsTLS = false;
  bool FIsDataTLS = false;
};

// Downloads AFileName into the local file ALocalFile (upload for the other)
// from the server at AIP:APort, as AUser (the default login when empty).
bool FtpGetFile(const AnsiString& AIP, const AnsiString& APort, const AnsiString& AFileName,
                const AnsiString& ALocalFile, const AnsiString& AUser, const AnsiString& APass);
bool FtpPutFile(const AnsiString& AIP, const AnsiString& APort, const AnsiString& AFileName,
                const AnsiString& ALocalFile, const AnsiString& AUser, const AnsiString& APass);
