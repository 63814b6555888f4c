#include "platform/net/ftpsend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/net/answers.h"
#include "platform/net/ownedpart.h"
#include "platform/net/synautil.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TFTPSend)

namespace {
bool Is2xx(Integer ACode) { return ACode >= 200 && ACode < 300; }
bool Is1xx(Integer ACode) { return ACode >= 100 && ACode < 200; }

bool FileExists(const AnsiString& AName, Int64& ASize) {
  struct stat st {};
  if (stat(AName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ASize = st.st_size;
  return true;
}
}  // namespace

TFTPSend::TFTPSend()
    : FSock(OwnedPart(new TTCPBlockSocket())),
      FDSock(OwnedPart(new TTCPBlockSocket())),
      FDataStream(OwnedPart(new TMemoryStream())),
      FFullResult(OwnedPart(new TStringList())),
      FFtpList(OwnedPart(new TFTPList())) {
  TargetPort = "21";
  UserName = "anonymous";
  Password = "anonymous@";
  FSock->Owner = this;
  FDSock->Owner = this;
}

TFTPSend::~TFTPSend() {
  FreeObject(FFtpList);
  FreeObject(FFullResult);
  FreeObject(FDataStream);
  FreeObject(FDSock);
  FreeObject(FSock);
}

void TFTPSend::Publish(TPublisher& P) {
  P.Property("ResultCode", &TFTPSend::ResultCode, nullptr);
  P.Property("ResultString", &TFTPSend::ResultString, nullptr);
  P.Property("FullResult", &TFTPSend::FullResult, nullptr);
  P.Field("Account", &TFTPSend::Account);
  P.Field("FWHost", &TFTPSend::FWHost);
  P.Field("FWPort", &TFTPSend::FWPort);
  P.Field("FWUsername", &TFTPSend::FWUsername);
  P.Field("FWPassword", &TFTPSend::FWPassword);
  P.Field("FWMode", &TFTPSend::FWMode);
  P.Property("Sock", &TFTPSend::Sock, nullptr);
  P.Property("DSock", &TFTPSend::DSock, nullptr);
  P.Property("DataStream", &TFTPSend::DataStream, nullptr);
  P.Property("DataIP", &TFTPSend::DataIP, nullptr);
  P.Property("DataPort", &TFTPSend::DataPort, nullptr);
  P.Field("DirectFile", &TFTPSend::DirectFile);
  P.Field("DirectFileName", &TFTPSend::DirectFileName);
  P.Property("CanResume", &TFTPSend::CanResume, nullptr);
  P.Field("PassiveMode", &TFTPSend::PassiveMode);
  P.Field("ForceDefaultPort", &TFTPSend::ForceDefaultPort);
  P.Field("ForceOldPort", &TFTPSend::ForceOldPort);
  P.Field("OnStatus", &TFTPSend::OnStatus);
  P.Property("FtpList", &TFTPSend::FtpList, nullptr);
  P.Field("BinaryMode", &TFTPSend::BinaryMode);
  P.Field("AutoTLS", &TFTPSend::AutoTLS);
  P.Field("FullSSL", &TFTPSend::FullSSL);
  P.Property("IsTLS", &TFTPSend::IsTLS, nullptr);
  P.Property("IsDataTLS", &TFTPSend::IsDataTLS, nullptr);
  P.Field("TLSonData", &TFTPSend::TLSonData);
  P.Field("UseMLSDList", &TFTPSend::UseMLSDList);
}

void TFTPSend::DoStatus(bool AResponse, const AnsiString& AValue) {
  if (OnStatus) OnStatus(this, AResponse, AValue);
}

bool TFTPSend::Refused(std::initializer_list<std::string_view> AArguments) {
  if (!AnyBreaksLine(AArguments)) return false;
  FFullResult->Clear();
  FResultCode = 501;
  FResultString = AnsiString("501 ") + SBadArgument;
  FFullResult->Add(FResultString);
  return true;
}

void TFTPSend::SendCommand(const AnsiString& AValue) {
  FSock->SendString(AValue + CRLF);
  // A password never reaches a status report.
  if (StartsText("PASS ", AValue) || StartsText("ACCT ", AValue))
    DoStatus(false, AValue.substr(0, 5) + "******");
  else
    DoStatus(false, AValue);
}

Integer TFTPSend::ReadResult() {
  FFullResult->Clear();
  FResultCode = 0;
  FResultString.clear();
  TAnswerReader reader(FSock, Timeout);
  AnsiString code;
  Integer lines = 0, empty = 0;
  for (;;) {
    AnsiString line;
    if (!reader.Line(line) || !reader.Count(lines, MaxReplyLines, STooManyReplyLines())) break;
    empty = line.empty() ? empty + 1 : 0;
    if (empty > MaxEmptyLines) {
      reader.Fail(STooManyEmptyLines());
      break;
    }
    FFullResult->Add(line);
    DoStatus(true, line);
    if (code.empty()) {
      if (line.size() < 3) continue;
      code = line.substr(0, 3);
      if (line.size() > 3 && line[3] == '-') continue;
      break;
    }
    if (line.size() >= 4 && line.substr(0, 3) == code && line[3] == ' ') break;
  }
  if (!reader.Error.empty()) {
    // No whole reply: none counts; after a broken limit the connection is
    // out of step and closes.
    FResultString = reader.Error;
    if (reader.Broken) FSock->CloseSocket();
    return FResultCode;
  }
  if (!code.empty()) FResultCode = StrToIntDef(code, 0);
  if (FFullResult->Count() > 0) FResultString = FFullResult->Strings(FFullResult->Count() - 1);
  return FResultCode;
}

Integer TFTPSend::FTPCommand(const AnsiString& AValue) {
  if (Refused({AValue})) return FResultCode;
  SendCommand(AValue);
  if (FSock->LastError() != 0) {
    FResultCode = 0;
    FResultString = FSock->LastErrorDesc();
    return 0;
  }
  return ReadResult();
}

bool TFTPSend::Connect() {
  if (FWHost.empty()) {
    FIsTLS = ConnectClientSocket(FSock, *this, FullSSL) && FullSSL;
    return FSock->LastError() == 0;
  }
  TSynaClient firewall;
  firewall.TargetHost = FWHost;
  firewall.TargetPort = FWPort;
  firewall.IPInterface = IPInterface;
  firewall.Timeout = Timeout;
  FIsTLS = ConnectClientSocket(FSock, firewall, FullSSL) && FullSSL;
  return FSock->LastError() == 0;
}

bool TFTPSend::Login() {
  FIsTLS = false;
  FCanResume = false;
  if (Refused({UserName, Password, Account, FWUsername, FWPassword, TargetHost, TargetPort})) return false;
  if (!Connect()) {
    FResultString = FSock->LastErrorDesc();
    return false;
  }
  if (!Is2xx(ReadResult())) return false;
  if (AutoTLS && !FullSSL && FTPCommand("AUTH TLS") == 234) {
    if (!StartTLSOnConnection(FSock, FResultString)) return false;
    FIsTLS = true;
  }
  if (FIsTLS) {
    FTPCommand("PBSZ 0");
    FTPCommand(TLSonData ? "PROT P" : "PROT C");
  }
  AnsiString user = UserName.empty() ? AnsiString("anonymous") : UserName;
  AnsiString pass = UserName.empty() ? AnsiString("anonymous@") : Password;
  if (!FWHost.empty()) {
    // Through a firewall that takes "user@host" (after its own login).
    if (!FWUsername.empty()) {
      if (FTPCommand("USER " + FWUsername) == 331) FTPCommand("PASS " + FWPassword);
      if (!Is2xx(FResultCode)) return false;
    }
    user += "@" + TargetHost + (TargetPort == "21" ? "" : ":" + TargetPort);
  }
  Integer code = FTPCommand("USER " + user);
  if (code == 331) code = FTPCommand("PASS " + pass);
  if (code == 332) code = FTPCommand("ACCT " + Account);
  if (!Is2xx(code)) return false;
  FTPCommand(BinaryMode ? "TYPE I" : "TYPE A");
  FCanResume = FTPCommand("REST 1") == 350;
  if (FCanResume) FTPCommand("REST 0");
  return true;
}

bool TFTPSend::Logout() {
  const bool result = Is2xx(FTPCommand("QUIT"));
  FSock->CloseSocket();
  FIsTLS = false;
  return result;
}

void TFTPSend::Abort() {
  SendCommand("ABOR");
  FDSock->CloseSocket();
  ReadResult();
}

void TFTPSend::TelnetAbort() {
  FSock->SendString(AnsiString("\xFF\xF4\xFF\xF2", 4));
  Abort();
}

void TFTPSend::ParseRemote(const AnsiString& AValue) {
  const std::size_t open = AValue.find('(');
  AnsiString s = open == AnsiString::npos ? AValue : AValue.substr(open + 1);
  s = SeparateLeft(s, ")");
  // Some servers give the numbers without brackets.
  if (open == AnsiString::npos) {
    const std::size_t digit = s.find_first_of("0123456789", 4);
    if (digit != AnsiString::npos) s = s.substr(digit);
  }
  int n[6] = {};
  if (std::sscanf(s.c_str(), "%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6) return;
  FDataIP = IntToStr(n[0]) + "." + IntToStr(n[1]) + "." + IntToStr(n[2]) + "." + IntToStr(n[3]);
  FDataPort = IntToStr((n[4] & 255) * 256 + (n[5] & 255));
}

void TFTPSend::ParseRemoteEPSV(const AnsiString& AValue) {
  AnsiString s = SeparateLeft(SeparateRight(AValue, "("), ")");
  if (s.size() < 5) return;
  const char d = s[0];
  // "|||port|": the fourth field is the port.
  std::vector<AnsiString> parts;
  AnsiString part;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == d) {
      parts.push_back(part);
      part.clear();
    } else {
      part += s[i];
    }
  }
  if (parts.size() >= 3 && !parts[2].empty()) {
    FDataIP = parts[1].empty() ? FSock->GetRemoteSinIP() : parts[1];
    FDataPort = parts[2];
  }
}

bool TFTPSend::DataSocket() {
  FDSock->CloseSocket();
  FIsDataTLS = false;
  FDataIP.clear();
  FDataPort.clear();
  if (PassiveMode) {
    bool ok = false;
    if (!ForceOldPort && FTPCommand("EPSV") == 229) {
      ParseRemoteEPSV(FResultString);
      ok = !FDataPort.empty();
    }
    if (!ok && !FSock->IP6used() && FTPCommand("PASV") == 227) {
      ParseRemote(FResultString);
      ok = !FDataPort.empty();
    }
    if (!ok) return false;
    FDSock->ConnectionTimeout = Timeout;
    FDSock->Bind(IPInterface, "0");
    FDSock->Connect(FSock->GetRemoteSinIP(), FDataPort);
    return FDSock->LastError() == 0;
  }
  FDSock->Bind(FSock->GetLocalSinIP(), ForceDefaultPort ? "20" : "0");
  if (FDSock->LastError() != 0) return false;
  FDSock->Listen();
  if (FDSock->LastError() != 0) return false;
  const AnsiString ip = FDSock->GetLocalSinIP();
  const Integer port = FDSock->GetLocalSinPort();
  FDataIP = ip;
  FDataPort = IntToStr(port);
  Integer code;
  if (FDSock->IP6used() || !ForceOldPort) {
    code = FTPCommand("EPRT |" + AnsiString(FDSock->IP6used() ? "2" : "1") + "|" + ip + "|" + FDataPort + "|");
    if (Is2xx(code) || FDSock->IP6used()) return Is2xx(code);
  }
  AnsiString numbers = StringReplace(ip, ".", ",", rfReplaceAll);
  code = FTPCommand("PORT " + numbers + "," + IntToStr(port / 256) + "," + IntToStr(port % 256));
  return Is2xx(code);
}

void TFTPSend::SetDataTls() {
  if (!FIsTLS || !TLSonData) return;
  FDSock->SSL()->Assign(FSock->SSL());
  if (FDSock->SSL()->SNIHost.empty()) FDSock->SSL()->SNIHost = TargetHost;
  FDSock->SSLDoConnect();
  FIsDataTLS = FDSock->LastError() == 0;
}

bool TFTPSend::AcceptDataSocket() {
  if (!PassiveMode) {
    if (!FDSock->CanRead(Timeout)) return false;
    const Integer handle = FDSock->Accept();
    if (handle == INVALID_SOCKET) return false;
    FDSock->CloseSocket();
    FDSock->SetSocket(handle);
  }
  SetDataTls();
  return FDSock->LastError() == 0;
}

bool TFTPSend::DataRead(TStream* ADestStream) { return DataReadMax(ADestStream, -1, {}); }

bool TFTPSend::DataReadMax(TStream* ADestStream, Int64 AMax, const AnsiString& AText) {
  if (ADestStream && AMax >= 0) {
    // One byte past the ceiling shows the data is larger.
    const Int64 before = ADestStream->Position();
    FDSock->RecvStreamSize(ADestStream, Timeout, AMax + 1);
    if (ADestStream->Position() - before > AMax) {
      // The server's reply to the cut transfer cannot be waited for: the
      // control connection is out of step and closes too.
      FDSock->CloseSocket();
      FSock->CloseSocket();
      FFullResult->Clear();
      FResultCode = 0;
      FResultString = AText;
      return false;
    }
  } else if (ADestStream) {
    FDSock->RecvStreamRaw(ADestStream, Timeout);
  }
  const bool complete = FDSock->LastError() == WSAECONNRESET || FDSock->LastError() == 0;
  FDSock->CloseSocket();
  const Integer code = ReadResult();
  return complete && Is2xx(code);
}

bool TFTPSend::DataWrite(TStream* ASourceStream) {
  if (ASourceStream) FDSock->SendStreamRaw(ASourceStream);
  const bool complete = FDSock->LastError() == 0;
  if (FIsDataTLS) FDSock->SSLDoShutdown();
  FDSock->CloseSocket();
  const Integer code = ReadResult();
  return complete && Is2xx(code);
}

bool TFTPSend::Transfer(const AnsiString& ACommand, TStream* AStream, bool AIncoming, Int64 AMax,
                        const AnsiString& ATooLarge) {
  if (!DataSocket()) return false;
  if (!Is1xx(FTPCommand(ACommand))) {
    FDSock->CloseSocket();
    return false;
  }
  if (!AcceptDataSocket()) {
    FDSock->CloseSocket();
    ReadResult();
    return false;
  }
  return AIncoming ? DataReadMax(AStream, AMax, ATooLarge) : DataWrite(AStream);
}

bool TFTPSend::List(const AnsiString& ADirectory, bool ANameList) {
  FFtpList->Clear();
  if (Refused({ADirectory})) return false;
  AnsiString command = UseMLSDList && !ANameList ? "MLSD" : ANameList ? "NLST" : "LIST";
  if (!ADirectory.empty()) command += " " + ADirectory;
  TOwned<TMemoryStream> data = MakeOwned<TMemoryStream>();
  if (!Transfer(command, data.get(), true, MaxListingSize, SListingTooLarge())) return false;
  data->SetPosition(0);
  FFtpList->Lines()->LoadFromStream(data.get());
  if (ANameList) {
    for (Integer i = 0; i < FFtpList->Lines()->Count(); ++i) {
      if (FFtpList->Lines()->Strings(i).empty()) continue;
      auto* rec = OwnedPart(new TFTPListRec());
      rec->FileName = FFtpList->Lines()->Strings(i);
      rec->OriginalLine = rec->FileName;
      FFtpList->List()->Add(rec);
    }
  } else {
    FFtpList->MlsdLines = command.starts_with("MLSD");
    FFtpList->ParseLines();
  }
  return true;
}

namespace {

// A new file beside AFileName that a download goes into before it takes
// the name: made with the rights a new file gets; empty when none can be.
AnsiString MakeFileBeside(const AnsiString& AFileName) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const AnsiString name = AFileName + ".part" + IntToStr(static_cast<Int64>(::getpid())) + "-" +
                            IntToStr(static_cast<Int64>(counter++));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // A file that is replaced keeps its rights.
      struct stat old {};
      if (::stat(AFileName.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

bool TFTPSend::RetrieveFile(const AnsiString& AFileName, bool ARestore) {
  if (Refused({AFileName})) return false;
  Int64 from = 0;
  TOwned<TStream> file;
  TStream* dest = FDataStream;
  // A download from the start into a file goes into a file beside it, which
  // takes its name when the transfer ends well: a refused or broken one
  // leaves the script's file as it was.  A resumed one appends to it.
  AnsiString beside;
  if (DirectFile) {
    Int64 size = 0;
    if (ARestore && FCanResume && FileExists(DirectFileName, size)) {
      file.reset(new TFileStream(DirectFileName, fmOpenReadWrite | fmShareDenyWrite));
      file->Seek(0, soEnd);
      from = size;
    } else {
      beside = MakeFileBeside(DirectFileName);
      file.reset(new TFileStream(beside.empty() ? DirectFileName : beside, beside.empty() ? fmCreate : fmOpenWrite));
    }
    dest = file.get();
  } else if (ARestore && FCanResume) {
    FDataStream->Seek(0, soEnd);
    from = FDataStream->Size();
  } else {
    FDataStream->Clear();
  }
  bool result = false;
  try {
    if (from == 0 || FTPCommand("REST " + IntToStr(from)) == 350) {
      // A download into memory has a ceiling, one into a file none.
      result = DirectFile ? Transfer("RETR " + AFileName, dest, true)
                          : Transfer("RETR " + AFileName, dest, true, std::max<Int64>(MaxDataSize - from, 0),
                                     SDataTooLarge(MaxDataSize));
    }
  } catch (...) {
    file.reset();
    if (!beside.empty()) ::unlink(beside.c_str());
    throw;
  }
  file.reset();
  if (!beside.empty() && (!result || ::rename(beside.c_str(), DirectFileName.c_str()) != 0)) {
    ::unlink(beside.c_str());
    result = false;
  }
  FDataStream->SetPosition(0);
  return result;
}

TStream* TFTPSend::UploadSource(TOwned<TStream>& AFile) {
  TStream* source = FDataStream;
  if (DirectFile) {
    AFile.reset(new TFileStream(DirectFileName, fmOpenRead | fmShareDenyWrite));
    source = AFile.get();
  }
  source->SetPosition(0);
  return source;
}

bool TFTPSend::StoreFile(const AnsiString& AFileName, bool ARestore) {
  if (Refused({AFileName})) return false;
  TOwned<TStream> file;
  TStream* source = UploadSource(file);
  if (ARestore && FCanResume) {
    const Int64 size = FileSize(AFileName);
    if (size > 0 && size <= source->Size()) {
      if (FTPCommand("REST " + IntToStr(size)) != 350) return false;
      source->SetPosition(size);
    }
  }
  return Transfer("STOR " + AFileName, source, false);
}

bool TFTPSend::StoreUniqueFile() {
  TOwned<TStream> file;
  TStream* source = UploadSource(file);
  return Transfer("STOU", source, false);
}

bool TFTPSend::AppendFile(const AnsiString& AFileName) {
  if (Refused({AFileName})) return false;
  TOwned<TStream> file;
  TStream* source = UploadSource(file);
  return Transfer("APPE " + AFileName, source, false);
}

bool TFTPSend::RenameFile(const AnsiString& AOldName, const AnsiString& ANewName) {
  if (Refused({AOldName, ANewName})) return false;
  if (FTPCommand("RNFR " + AOldName) != 350) return false;
  return Is2xx(FTPCommand("RNTO " + ANewName));
}

bool TFTPSend::DeleteFile(const AnsiString& AFileName) { return Is2xx(FTPCommand("DELE " + AFileName)); }

Int64 TFTPSend::FileSize(const AnsiString& AFileName) {
  if (FTPCommand("SIZE " + AFileName) != 213) return -1;
  return StrToInt64Def(Trim(SeparateRight(FResultString, " ")), -1);
}

bool TFTPSend::NoOp() { return Is2xx(FTPCommand("NOOP")); }
bool TFTPSend::ChangeWorkingDir(const AnsiString& ADirectory) { return Is2xx(FTPCommand("CWD " + ADirectory)); }
bool TFTPSend::ChangeToParentDir() { return Is2xx(FTPCommand("CDUP")); }
bool TFTPSend::ChangeToRootDir() { return ChangeWorkingDir("/"); }
bool TFTPSend::DeleteDir(const AnsiString& ADirectory) { return Is2xx(FTPCommand("RMD " + ADirectory)); }
bool TFTPSend::CreateDir(const AnsiString& ADirectory) { return Is2xx(FTPCommand("MKD " + ADirectory)); }

AnsiString TFTPSend::GetCurrentDir() {
  if (FTPCommand("PWD") != 257) return "";
  const AnsiString& s = FResultString;
  const std::size_t open = s.find('"');
  if (open == AnsiString::npos) return "";
  AnsiString dir;
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] == '"') {
      if (i + 1 < s.size() && s[i + 1] == '"') {
        dir += '"';
        ++i;
        continue;
      }
      break;
    }
    dir += s[i];
  }
  return dir;
}

namespace {
bool FtpTransferFile(bool AGet, const AnsiString& AIP, const AnsiString& APort, const AnsiString& AFileName,
                     const AnsiString& ALocalFile, const AnsiString& AUser, const AnsiString& APass) {
  // A name that would break the command line: nothing is sent.
  if (BreaksLine(AFileName)) return false;
  TOwned<TFTPSend> ftp = MakeOwned<TFTPSend>();
  ftp->TargetHost = AIP;
  ftp->TargetPort = APort;
  if (!AUser.empty()) {
    ftp->UserName = AUser;
    ftp->Password = APass;
  }
  ftp->DirectFileName = ALocalFile;
  ftp->DirectFile = true;
  bool result = false;
  if (ftp->Login()) {
    result = AGet ? ftp->RetrieveFile(AFileName, false) : ftp->StoreFile(AFileName, false);
    ftp->Logout();
  }
  return result;
}
}  // namespace

bool FtpGetFile(const AnsiString& AIP, const AnsiString& APort, const AnsiString& AFileName,
                const AnsiString& ALocalFile, const AnsiString& AUser, const AnsiString& APass) {
  return FtpTransferFile(true, AIP, APort, AFileName, ALocalFile, AUser, APass);
}

bool FtpPutFile(const AnsiString& AIP, const AnsiString& APort, const AnsiString& AFileName,
                const AnsiString& ALocalFile, const AnsiString& AUser, const AnsiString& APass) {
  return FtpTransferFile(false, AIP, APort, AFileName, ALocalFile, AUser, APass);
}
