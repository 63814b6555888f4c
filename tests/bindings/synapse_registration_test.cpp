// The network importer registers every row of its tables, and each class has
// the members its declaration lists, by their names in order.
#include <gtest/gtest.h>

#include "bindings/bindings.h"
#include "bindings/net/MoSynapse.h"
#include "core/vpCompil.h"
#include "tests/bindings/support/registered_types.h"

namespace {

class SynapseProgram : public testing::Test {
 protected:
  void SetUp() override {
    InitBindingUnits();
    Compiler = new TVpCompiler(nullptr);
    Compiler->OnGetUnitSource = TOnGetUnitSource::Of<&SynapseProgram::Source>(this);
    Compiler->OnError = TVpOnError::Of<&SynapseProgram::OnError>(this);
    Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&SynapseProgram::Importers>(this);
  }
  void TearDown() override {
    Compiler->Free();
    DoneBindingUnits();
  }
  AnsiString Source(const AnsiString&) { return Program; }
  void OnError(TVpCompilerMessage* AMessage) { Errors.push_back(AMessage->GetMessageText()); }
  void Importers(TAddImporterProc AddImporter) { AddImporter(TSynapseImport::StaticClass()); }

  TVpCompiler* Compiler = nullptr;
  AnsiString Program;
  std::vector<AnsiString> Errors;
};

// Every row registers (twice: each compilation registers again).
TEST_F(SynapseProgram, EveryRowRegisters) {
  Program = R"(program p;
var S: TTCPSockServer; T: TSimpleTCPThread; B: TBlockSerial; M: TMimeMess;
begin
  if cHttpProtocol <> '80' then RaiseException('cHttpProtocol');
end.)";
  for (int round = 0; round < 2; ++round) {
    Errors.clear();
    const bool compiled = Compiler->Compile();
    ASSERT_TRUE(compiled) << (Errors.empty() ? AnsiString("no message") : Errors[0]);
    Compiler->Run();
  }
}

// Each class with its counts of methods, properties and indexed properties
// and its member names in registration order.
TEST_F(SynapseProgram, MembersOfEachClass) {
  const test_support::TClassMembers classes[] = {
      {"TSynaOption", "0/3/0", "Option Enabled Value"},
      {"TBlockSocket", "53/11/0",
       "Create CreateAlternate CreateSocket CreateSocketByName CloseSocket AbortSocket Bind Connect Listen "
       "Accept SetLinger GetSinLocal GetSinRemote GetSins ResetLastError SockCheck ExceptCheck LocalName "
       "ResolveNameToIP ResolveName ResolveIPToName ResolvePort SetRemoteSin GetLocalSinIP GetRemoteSinIP "
       "GetLocalSinPort GetRemoteSinPort CanRead CanReadEx CanWrite EnableReuse SetTimeout SetSendTimeout "
       "SetRecvTimeout GetSocketType GetSocketProtocol RecvByte RecvInteger RecvString RecvTerminated RecvPacket "
       "RecvBlock RecvStreamRaw RecvStreamSize RecvStream WaitingData WaitingDataEx SendString SendByte "
       "SendInteger SendBlock SendStreamRaw SendStream LastError LastErrorDesc LineBuffer SizeRecvBuffer "
       "SizeSendBuffer NonBlockMode TTL IP6used RecvCounter SendCounter Socket"},
      {"TSocksBlockSocket", "4/2/0", "Create SocksOpen SocksRequest SocksResponse UsingSocks SocksLastError"},
      {"TTCPBlockSocket", "4/2/0", "Create SSLDoConnect SSLDoShutdown SSLAcceptConnection SSL HTTPTunnel"},
      {"TUDPBlockSocket", "5/1/0",
       "Create EnableBroadcast AddMulticast DropMulticast EnableMulticastLoop MulticastTTL"},
      {"TBlockSerial", "44/30/0",
       "Create GetVersion CloseSocket Config Connect SetCommState GetCommState SendByte SendString SendInteger "
       "SendBlock SendStreamRaw SendStream SendStreamIndy RecvPacket RecvByte RecvTerminated Recvstring "
       "RecvInteger RecvBlock RecvStreamRaw RecvStreamSize RecvStream RecvStreamIndy WaitingData WaitingDataEx "
       "SendingData EnableRTSToggle Flush Purge CanRead CanWrite CanReadEx ModemStatus SetBreak ATCommand "
       "ATConnect SerialCheck ExceptCheck SetSynaError RaiseSynaError cpomComportAccessible cpomReleaseComport "
       "GetErrorDescr Device LastError LastErrorDesc ATResult RTS CTS DTR DSR Carrier Ring InstanceActive "
       "MaxSendBandwidth MaxRecvBandwidth MaxBandwidth SizeRecvBuffer DCB_DCBlength DCB_BaudRate DCB_Flags "
       "DCB_wReserved DCB_XonLim DCB_XoffLim DCB_ByteSize DCB_Parity DCB_StopBits DCB_XonChar DCB_XoffChar "
       "DCB_ErrorChar DCB_EofChar DCB_EvtChar DCB_wReserved1"},
      {"TCustomSSL", "21/3/0",
       "Create Assign LibVersion LibName Connect Accept Shutdown BiShutdown WaitingData GetSSLVersion "
       "GetPeerSubject GetPeerSerialNo GetPeerIssuer GetPeerName GetPeerNameHash GetPeerFingerprint GetCertInfo "
       "GetCipherName GetCipherBits GetCipherAlgBits GetVerifyCert SSLEnabled LastError LastErrorDesc"},
      {"THTTPSend", "5/0/0", "Create Clear DecodeStatus HTTPMethod Abort"},
      {"TFTPListRec", "1/8/0", "Assign FileName Directory Readable FileSize FileTime OriginalLine Mask Permission"},
      {"TFTPList", "4/4/1", "Clear Count Assign ParseLines List Items Lines Masks UnparsedLines"},
      {"TFTPSend", "26/0/0",
       "Create ReadResult ParseRemote ParseRemoteEPSV FTPCommand Login Logout Abort TelnetAbort List "
       "RetrieveFile StoreFile StoreUniqueFile AppendFile RenameFile DeleteFile FileSize NoOp ChangeWorkingDir "
       "ChangeToParentDir ChangeToRootDir DeleteDir CreateDir GetCurrentDir DataRead DataWrite"},
      {"TSMTPSend", "13/0/0",
       "Create Login Logout Reset NoOp MailFrom MailTo MailData Etrn Verify StartTLS EnhCodeString FindCap"},
      {"TPOP3Send", "16/0/0",
       "Create CustomCommand Capability Login Logout Reset NoOp Stat List Retr RetrStream Dele Top Uidl StartTLS "
       "FindCap"},
      {"TIMAPSend", "36/0/0",
       "Create IMAPcommand IMAPuploadCommand Capability Login Logout NoOp List ListSearch ListSubscribed "
       "ListSearchSubscribed CreateFolder DeleteFolder RenameFolder SubscribeFolder UnsubscribeFolder "
       "SelectFolder SelectROFolder CloseFolder StatusFolder ExpungeFolder CheckFolder AppendMess DeleteMess "
       "FetchMess FetchHeader MessageSize CopyMess SearchMess SetFlagsMess GetFlagsMess AddFlagsMess "
       "DelFlagsMess StartTLS GetUID FindCap"},
      {"TMessHeader", "6/0/0", "Create Clear EncodeHeaders DecodeHeaders FindHeader FindHeaderList"},
      {"TMimeMess", "18/0/0",
       "Create Clear AddPart AddPartMultipart AddPartText AddPartTextEx AddPartHTML AddPartTextFromFile "
       "AddPartHTMLFromFile AddPartBinary AddPartBinaryFromFile AddPartHTMLBinary AddPartHTMLBinaryFromFile "
       "AddPartMess AddPartMessFromFile EncodeMessage DecodeMessage DecodeMessageBinary"},
      {"TMimePart", "19/0/0",
       "Create Assign AssignSubParts Clear DecodePart DecodePartHeader EncodePart EncodePartHeader "
       "MimeTypeFromExt GetSubPartCount GetSubPart DeleteSubPart ClearSubParts AddSubPart DecomposeParts "
       "DecomposePartsBinary ComposeParts WalkPart CanSubPart"},
      {"TTCPSockServer", "1/2/0", "Create Socket ThreadList"},
      {"TTCPThread", "0/1/0", "Socket"},
      {"TSimpleTCPThread", "1/0/0", "Create"},
  };
  Program = "program p; begin end.";
  ASSERT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString("no message") : Errors[0]);
  test_support::ExpectMembers(Compiler, classes);
}

}  // namespace
