#include "host/debuglink.h"

#include <limits>

#include "platform/app/application.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/invariant.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TDebuggerLink)

// --- Breakpoints ------------------------------------------------------------------------------

bool TBreakpointList::Parse(std::string_view AEntry, AnsiString& AUnitKey, LongInt& ARow) {
  const std::size_t equals = AEntry.rfind('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  std::string_view row = AEntry.substr(equals + 1);
  bool negative = false;
  if (!row.empty() && (row[0] == '-' || row[0] == '+')) {
    negative = row[0] == '-';
    row.remove_prefix(1);
  }
  if (row.empty()) return false;
  Int64 value = 0;
  for (char c : row) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > static_cast<Int64>(std::numeric_limits<LongInt>::max()) + 1) return false;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<LongInt>::min() || value > std::numeric_limits<LongInt>::max()) return false;
  AUnitKey = Utf8LowerCase(AEntry.substr(0, equals));
  ARow = static_cast<LongInt>(value);
  return true;
}

Integer TBreakpointList::FindUnit(const AnsiString& AKey) const {
  for (std::size_t i = 0; i < FUnits.size(); ++i)
    if (FUnits[i].Key == AKey) return static_cast<Integer>(i);
  return -1;
}

bool TBreakpointList::Add(std::string_view AEntry) {
  AnsiString key;
  LongInt row;
  if (!Parse(AEntry, key, row)) return false;
  Integer unit = FindUnit(key);
  if (unit < 0) {
    FUnits.push_back({key, {}});
    unit = static_cast<Integer>(FUnits.size() - 1);
    // Names met before may belong to the new unit.
    ForgetNames();
  }
  FUnits[static_cast<std::size_t>(unit)].Rows.push_back(row);
  ++FCount;
  return true;
}

bool TBreakpointList::Remove(std::string_view AEntry) {
  AnsiString key;
  LongInt row;
  if (!Parse(AEntry, key, row)) return false;
  const Integer unit = FindUnit(key);
  if (unit < 0) return false;
  std::vector<LongInt>& rows = FUnits[static_cast<std::size_t>(unit)].Rows;
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    if (*it != row) continue;
    rows.erase(it);
    --FCount;
    if (rows.empty()) {
      FUnits.erase(FUnits.begin() + unit);
      ForgetNames();
    }
    return true;
  }
  return false;
}

Integer TBreakpointList::UnitOfName(const AnsiString& AUnitName) {
  for (const TSeenName& seen : FSeen)
    if (seen.Name == AUnitName) return seen.Unit;
  FSeen.push_back({AUnitName, FindUnit(Utf8LowerCase(AUnitName))});
  return FSeen.back().Unit;
}

void TBreakpointList::ForgetNames() {
  FSeen.clear();
  FSlots.fill(TNameSlot{});
}

// --- The link ---------------------------------------------------------------------------------

namespace {
TDebuggerLink* CurrentLink = nullptr;
}  // namespace

TDebuggerLink* TDebuggerLink::Current() { return CurrentLink; }

TDebuggerLink::TDebuggerLink(TComponent* AOwner)
    : TComponent(AOwner), FServer(new TSimpleIPCServer(this)), FClient(new TSimpleIPCClient(this)) {
  FServer->OnDisconnect = TNotifyEvent::Of<&TDebuggerLink::ServerConnectionGone>(this);
  FClient->OnDisconnect = TNotifyEvent::Of<&TDebuggerLink::ClientGone>(this);
  CurrentLink = this;
}

void TDebuggerLink::BeforeDestruction() {
  Close();
  if (CurrentLink == this) CurrentLink = nullptr;
  inherited::BeforeDestruction();
}

void TDebuggerLink::Open(const AnsiString& AServerName) {
  FServer->ServerID = GUIDToString(CreateGUID());
  FServer->StartServer();
  FClient->ServerID = AServerName;
  FClient->Connect();
  FUp = true;
  Send("0:" + FServer->ServerID);
}

void TDebuggerLink::Close() {
  if (FClient->Active()) FClient->SendStringMessage("9:");
  FUp = false;
  Paused = false;
  FClient->Disconnect();
  FServer->StopServer();
}

namespace {

// The mark that ends a text cut to fit one frame ("…").
constexpr std::string_view kCutMark = "\xE2\x80\xA6";

}  // namespace

AnsiString FitDebugFrame(const AnsiString& AText) {
  if (AText.size() <= IPCMaxFrame) return AText;
  // Cut before a UTF-8 continuation byte never: the text ends at the start
  // of a character, then the mark follows.
  std::size_t end = IPCMaxFrame - kCutMark.size();
  while (end > 0 && (static_cast<unsigned char>(AText[end]) & 0xC0) == 0x80) --end;
  AnsiString fitted = AText.substr(0, end);
  fitted += kCutMark;
  VP_INVARIANT(fitted.size() <= IPCMaxFrame, "a frame the machine sends fits the link's limit");
  return fitted;
}

void TDebuggerLink::Send(const AnsiString& AText) {
  // A frame past the limit would make the environment close the link.
  if (FClient->Active() && !FClient->SendStringMessage(FitDebugFrame(AText))) Lose();
}

void TDebuggerLink::Dispatch(std::string_view AText) {
  const std::size_t colon = AText.find(':');
  if (colon == std::string_view::npos || !IsValidUtf8(AText)) return;
  const std::string_view code = AText.substr(0, colon), payload = AText.substr(colon + 1);
  if (code == "9") {
    Paused = false;
    Step = false;
  } else if (code == "8") {
    if (Paused) {
      Step = true;
      Paused = false;
    }
  } else if (code == "5") {
    Breakpoints.Add(payload);
  } else if (code == "6") {
    Breakpoints.Remove(payload);
  }
  // "4:" and every other code: nothing.
}

void TDebuggerLink::Stop(const AnsiString& AUnitName, LongInt ACol, LongInt ARow) {
  Paused = true;
  Send("5:" + AUnitName + "=" + IntToStr(ACol + 1) + "," + IntToStr(ARow + 1));
  // The loop goes on meanwhile: windows, timers and script handlers run, and
  // the environment's messages arrive; one "9:" ends every stop.
  while (Paused && FUp) Application->HandleMessage();
}

void TDebuggerLink::ClientGone(TObject*) { Lose(); }

// The environment's client connections: the link goes with the last one.
void TDebuggerLink::ServerConnectionGone(TObject*) {
  if (FServer->ConnectionCount() == 0) Lose();
}

void TDebuggerLink::Lose() {
  if (!FUp) return;
  FUp = false;
  Paused = false;
  Step = false;
  FClient->Disconnect();
  FServer->StopServer();
}
