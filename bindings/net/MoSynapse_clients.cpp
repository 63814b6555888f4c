// TLS, HTTP, FTP, the mail clients, MIME messages and the TCP servers.
#include "bindings/net/MoSynapse.h"
#include "bindings/net/MoSynapse_rows.h"
#include "platform/net/ftpsend.h"
#include "platform/net/httpsend.h"
#include "platform/net/imapsend.h"
#include "platform/net/mimemess.h"
#include "platform/net/pop3send.h"
#include "platform/net/smtpsend.h"

namespace {

using namespace vp_synapse;

// --- TCustomSSL -----------------------------------------------------------------------------------

using TSSL = TCustomSSL;

// A plain TLS layer bound to the socket: it negotiates nothing.
Variant SSL_Create(TArgs& A) { return ResultOf(new TCustomSSL(A.Obj<TTCPBlockSocket>(0, true))); }

const TMemberRow kCustomSSLMembers[] = {
    MethodRow<&SSL_Create>("constructor Create(const Value: TTCPBlockSocket)", 1),
    MethodRow<&MemberStub<&TSSL::Assign, NilObjects>>("procedure Assign(const Value: TCustomSSL)", 1),
    MethodRow<&MemberStub<&TSSL::LibVersion>>("function LibVersion: String", 0),
    MethodRow<&MemberStub<&TSSL::LibName>>("function LibName: String", 0),
    MethodRow<&MemberStub<&TSSL::Connect>>("function Connect: boolean", 0),
    MethodRow<&MemberStub<&TSSL::Accept>>("function Accept: boolean", 0),
    MethodRow<&MemberStub<&TSSL::Shutdown>>("function Shutdown: boolean", 0),
    MethodRow<&MemberStub<&TSSL::BiShutdown>>("function BiShutdown: boolean", 0),
    MethodRow<&MemberStub<&TSSL::WaitingData>>("function WaitingData: Integer", 0),
    MethodRow<&MemberStub<&TSSL::GetSSLVersion>>("function GetSSLVersion: string", 0),
    MethodRow<&MemberStub<&TSSL::GetPeerSubject>>("function GetPeerSubject: string", 0),
    MethodRow<&MemberStub<&TSSL::GetPeerSerialNo>>("function GetPeerSerialNo: integer", 0),
    MethodRow<&MemberStub<&TSSL::GetPeerIssuer>>("function GetPeerIssuer: string", 0),
    MethodRow<&MemberStub<&TSSL::GetPeerName>>("function GetPeerName: string", 0),
    MethodRow<&MemberStub<&TSSL::GetPeerNameHash>>("function GetPeerNameHash: cardinal", 0),
    MethodRow<&MemberStub<&TSSL::GetPeerFingerprint>>("function GetPeerFingerprint: string", 0),
    MethodRow<&MemberStub<&TSSL::GetCertInfo>>("function GetCertInfo: string", 0),
    MethodRow<&MemberStub<&TSSL::GetCipherName>>("function GetCipherName: string", 0),
    MethodRow<&MemberStub<&TSSL::GetCipherBits>>("function GetCipherBits: integer", 0),
    MethodRow<&MemberStub<&TSSL::GetCipherAlgBits>>("function GetCipherAlgBits: integer", 0),
    MethodRow<&MemberStub<&TSSL::GetVerifyCert>>("function GetVerifyCert: integer", 0),
    PropertyRow<&MemberGetter<&TSSL::SSLEnabled>>("SSLEnabled", "Boolean"),
    PropertyRow<&MemberGetter<&TSSL::LastError>>("LastError", "integer"),
    PropertyRow<&MemberGetter<&TSSL::LastErrorDesc>>("LastErrorDesc", "string"),
};

// --- THTTPSend ------------------------------------------------------------------------------------

// A client made by a script speaks HTTP/1.1.
Variant HTTP_Create(TArgs&) {
  auto* http = new THTTPSend();
  http->Protocol = "1.1";
  return ResultOf(http);
}

const TMemberRow kHTTPSendMembers[] = {
    MethodRow<&HTTP_Create>("constructor Create", 0),
    MethodRow<&MemberStub<&THTTPSend::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&THTTPSend::DecodeStatus>>("procedure DecodeStatus(const Value: string)", 1),
    MethodRow<&MemberStub<&THTTPSend::HTTPMethod>>("function HTTPMethod(const AMethod, URL: string): Boolean", 2),
    MethodRow<&MemberStub<&THTTPSend::Abort>>("procedure Abort", 0),
};

// --- FTP ------------------------------------------------------------------------------------------

Variant ListRec_FileTimeGet(TFTPListRec& Self) { return VarFromDateTime(Self.FileTime); }
void ListRec_FileTimeSet(TFTPListRec& Self, const Variant& AValue) { Self.FileTime = VarToDateTime(AValue); }

const TMemberRow kFTPListRecMembers[] = {
    MethodRow<&MemberStub<&TFTPListRec::Assign, NilObjects>>("procedure Assign(Value: TFTPListRec)", 1),
    PropertyRow<&FieldGet<&TFTPListRec::FileName>, &FieldSet<&TFTPListRec::FileName>>("FileName", "string"),
    PropertyRow<&FieldGet<&TFTPListRec::Directory>, &FieldSet<&TFTPListRec::Directory>>("Directory", "Boolean"),
    PropertyRow<&FieldGet<&TFTPListRec::Readable>, &FieldSet<&TFTPListRec::Readable>>("Readable", "Boolean"),
    PropertyRow<&FieldGet<&TFTPListRec::FileSize>, &FieldSet<&TFTPListRec::FileSize>>("FileSize", "int64"),
    PropertyRow<&ListRec_FileTimeGet, &ListRec_FileTimeSet>("FileTime", "TDateTime"),
    PropertyRow<&FieldGet<&TFTPListRec::OriginalLine>, &FieldSet<&TFTPListRec::OriginalLine>>("OriginalLine", "string"),
    PropertyRow<&FieldGet<&TFTPListRec::Mask>, &FieldSet<&TFTPListRec::Mask>>("Mask", "string"),
    PropertyRow<&FieldGet<&TFTPListRec::Permission>, &FieldSet<&TFTPListRec::Permission>>("Permission", "string"),
};

const TMemberRow kFTPListMembers[] = {
    MethodRow<&MemberStub<&TFTPList::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TFTPList::Count>>("function Count: integer", 0),
    MethodRow<&MemberStub<&TFTPList::Assign, NilObjects>>("procedure Assign(Value: TFTPList)", 1),
    MethodRow<&MemberStub<&TFTPList::ParseLines>>("procedure ParseLines", 0),
    PropertyRow<&MemberGetter<&TFTPList::List>>("List", "TList"),
    IndexedRow<&MemberStub<&TFTPList::Items>>("Items", "TFTPListRec", "Integer"),
    PropertyRow<&MemberGetter<&TFTPList::Lines>>("Lines", "TStringList"),
    PropertyRow<&MemberGetter<&TFTPList::Masks>>("Masks", "TStringList"),
    PropertyRow<&MemberGetter<&TFTPList::UnparsedLines>>("UnparsedLines", "TStringList"),
};

using TFTP = TFTPSend;
const TMemberRow kFTPSendMembers[] = {
    MethodRow<&Make<TFTPSend>>("constructor Create", 0),
    MethodRow<&MemberStub<&TFTP::ReadResult>>("function ReadResult: Integer", 0),
    MethodRow<&MemberStub<&TFTP::ParseRemote>>("procedure ParseRemote(Value: string)", 1),
    MethodRow<&MemberStub<&TFTP::ParseRemoteEPSV>>("procedure ParseRemoteEPSV(Value: string)", 1),
    MethodRow<&MemberStub<&TFTP::FTPCommand>>("function FTPCommand(const Value: string): integer", 1),
    MethodRow<&MemberStub<&TFTP::Login>>("function Login: Boolean", 0),
    MethodRow<&MemberStub<&TFTP::Logout>>("function Logout: Boolean", 0),
    MethodRow<&MemberStub<&TFTP::Abort>>("procedure Abort", 0),
    MethodRow<&MemberStub<&TFTP::TelnetAbort>>("procedure TelnetAbort", 0),
    MethodRow<&MemberStub<&TFTP::List>>("function List(Directory: string; NameList: Boolean): Boolean", 2),
    MethodRow<&MemberStub<&TFTP::RetrieveFile>>("function RetrieveFile(const FileName: string; Restore: Boolean): Boolean",
                                                2),
    MethodRow<&MemberStub<&TFTP::StoreFile>>("function StoreFile(const FileName: string; Restore: Boolean): Boolean", 2),
    MethodRow<&MemberStub<&TFTP::StoreUniqueFile>>("function StoreUniqueFile: Boolean", 0),
    MethodRow<&MemberStub<&TFTP::AppendFile>>("function AppendFile(const FileName: string): Boolean", 1),
    MethodRow<&MemberStub<&TFTP::RenameFile>>("function RenameFile(const OldName, NewName: string): Boolean", 2),
    MethodRow<&MemberStub<&TFTP::DeleteFile>>("function DeleteFile(const FileName: string): Boolean", 1),
    MethodRow<&MemberStub<&TFTP::FileSize>>("function FileSize(const FileName: string): int64", 1),
    MethodRow<&MemberStub<&TFTP::NoOp>>("function NoOp: Boolean", 0),
    MethodRow<&MemberStub<&TFTP::ChangeWorkingDir>>("function ChangeWorkingDir(const Directory: string): Boolean", 1),
    MethodRow<&MemberStub<&TFTP::ChangeToParentDir>>("function ChangeToParentDir: Boolean", 0),
    MethodRow<&MemberStub<&TFTP::ChangeToRootDir>>("function ChangeToRootDir: Boolean", 0),
    MethodRow<&MemberStub<&TFTP::DeleteDir>>("function DeleteDir(const Directory: string): Boolean", 1),
    MethodRow<&MemberStub<&TFTP::CreateDir>>("function CreateDir(const Directory: string): Boolean", 1),
    MethodRow<&MemberStub<&TFTP::GetCurrentDir>>("function GetCurrentDir: String", 0),
    MethodRow<&MemberStub<&TFTP::DataRead>>("function DataRead(const DestStream: TStream): Boolean", 1),
    MethodRow<&MemberStub<&TFTP::DataWrite>>("function DataWrite(const SourceStream: TStream): Boolean", 1),
};

// --- Mail clients ---------------------------------------------------------------------------------

using TSMTP = TSMTPSend;
const TMemberRow kSMTPSendMembers[] = {
    MethodRow<&Make<TSMTPSend>>("constructor Create", 0),
    MethodRow<&MemberStub<&TSMTP::Login>>("function Login: Boolean", 0),
    MethodRow<&MemberStub<&TSMTP::Logout>>("function Logout: Boolean", 0),
    MethodRow<&MemberStub<&TSMTP::Reset>>("function Reset: Boolean", 0),
    MethodRow<&MemberStub<&TSMTP::NoOp>>("function NoOp: Boolean", 0),
    MethodRow<&MemberStub<&TSMTP::MailFrom>>("function MailFrom(const Value: string; Size: Integer): Boolean", 2),
    MethodRow<&MemberStub<&TSMTP::MailTo>>("function MailTo(const Value: string): Boolean", 1),
    MethodRow<&MemberStub<&TSMTP::MailData>>("function MailData(const Value: Tstrings): Boolean", 1),
    MethodRow<&MemberStub<&TSMTP::Etrn>>("function Etrn(const Value: string): Boolean", 1),
    MethodRow<&MemberStub<&TSMTP::Verify>>("function Verify(const Value: string): Boolean", 1),
    MethodRow<&MemberStub<&TSMTP::StartTLS>>("function StartTLS: Boolean", 0),
    MethodRow<&MemberStub<&TSMTP::EnhCodeString>>("function EnhCodeString: string", 0),
    MethodRow<&MemberStub<&TSMTP::FindCap>>("function FindCap(const Value: string): string", 1),
};

using TPOP3 = TPOP3Send;
const TMemberRow kPOP3SendMembers[] = {
    MethodRow<&Make<TPOP3Send>>("constructor Create", 0),
    MethodRow<&MemberStub<&TPOP3::CustomCommand>>(
        "function CustomCommand(const Command: string; MultiLine: Boolean): boolean", 2),
    MethodRow<&MemberStub<&TPOP3::Capability>>("function Capability: Boolean", 0),
    MethodRow<&MemberStub<&TPOP3::Login>>("function Login: Boolean", 0),
    MethodRow<&MemberStub<&TPOP3::Logout>>("function Logout: Boolean", 0),
    MethodRow<&MemberStub<&TPOP3::Reset>>("function Reset: Boolean", 0),
    MethodRow<&MemberStub<&TPOP3::NoOp>>("function NoOp: Boolean", 0),
    MethodRow<&MemberStub<&TPOP3::Stat>>("function Stat: Boolean", 0),
    MethodRow<&MemberStub<&TPOP3::List>>("function List(Value: Integer): Boolean", 1),
    MethodRow<&MemberStub<&TPOP3::Retr>>("function Retr(Value: Integer): Boolean", 1),
    MethodRow<&MemberStub<&TPOP3::RetrStream>>("function RetrStream(Value: Integer; Stream: TStream): Boolean", 2),
    MethodRow<&MemberStub<&TPOP3::Dele>>("function Dele(Value: Integer): Boolean", 1),
    MethodRow<&MemberStub<&TPOP3::Top>>("function Top(Value, Maxlines: Integer): Boolean", 2),
    MethodRow<&MemberStub<&TPOP3::Uidl>>("function Uidl(Value: Integer): Boolean", 1),
    MethodRow<&MemberStub<&TPOP3::StartTLS>>("function StartTLS: Boolean", 0),
    MethodRow<&MemberStub<&TPOP3::FindCap>>("function FindCap(const Value: string): string", 1),
};

using TIMAP = TIMAPSend;
Variant IMAP_GetFlagsMess(TIMAP& Self, TArgs& A) {
  AnsiString flags = A.Str(1);
  const bool result = Self.GetFlagsMess(A.Int(0), flags);
  A.SetOut(1, flags);
  return result;
}
Variant IMAP_GetUID(TIMAP& Self, TArgs& A) {
  Integer uid = A.Int(1);
  const bool result = Self.GetUID(A.Int(0), uid);
  A.SetOut(1, uid);
  return result;
}

const TMemberRow kIMAPSendMembers[] = {
    MethodRow<&Make<TIMAPSend>>("constructor Create", 0),
    MethodRow<&MemberStub<&TIMAP::IMAPcommand>>("function IMAPcommand(Value: string): string", 1),
    MethodRow<&MemberStub<&TIMAP::IMAPuploadCommand>>(
        "function IMAPuploadCommand(Value: string; const Data:TStrings): string", 2),
    MethodRow<&MemberStub<&TIMAP::Capability>>("function Capability: Boolean", 0),
    MethodRow<&MemberStub<&TIMAP::Login>>("function Login: Boolean", 0),
    MethodRow<&MemberStub<&TIMAP::Logout>>("function Logout: Boolean", 0),
    MethodRow<&MemberStub<&TIMAP::NoOp>>("function NoOp: Boolean", 0),
    MethodRow<&MemberStub<&TIMAP::List>>("function List(FromFolder: string; const FolderList: TStrings): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::ListSearch>>(
        "function ListSearch(FromFolder, Search: string; const FolderList: TStrings): Boolean", 3),
    MethodRow<&MemberStub<&TIMAP::ListSubscribed>>(
        "function ListSubscribed(FromFolder: string; const FolderList: TStrings): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::ListSearchSubscribed>>(
        "function ListSearchSubscribed(FromFolder, Search: string; const FolderList: TStrings): Boolean", 3),
    MethodRow<&MemberStub<&TIMAP::CreateFolder>>("function CreateFolder(FolderName: string): Boolean", 1),
    MethodRow<&MemberStub<&TIMAP::DeleteFolder>>("function DeleteFolder(FolderName: string): Boolean", 1),
    MethodRow<&MemberStub<&TIMAP::RenameFolder>>("function RenameFolder(FolderName, NewFolderName: string): Boolean",
                                                 2),
    MethodRow<&MemberStub<&TIMAP::SubscribeFolder>>("function SubscribeFolder(FolderName: string): Boolean", 1),
    MethodRow<&MemberStub<&TIMAP::UnsubscribeFolder>>("function UnsubscribeFolder(FolderName: string): Boolean", 1),
    MethodRow<&MemberStub<&TIMAP::SelectFolder>>("function SelectFolder(FolderName: string): Boolean", 1),
    MethodRow<&MemberStub<&TIMAP::SelectROFolder>>("function SelectROFolder(FolderName: string): Boolean", 1),
    MethodRow<&MemberStub<&TIMAP::CloseFolder>>("function CloseFolder: Boolean", 0),
    MethodRow<&MemberStub<&TIMAP::StatusFolder>>("function StatusFolder(FolderName, Value: string): integer", 2),
    MethodRow<&MemberStub<&TIMAP::ExpungeFolder>>("function ExpungeFolder: Boolean", 0),
    MethodRow<&MemberStub<&TIMAP::CheckFolder>>("function CheckFolder: Boolean", 0),
    MethodRow<&MemberStub<&TIMAP::AppendMess>>("function AppendMess(ToFolder: string; const Mess: TStrings): Boolean",
                                               2),
    MethodRow<&MemberStub<&TIMAP::DeleteMess>>("function DeleteMess(MessID: integer): boolean", 1),
    MethodRow<&MemberStub<&TIMAP::FetchMess>>("function FetchMess(MessID: integer; const Mess: TStrings): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::FetchHeader>>(
        "function FetchHeader(MessID: integer; const Headers: TStrings): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::MessageSize>>("function MessageSize(MessID: integer): integer", 1),
    MethodRow<&MemberStub<&TIMAP::CopyMess>>("function CopyMess(MessID: integer; ToFolder: string): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::SearchMess>>(
        "function SearchMess(Criteria: string; const FoundMess: TStrings): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::SetFlagsMess>>("function SetFlagsMess(MessID: integer; Flags: string): Boolean", 2),
    MethodRow<&IMAP_GetFlagsMess>("function GetFlagsMess(MessID: integer; var Flags: string): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::AddFlagsMess>>("function AddFlagsMess(MessID: integer; Flags: string): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::DelFlagsMess>>("function DelFlagsMess(MessID: integer; Flags: string): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::StartTLS>>("function StartTLS: Boolean", 0),
    MethodRow<&IMAP_GetUID>("function GetUID(MessID: integer; var UID : Integer): Boolean", 2),
    MethodRow<&MemberStub<&TIMAP::FindCap>>("function FindCap(const Value: string): string", 1),
};

// --- MIME -----------------------------------------------------------------------------------------

const TMemberRow kMessHeaderMembers[] = {
    MethodRow<&Make<TMessHeader>>("constructor Create", 0),
    MethodRow<&MemberStub<&TMessHeader::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TMessHeader::EncodeHeaders>>("procedure EncodeHeaders(const Value: TStrings)", 1),
    MethodRow<&MemberStub<&TMessHeader::DecodeHeaders>>("procedure DecodeHeaders(const Value: TStrings)", 1),
    MethodRow<&MemberStub<&TMessHeader::FindHeader>>("function FindHeader(Value: string): string", 1),
    MethodRow<&MemberStub<&TMessHeader::FindHeaderList>>(
        "procedure FindHeaderList(Value: string; const HeaderList: TStrings)", 2),
};

// The part parameters: 0 stands for the message's root part.
TMimePart* Parent(TArgs& A, Integer AIndex) { return A.Obj<TMimePart>(AIndex, true); }

Variant Mess_AddPart(TMimeMess& Self, TArgs& A) { return ResultOf(Self.AddPart(Parent(A, 0))); }
Variant Mess_AddPartMultipart(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartMultipart(A.Str(0), Parent(A, 1)));
}
Variant Mess_AddPartText(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartText(A.Obj<TStrings>(0), Parent(A, 1)));
}
Variant Mess_AddPartTextEx(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartTextEx(A.Obj<TStrings>(0), Parent(A, 1), A.Get<TMimeChar>(2), A.Bool(3),
                                     A.Get<TMimeEncoding>(4)));
}
Variant Mess_AddPartHTML(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartHTML(A.Obj<TStrings>(0), Parent(A, 1)));
}
Variant Mess_AddPartTextFromFile(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartTextFromFile(A.Str(0), Parent(A, 1)));
}
Variant Mess_AddPartHTMLFromFile(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartHTMLFromFile(A.Str(0), Parent(A, 1)));
}
Variant Mess_AddPartBinary(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartBinary(A.Obj<TStream>(0), A.Str(1), Parent(A, 2)));
}
Variant Mess_AddPartBinaryFromFile(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartBinaryFromFile(A.Str(0), Parent(A, 1)));
}
Variant Mess_AddPartHTMLBinary(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartHTMLBinary(A.Obj<TStream>(0), A.Str(1), A.Str(2), Parent(A, 3)));
}
Variant Mess_AddPartHTMLBinaryFromFile(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartHTMLBinaryFromFile(A.Str(0), A.Str(1), Parent(A, 2)));
}
Variant Mess_AddPartMess(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartMess(A.Obj<TStrings>(0), Parent(A, 1)));
}
Variant Mess_AddPartMessFromFile(TMimeMess& Self, TArgs& A) {
  return ResultOf(Self.AddPartMessFromFile(A.Str(0), Parent(A, 1)));
}

const TMemberRow kMimeMessMembers[] = {
    MethodRow<&Make<TMimeMess>>("constructor Create", 0),
    MethodRow<&MemberStub<&TMimeMess::Clear>>("procedure Clear", 0),
    MethodRow<&Mess_AddPart>("function AddPart(const PartParent: TMimePart): TMimePart", 1),
    MethodRow<&Mess_AddPartMultipart>(
        "function AddPartMultipart(const MultipartType: String; const PartParent: TMimePart): TMimePart", 2),
    MethodRow<&Mess_AddPartText>("function AddPartText(const Value: TStrings; const PartParent: TMimePart): TMimepart",
                                 2),
    MethodRow<&Mess_AddPartTextEx>(
        "function AddPartTextEx(const Value: TStrings; const PartParent: TMimePart; PartCharset: TMimeChar; Raw: "
        "Boolean; PartEncoding: TMimeEncoding): TMimepart;",
        5),
    MethodRow<&Mess_AddPartHTML>("function AddPartHTML(const Value: TStrings; const PartParent: TMimePart): TMimepart",
                                 2),
    MethodRow<&Mess_AddPartTextFromFile>(
        "function AddPartTextFromFile(const FileName: String; const PartParent: TMimePart): TMimepart", 2),
    MethodRow<&Mess_AddPartHTMLFromFile>(
        "function AddPartHTMLFromFile(const FileName: String; const PartParent: TMimePart): TMimepart", 2),
    MethodRow<&Mess_AddPartBinary>(
        "function AddPartBinary(const Stream: TStream; const FileName: string; const PartParent: TMimePart): "
        "TMimepart",
        3),
    MethodRow<&Mess_AddPartBinaryFromFile>(
        "function AddPartBinaryFromFile(const FileName: string; const PartParent: TMimePart): TMimepart", 2),
    MethodRow<&Mess_AddPartHTMLBinary>(
        "function AddPartHTMLBinary(const Stream: TStream; const FileName, Cid: string; const PartParent: "
        "TMimePart): TMimepart",
        4),
    MethodRow<&Mess_AddPartHTMLBinaryFromFile>(
        "function AddPartHTMLBinaryFromFile(const FileName, Cid: string; const PartParent: TMimePart): TMimepart", 3),
    MethodRow<&Mess_AddPartMess>("function AddPartMess(const Value: TStrings; const PartParent: TMimePart): TMimepart",
                                 2),
    MethodRow<&Mess_AddPartMessFromFile>(
        "function AddPartMessFromFile(const FileName: string; const PartParent: TMimePart): TMimepart", 2),
    MethodRow<&MemberStub<&TMimeMess::EncodeMessage>>("procedure EncodeMessage", 0),
    MethodRow<&MemberStub<&TMimeMess::DecodeMessage>>("procedure DecodeMessage", 0),
    MethodRow<&MemberStub<&TMimeMess::DecodeMessageBinary>>(
        "procedure DecodeMessageBinary(AHeader:TStrings; AData:TMemoryStream)", 2),
};

const TMemberRow kMimePartMembers[] = {
    MethodRow<&Make<TMimePart>>("constructor Create", 0),
    MethodRow<&MemberStub<&TMimePart::Assign, NilObjects>>("procedure Assign(Value: TMimePart)", 1),
    MethodRow<&MemberStub<&TMimePart::AssignSubParts, NilObjects>>("procedure AssignSubParts(Value: TMimePart)", 1),
    MethodRow<&MemberStub<&TMimePart::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TMimePart::DecodePart>>("procedure DecodePart", 0),
    MethodRow<&MemberStub<&TMimePart::DecodePartHeader>>("procedure DecodePartHeader", 0),
    MethodRow<&MemberStub<&TMimePart::EncodePart>>("procedure EncodePart", 0),
    MethodRow<&MemberStub<&TMimePart::EncodePartHeader>>("procedure EncodePartHeader", 0),
    MethodRow<&MemberStub<&TMimePart::MimeTypeFromExt>>("procedure MimeTypeFromExt(Value: string)", 1),
    MethodRow<&MemberStub<&TMimePart::GetSubPartCount>>("function GetSubPartCount: integer", 0),
    MethodRow<&MemberStub<&TMimePart::GetSubPart>>("function GetSubPart(index: integer): TMimePart", 1),
    MethodRow<&MemberStub<&TMimePart::DeleteSubPart>>("procedure DeleteSubPart(index: integer)", 1),
    MethodRow<&MemberStub<&TMimePart::ClearSubParts>>("procedure ClearSubParts", 0),
    MethodRow<&MemberStub<&TMimePart::AddSubPart>>("function AddSubPart: TMimePart", 0),
    MethodRow<&MemberStub<&TMimePart::DecomposeParts>>("procedure DecomposeParts", 0),
    MethodRow<&MemberStub<&TMimePart::DecomposePartsBinary>>(
        "procedure DecomposePartsBinary(AHeader:TStrings; AStx,AEtx: string)", 3),
    MethodRow<&MemberStub<&TMimePart::ComposeParts>>("procedure ComposeParts", 0),
    MethodRow<&MemberStub<&TMimePart::WalkPart>>("procedure WalkPart", 0),
    MethodRow<&MemberStub<&TMimePart::CanSubPart>>("function CanSubPart: boolean", 0),
};

// --- TCP servers ----------------------------------------------------------------------------------

// Made suspended; CreateSuspended False starts them at once (before the
// script can set anything).
template <class T>
Variant MakeThread(TArgs& A) {
  auto* thread = new T();
  if (!A.Bool(0)) thread->Start();
  return ResultOf(thread);
}

const TMemberRow kTCPSockServerMembers[] = {
    MethodRow<&MakeThread<TTCPSockServer>>("constructor Create(CreateSuspended: boolean)", 1),
    PropertyRow<&MemberGetter<&TTCPSockServer::Socket>>("Socket", "TTCPBlockSocket"),
    PropertyRow<&MemberGetter<&TTCPSockServer::ThreadList>>("ThreadList", "TList"),
};

const TMemberRow kTCPThreadMembers[] = {
    PropertyRow<&MemberGetter<&TTCPThread::Socket>>("Socket", "TTCPBlockSocket"),
};

const TMemberRow kSimpleTCPThreadMembers[] = {
    MethodRow<&MakeThread<TSimpleTCPThread>>("constructor Create(CreateSuspended: boolean)", 1),
};

}  // namespace

namespace vp_synapse {
std::span<const TMemberRow> CustomSSLMembers() { return kCustomSSLMembers; }
std::span<const TMemberRow> HTTPSendMembers() { return kHTTPSendMembers; }
std::span<const TMemberRow> FTPListRecMembers() { return kFTPListRecMembers; }
std::span<const TMemberRow> FTPListMembers() { return kFTPListMembers; }
std::span<const TMemberRow> FTPSendMembers() { return kFTPSendMembers; }
std::span<const TMemberRow> SMTPSendMembers() { return kSMTPSendMembers; }
std::span<const TMemberRow> POP3SendMembers() { return kPOP3SendMembers; }
std::span<const TMemberRow> IMAPSendMembers() { return kIMAPSendMembers; }
std::span<const TMemberRow> MessHeaderMembers() { return kMessHeaderMembers; }
std::span<const TMemberRow> MimeMessMembers() { return kMimeMessMembers; }
std::span<const TMemberRow> MimePartMembers() { return kMimePartMembers; }
std::span<const TMemberRow> TCPSockServerMembers() { return kTCPSockServerMembers; }
std::span<const TMemberRow> TCPThreadMembers() { return kTCPThreadMembers; }
std::span<const TMemberRow> SimpleTCPThreadMembers() { return kSimpleTCPThreadMembers; }
}  // namespace vp_synapse
