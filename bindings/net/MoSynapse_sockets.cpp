// Sockets and serial ports.
#include "bindings/net/MoSynapse.h"
#include "bindings/net/MoSynapse_rows.h"

namespace {

using namespace vp_synapse;

// A property that scripts may only write.
template <auto ASet>
constexpr TMemberRow WriteOnlyRow(const char* AName, const char* ATypeName) {
  using T = typename vp_detail::TSetterShape<decltype(ASet)>::Self;
  TMemberRow row{.Kind = mrProperty, .Text = AName, .TypeName = ATypeName};
  row.Set = &vp_detail::SetThunk<ASet>;
  row.Target = vp_detail::StubTarget<T>();
  return row;
}

template <class C>
using IO = TBlockIO<C>;

// --- TBlockSocket ---------------------------------------------------------------------------------

using TBS = TBlockSocket;

// The accepted connection's handle, typed Pointer for scripts.
Variant Socket_Accept(TBlockSocket& Self, TArgs&) { return static_cast<Int64>(Self.Accept()); }
void Socket_LineBufferSet(TBlockSocket& Self, const Variant& AValue) { Self.SetLineBuffer(VarToStr(AValue)); }

const TMemberRow kBlockSocketMembers[] = {
    MethodRow<&Make<TBlockSocket>>("constructor Create", 0),
    MethodRow<&Make<TBlockSocket>>("constructor CreateAlternate(Stub: string)", 1),
    MethodRow<&MemberStub<&TBS::CreateSocket>>("procedure CreateSocket", 0),
    MethodRow<&MemberStub<&TBS::CreateSocketByName>>("procedure CreateSocketByName(const Value: String)", 1),
    MethodRow<&MemberStub<&TBS::CloseSocket>>("procedure CloseSocket", 0),
    MethodRow<&MemberStub<&TBS::AbortSocket>>("procedure AbortSocket", 0),
    MethodRow<&MemberStub<&TBS::Bind>>("procedure Bind(IP, Port: string)", 2),
    MethodRow<&MemberStub<&TBS::Connect>>("procedure Connect(IP, Port: string)", 2),
    MethodRow<&MemberStub<&TBS::Listen>>("procedure Listen", 0),
    MethodRow<&Socket_Accept>("function Accept: Pointer", 0),
    MethodRow<&MemberStub<&TBS::SetLinger>>("procedure SetLinger(Enable: Boolean; Linger: Integer)", 2),
    MethodRow<&MemberStub<&TBS::GetSinLocal>>("procedure GetSinLocal", 0),
    MethodRow<&MemberStub<&TBS::GetSinRemote>>("procedure GetSinRemote", 0),
    MethodRow<&MemberStub<&TBS::GetSins>>("procedure GetSins", 0),
    MethodRow<&MemberStub<&TBS::ResetLastError>>("procedure ResetLastError", 0),
    MethodRow<&MemberStub<&TBS::SockCheck>>("function SockCheck(SockResult: Integer): Integer", 1),
    MethodRow<&MemberStub<&TBS::ExceptCheck>>("procedure ExceptCheck", 0),
    MethodRow<&MemberStub<&TBS::LocalName>>("function LocalName: string", 0),
    MethodRow<&MemberStub<&TBS::ResolveNameToIP>>("procedure ResolveNameToIP(Name: string; const IPList: TStrings)", 2),
    MethodRow<&MemberStub<&TBS::ResolveName>>("function ResolveName(Name: string): string", 1),
    MethodRow<&MemberStub<&TBS::ResolveIPToName>>("function ResolveIPToName(IP: string): string", 1),
    MethodRow<&MemberStub<&TBS::ResolvePort>>("function ResolvePort(Port: string): Word", 1),
    MethodRow<&MemberStub<&TBS::SetRemoteSin>>("procedure SetRemoteSin(IP, Port: string)", 2),
    MethodRow<&MemberStub<&TBS::GetLocalSinIP>>("function GetLocalSinIP: string; virtual", 0),
    MethodRow<&MemberStub<&TBS::GetRemoteSinIP>>("function GetRemoteSinIP: string", 0),
    MethodRow<&MemberStub<&TBS::GetLocalSinPort>>("function GetLocalSinPort: Integer", 0),
    MethodRow<&MemberStub<&TBS::GetRemoteSinPort>>("function GetRemoteSinPort: Integer", 0),
    MethodRow<&MemberStub<&TBS::CanRead>>("function CanRead(Timeout: Integer): Boolean", 1),
    MethodRow<&MemberStub<&TBS::CanReadEx>>("function CanReadEx(Timeout: Integer): Boolean", 1),
    MethodRow<&MemberStub<&TBS::CanWrite>>("function CanWrite(Timeout: Integer): Boolean", 1),
    MethodRow<&MemberStub<&TBS::EnableReuse>>("procedure EnableReuse(Value: Boolean)", 1),
    MethodRow<&MemberStub<&TBS::SetTimeout>>("procedure SetTimeout(Timeout: Integer)", 1),
    MethodRow<&MemberStub<&TBS::SetSendTimeout>>("procedure SetSendTimeout(Timeout: Integer)", 1),
    MethodRow<&MemberStub<&TBS::SetRecvTimeout>>("procedure SetRecvTimeout(Timeout: Integer)", 1),
    MethodRow<&MemberStub<&TBS::GetSocketType>>("function GetSocketType: integer", 0),
    MethodRow<&MemberStub<&TBS::GetSocketProtocol>>("function GetSocketProtocol: integer", 0),
    MethodRow<&On<TBS, &IO<TBS>::RecvByte>>("function RecvByte(Timeout: Integer): Byte", 1),
    MethodRow<&On<TBS, &IO<TBS>::RecvInteger>>("function RecvInteger(Timeout: Integer): Integer", 1),
    MethodRow<&On<TBS, &IO<TBS>::RecvString>>("function RecvString(Timeout: Integer): AnsiString", 1),
    MethodRow<&On<TBS, &IO<TBS>::RecvTerminated>>(
        "function RecvTerminated(Timeout: Integer; const Terminator: AnsiString): AnsiString", 2),
    MethodRow<&On<TBS, &IO<TBS>::RecvPacket>>("function RecvPacket(Timeout: Integer): AnsiString", 1),
    MethodRow<&On<TBS, &IO<TBS>::RecvBlock>>("function RecvBlock(Timeout: Integer): AnsiString", 1),
    MethodRow<&On<TBS, &IO<TBS>::RecvStreamRaw>>("procedure RecvStreamRaw(const Stream: TStream; Timeout: Integer)", 2),
    MethodRow<&On<TBS, &IO<TBS>::RecvStreamSize>>(
        "procedure RecvStreamSize(const Stream: TStream; Timeout: Integer; Size: Integer)", 3),
    MethodRow<&On<TBS, &IO<TBS>::RecvStream>>("procedure RecvStream(const Stream: TStream; Timeout: Integer)", 2),
    MethodRow<&MemberStub<&TBS::WaitingData>>("function WaitingData: Integer", 0),
    MethodRow<&On<TBS, &IO<TBS>::WaitingDataEx>>("function WaitingDataEx: Integer", 0),
    MethodRow<&On<TBS, &IO<TBS>::SendString>>("procedure SendString(Data: AnsiString)", 1),
    MethodRow<&On<TBS, &IO<TBS>::SendByte>>("procedure SendByte(Data: Byte)", 1),
    MethodRow<&On<TBS, &IO<TBS>::SendInteger>>("procedure SendInteger(Data: integer)", 1),
    MethodRow<&On<TBS, &IO<TBS>::SendBlock>>("procedure SendBlock(const Data: AnsiString)", 1),
    MethodRow<&On<TBS, &IO<TBS>::SendStreamRaw>>("procedure SendStreamRaw(const Stream: TStream)", 1),
    MethodRow<&On<TBS, &IO<TBS>::SendStream>>("procedure SendStream(const Stream: TStream)", 1),
    PropertyRow<&MemberGetter<&TBS::LastError>>("LastError", "Integer"),
    PropertyRow<&MemberGetter<&TBS::LastErrorDesc>>("LastErrorDesc", "string"),
    PropertyRow<&MemberGetter<&TBlockSocket::LineBuffer>, &Socket_LineBufferSet>("LineBuffer", "AnsiString"),
    PropertyRow<&MemberGetter<&TBS::SizeRecvBuffer>, &MemberSetter<&TBS::SetSizeRecvBuffer>>("SizeRecvBuffer",
                                                                                             "Integer"),
    PropertyRow<&MemberGetter<&TBS::SizeSendBuffer>, &MemberSetter<&TBS::SetSizeSendBuffer>>("SizeSendBuffer",
                                                                                             "Integer"),
    PropertyRow<&MemberGetter<&TBS::NonBlockMode>, &MemberSetter<&TBS::SetNonBlockMode>>("NonBlockMode", "Boolean"),
    PropertyRow<&MemberGetter<&TBS::TTL>, &MemberSetter<&TBS::SetTTL>>("TTL", "Integer"),
    PropertyRow<&MemberGetter<&TBS::IP6used>>("IP6used", "Boolean"),
    // The full 64-bit counts.
    PropertyRow<&MemberGetter<&TBS::RecvCounter>>("RecvCounter", "Integer"),
    PropertyRow<&MemberGetter<&TBS::SendCounter>>("SendCounter", "Integer"),
    PropertyRow<&MemberGetter<&TBS::Socket>, &MemberSetter<&TBS::SetSocket>>("Socket", "LongInt"),
};

// --- TSocksBlockSocket, TTCPBlockSocket, TUDPBlockSocket ------------------------------------------

const TMemberRow kSocksBlockSocketMembers[] = {
    MethodRow<&Make<TSocksBlockSocket>>("constructor Create", 0),
    MethodRow<&MemberStub<&TSocksBlockSocket::SocksOpen>>("function SocksOpen: Boolean", 0),
    MethodRow<&MemberStub<&TSocksBlockSocket::SocksRequest>>(
        "function SocksRequest(Cmd: Byte; const IP, Port: string): Boolean", 3),
    MethodRow<&MemberStub<&TSocksBlockSocket::SocksResponse>>("function SocksResponse: Boolean", 0),
    PropertyRow<&MemberGetter<&TSocksBlockSocket::UsingSocks>>("UsingSocks", "Boolean"),
    PropertyRow<&MemberGetter<&TSocksBlockSocket::SocksLastError>>("SocksLastError", "integer"),
};

const TMemberRow kTCPBlockSocketMembers[] = {
    MethodRow<&Make<TTCPBlockSocket>>("constructor Create", 0),
    MethodRow<&MemberStub<&TTCPBlockSocket::SSLDoConnect>>("procedure SSLDoConnect", 0),
    MethodRow<&MemberStub<&TTCPBlockSocket::SSLDoShutdown>>("procedure SSLDoShutdown", 0),
    MethodRow<&MemberStub<&TTCPBlockSocket::SSLAcceptConnection>>("function SSLAcceptConnection: Boolean", 0),
    PropertyRow<&MemberGetter<&TTCPBlockSocket::SSL>>("SSL", "TCustomSSL"),
    PropertyRow<&MemberGetter<&TTCPBlockSocket::HTTPTunnel>>("HTTPTunnel", "Boolean"),
};

const TMemberRow kUDPBlockSocketMembers[] = {
    MethodRow<&Make<TUDPBlockSocket>>("Constructor Create", 0),
    MethodRow<&MemberStub<&TUDPBlockSocket::EnableBroadcast>>("procedure EnableBroadcast(Value: Boolean)", 1),
    MethodRow<&MemberStub<&TUDPBlockSocket::AddMulticast>>("procedure AddMulticast(MCastIP:string)", 1),
    MethodRow<&MemberStub<&TUDPBlockSocket::DropMulticast>>("procedure DropMulticast(MCastIP:string)", 1),
    MethodRow<&MemberStub<&TUDPBlockSocket::EnableMulticastLoop>>("procedure EnableMulticastLoop(Value: Boolean)", 1),
    PropertyRow<&MemberGetter<&TUDPBlockSocket::MulticastTTL>, &MemberSetter<&TUDPBlockSocket::SetMulticastTTL>>(
        "MulticastTTL", "Integer"),
};

const TMemberRow kSynaOptionMembers[] = {
    PropertyRow<&FieldGet<&TSynaOption::Option>, &FieldSet<&TSynaOption::Option>>("Option", "TSynaOptionType"),
    PropertyRow<&FieldGet<&TSynaOption::Enabled>, &FieldSet<&TSynaOption::Enabled>>("Enabled", "Boolean"),
    PropertyRow<&FieldGet<&TSynaOption::Value>, &FieldSet<&TSynaOption::Value>>("Value", "Integer"),
};

// --- TBlockSerial ---------------------------------------------------------------------------------

using TSer = TBlockSerial;

Variant Serial_GetVersion(TSer&, TArgs&) { return TBlockSerial::GetVersion(); }
Variant Serial_GetErrorDescr(TSer&, TArgs& A) { return TBlockSerial::GetErrorDescr(A.Int(0)); }

// The settings record's fields, each at its own width; the two declared
// word that are 32-bit fields keep their full value.
template <auto F>
Variant DcbGet(TSer& Self) {
  using T = typename TFieldTraits<decltype(F)>::Type;
  if constexpr (std::is_same_v<T, char>)
    return AnsiString(1, Self.DCB.*F);
  else
    return ResultOf(Self.DCB.*F);
}
template <auto F>
void DcbSet(TSer& Self, const Variant& AValue) {
  typename TFieldTraits<decltype(F)>::Type value{};
  vp_detail::FromScriptValue(value, AValue);
  Self.DCB.*F = value;
}
template <auto F>
constexpr TMemberRow DcbRow(const char* AName, const char* ATypeName) {
  return PropertyRow<&DcbGet<F>, &DcbSet<F>>(AName, ATypeName);
}

const TMemberRow kBlockSerialMembers[] = {
    MethodRow<&Make<TBlockSerial>>("constructor Create", 0),
    MethodRow<&Serial_GetVersion>("function GetVersion: string", 0),
    MethodRow<&MemberStub<&TSer::CloseSocket>>("procedure CloseSocket", 0),
    MethodRow<&MemberStub<&TSer::Config>>(
        "procedure Config(baud, bits: integer; parity: char; stop: integer; softflow, hardflow: boolean)", 6),
    MethodRow<&MemberStub<&TSer::Connect>>("procedure Connect(comport: string)", 1),
    MethodRow<&MemberStub<&TSer::SetCommState>>("procedure SetCommState", 0),
    MethodRow<&MemberStub<&TSer::GetCommState>>("procedure GetCommState", 0),
    MethodRow<&On<TSer, &IO<TSer>::SendByte>>("procedure SendByte(data: byte)", 1),
    MethodRow<&On<TSer, &IO<TSer>::SendString>>("procedure SendString(data: AnsiString)", 1),
    MethodRow<&On<TSer, &IO<TSer>::SendInteger>>("procedure SendInteger(Data: integer)", 1),
    MethodRow<&On<TSer, &IO<TSer>::SendBlock>>("procedure SendBlock(const Data: AnsiString)", 1),
    MethodRow<&On<TSer, &IO<TSer>::SendStreamRaw>>("procedure SendStreamRaw(const Stream: TStream)", 1),
    MethodRow<&On<TSer, &IO<TSer>::SendStream>>("procedure SendStream(const Stream: TStream)", 1),
    MethodRow<&On<TSer, &IO<TSer>::SendStreamIndy>>("procedure SendStreamIndy(const Stream: TStream)", 1),
    MethodRow<&On<TSer, &IO<TSer>::RecvPacket>>("function RecvPacket(Timeout: Integer): AnsiString", 1),
    MethodRow<&On<TSer, &IO<TSer>::RecvByte>>("function RecvByte(timeout: integer): byte", 1),
    MethodRow<&On<TSer, &IO<TSer>::RecvTerminated>>(
        "function RecvTerminated(Timeout: Integer; const Terminator: AnsiString): AnsiString", 2),
    MethodRow<&On<TSer, &IO<TSer>::RecvString>>("function Recvstring(timeout: integer): AnsiString", 1),
    MethodRow<&On<TSer, &IO<TSer>::RecvInteger>>("function RecvInteger(Timeout: Integer): Integer", 1),
    MethodRow<&On<TSer, &IO<TSer>::RecvBlock>>("function RecvBlock(Timeout: Integer): AnsiString", 1),
    MethodRow<&On<TSer, &IO<TSer>::RecvStreamRaw>>("procedure RecvStreamRaw(const Stream: TStream; Timeout: Integer)",
                                                   2),
    MethodRow<&On<TSer, &IO<TSer>::RecvStreamSize>>(
        "procedure RecvStreamSize(const Stream: TStream; Timeout: Integer; Size: Integer)", 3),
    MethodRow<&On<TSer, &IO<TSer>::RecvStream>>("procedure RecvStream(const Stream: TStream; Timeout: Integer)", 2),
    MethodRow<&On<TSer, &IO<TSer>::RecvStreamIndy>>(
        "procedure RecvStreamIndy(const Stream: TStream; Timeout: Integer)", 2),
    MethodRow<&MemberStub<&TSer::WaitingData>>("function WaitingData: integer", 0),
    MethodRow<&On<TSer, &IO<TSer>::WaitingDataEx>>("function WaitingDataEx: integer", 0),
    MethodRow<&MemberStub<&TSer::SendingData>>("function SendingData: integer", 0),
    MethodRow<&MemberStub<&TSer::EnableRTSToggle>>("procedure EnableRTSToggle(value: boolean)", 1),
    MethodRow<&MemberStub<&TSer::Flush>>("procedure Flush", 0),
    MethodRow<&MemberStub<&TSer::Purge>>("procedure Purge", 0),
    MethodRow<&MemberStub<&TSer::CanRead>>("function CanRead(Timeout: integer): boolean", 1),
    MethodRow<&MemberStub<&TSer::CanWrite>>("function CanWrite(Timeout: integer): boolean", 1),
    MethodRow<&MemberStub<&TSer::CanReadEx>>("function CanReadEx(Timeout: integer): boolean", 1),
    MethodRow<&MemberStub<&TSer::ModemStatus>>("function ModemStatus: integer", 0),
    MethodRow<&MemberStub<&TSer::SetBreak>>("procedure SetBreak(Duration: integer)", 1),
    MethodRow<&MemberStub<&TSer::ATCommand>>("function ATCommand(value: AnsiString): AnsiString", 1),
    MethodRow<&MemberStub<&TSer::ATConnect>>("function ATConnect(value: AnsiString): AnsiString", 1),
    MethodRow<&MemberStub<&TSer::SerialCheck>>("function SerialCheck(SerialResult: integer): integer", 1),
    MethodRow<&MemberStub<&TSer::ExceptCheck>>("procedure ExceptCheck", 0),
    MethodRow<&MemberStub<&TSer::SetSynaError>>("procedure SetSynaError(ErrNumber: integer)", 1),
    MethodRow<&MemberStub<&TSer::RaiseSynaError>>("procedure RaiseSynaError(ErrNumber: integer)", 1),
    MethodRow<&MemberStub<&TSer::cpomComportAccessible>>("function cpomComportAccessible: boolean", 0),
    MethodRow<&MemberStub<&TSer::cpomReleaseComport>>("procedure cpomReleaseComport", 0),
    MethodRow<&Serial_GetErrorDescr>("function GetErrorDescr(ErrorCode: integer): string", 1),
    PropertyRow<&MemberGetter<&TSer::Device>>("Device", "string"),
    PropertyRow<&MemberGetter<&TSer::LastError>>("LastError", "integer"),
    PropertyRow<&MemberGetter<&TSer::LastErrorDesc>>("LastErrorDesc", "string"),
    PropertyRow<&MemberGetter<&TSer::ATResult>>("ATResult", "Boolean"),
    WriteOnlyRow<&MemberSetter<&TSer::SetRTS>>("RTS", "Boolean"),
    PropertyRow<&MemberGetter<&TSer::CTS>>("CTS", "Boolean"),
    WriteOnlyRow<&MemberSetter<&TSer::SetDTR>>("DTR", "Boolean"),
    PropertyRow<&MemberGetter<&TSer::DSR>>("DSR", "Boolean"),
    PropertyRow<&MemberGetter<&TSer::Carrier>>("Carrier", "Boolean"),
    PropertyRow<&MemberGetter<&TSer::Ring>>("Ring", "Boolean"),
    PropertyRow<&MemberGetter<&TSer::InstanceActive>>("InstanceActive", "Boolean"),
    PropertyRow<&FieldGet<&TSer::MaxSendBandwidth>, &FieldSet<&TSer::MaxSendBandwidth>>("MaxSendBandwidth",
                                                                                        "Integer"),
    PropertyRow<&FieldGet<&TSer::MaxRecvBandwidth>, &FieldSet<&TSer::MaxRecvBandwidth>>("MaxRecvBandwidth",
                                                                                        "Integer"),
    WriteOnlyRow<&MemberSetter<&TSer::SetBandwidth>>("MaxBandwidth", "Integer"),
    PropertyRow<&MemberGetter<&TSer::SizeRecvBuffer>, &MemberSetter<&TSer::SetSizeRecvBuffer>>("SizeRecvBuffer",
                                                                                               "integer"),
    DcbRow<&TDCB::DCBlength>("DCB_DCBlength", "word"),
    DcbRow<&TDCB::BaudRate>("DCB_BaudRate", "word"),
    DcbRow<&TDCB::Flags>("DCB_Flags", "Longint"),
    DcbRow<&TDCB::wReserved>("DCB_wReserved", "word"),
    DcbRow<&TDCB::XonLim>("DCB_XonLim", "word"),
    DcbRow<&TDCB::XoffLim>("DCB_XoffLim", "word"),
    DcbRow<&TDCB::ByteSize>("DCB_ByteSize", "byte"),
    DcbRow<&TDCB::Parity>("DCB_Parity", "byte"),
    DcbRow<&TDCB::StopBits>("DCB_StopBits", "byte"),
    DcbRow<&TDCB::XonChar>("DCB_XonChar", "Char"),
    DcbRow<&TDCB::XoffChar>("DCB_XoffChar", "Char"),
    DcbRow<&TDCB::ErrorChar>("DCB_ErrorChar", "Char"),
    DcbRow<&TDCB::EofChar>("DCB_EofChar", "Char"),
    DcbRow<&TDCB::EvtChar>("DCB_EvtChar", "Char"),
    DcbRow<&TDCB::wReserved1>("DCB_wReserved1", "word"),
};

}  // namespace

namespace vp_synapse {
std::span<const TMemberRow> SynaOptionMembers() { return kSynaOptionMembers; }
std::span<const TMemberRow> BlockSocketMembers() { return kBlockSocketMembers; }
std::span<const TMemberRow> SocksBlockSocketMembers() { return kSocksBlockSocketMembers; }
std::span<const TMemberRow> TCPBlockSocketMembers() { return kTCPBlockSocketMembers; }
std::span<const TMemberRow> UDPBlockSocketMembers() { return kUDPBlockSocketMembers; }
std::span<const TMemberRow> BlockSerialMembers() { return kBlockSerialMembers; }
}  // namespace vp_synapse
