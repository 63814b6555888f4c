// The link to a development environment that debugs the script: the
// machine's own IPC server (its id goes to the environment in "0:"), the
// client connected to the environment's server, the breakpoints and the
// paused and step flags that the environment's messages set, and the stop
// before a statement.  docs/debugger-link.md describes the messages and the
// transport.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/ipc/simpleipc.h"

// AText as one frame of the link holds it: a text past IPCMaxFrame bytes
// is cut at the start of a UTF-8 character and ends with "…".
AnsiString FitDebugFrame(const AnsiString& AText);

// Breakpoints, each a unit name (lower case) and a 0-based row.  Entries are
// kept by unit, so the check before a statement converts no text.
class TBreakpointList {
 public:
  // An entry "unit=row": the unit part before the last "=" (not empty),
  // lower-cased; the row after it, a decimal integer.  False when the entry
  // does not parse.
  static bool Parse(std::string_view AEntry, AnsiString& AUnitKey, LongInt& ARow);
  // Adds the entry (the same entry may be added twice); false when it does
  // not parse and nothing was added.
  bool Add(std::string_view AEntry);
  // Removes one breakpoint equal to the entry's parsed form; false when
  // there was none or the entry does not parse.
  bool Remove(std::string_view AEntry);
  bool Empty() const { return FCount == 0; }
  Integer Count() const { return FCount; }
  // A breakpoint is set at ARow of the unit named AUnitName, in any letter
  // case.  The name is remembered by its address and not compared again: it
  // must keep its place and text until ForgetNames, as the unit name that
  // each statement holds does for the life of its compilation.
  bool Contains(const AnsiString& AUnitName, LongInt ARow) {
    TNameSlot& slot = FSlots[(reinterpret_cast<std::uintptr_t>(&AUnitName) >> 4) % FSlots.size()];
    if (slot.Name != &AUnitName) {
      slot.Name = &AUnitName;
      slot.Unit = UnitOfName(AUnitName);
    }
    if (slot.Unit < 0) return false;
    for (LongInt row : FUnits[static_cast<std::size_t>(slot.Unit)].Rows)
      if (row == ARow) return true;
    return false;
  }
  // Forgets the unit names met: before a compilation, whose statements may
  // take the places of the previous ones.
  void ForgetNames();

 private:
  struct TUnitRows {
    AnsiString Key;
    std::vector<LongInt> Rows;
  };
  // A unit name as the compiler passed it, with the index of its rows in
  // FUnits (-1: none).
  struct TSeenName {
    AnsiString Name;
    Integer Unit;
  };
  struct TNameSlot {
    const AnsiString* Name = nullptr;
    Integer Unit = -1;
  };
  Integer UnitOfName(const AnsiString& AUnitName);
  Integer FindUnit(const AnsiString& AKey) const;

  std::vector<TUnitRows> FUnits;
  std::vector<TSeenName> FSeen;
  // The unit names met, by their address.
  std::array<TNameSlot, 64> FSlots;
  Integer FCount = 0;
};

// The link.  Made when the command line asks for it; Open connects it.
class TDebuggerLink : public TComponent {
  VP_CLASS(TDebuggerLink, TComponent)
 public:
  explicit TDebuggerLink(TComponent* AOwner);
  void BeforeDestruction() override;

  // Starts the own server under a new GUID, connects the client to the
  // environment's server AServerName and sends "0:" with the own server's
  // id.  Raises EIPCError (an unsafe IPC folder, no such server, a server of
  // another user).  Wire the server's message events before.
  void Open(const AnsiString& AServerName);
  // Sends "9:" while connected, disconnects the client, stops the server.
  void Close();
  // The link is connected and has not been lost.
  bool Up() const { return FUp; }
  // Sends one message while the client is connected; a failed send loses
  // the link.
  void Send(const AnsiString& AText);

  // Acts on one text received from the environment:
  //   "9:" continue (clears the paused and step flags),
  //   "8:" step (while paused: clears the paused flag, sets the step flag),
  //   "5:" + entry adds a breakpoint, "6:" + entry removes one,
  //   "4:" is accepted and does nothing.
  // Anything else (no colon, another code, an entry that does not parse,
  // text that is not UTF-8) is ignored.
  void Dispatch(std::string_view AText);

  // Before every statement: a breakpoint at the row sets the step flag; with
  // the step flag set the program stops ("5:" + unit=column,row, 1-based)
  // and waits in the application's loop until "9:" or "8:" arrives or the
  // link is lost.
  void BeforeStatement(const AnsiString& AUnitName, LongInt ACol, LongInt ARow) {
    if (!FUp) return;
    if (!Breakpoints.Empty() && Breakpoints.Contains(AUnitName, ARow)) Step = true;
    if (Step) Stop(AUnitName, ACol, ARow);
  }

  TSimpleIPCServer* Server() const { return FServer; }
  TSimpleIPCClient* Client() const { return FClient; }

  bool Paused = false;
  bool Step = false;
  TBreakpointList Breakpoints;

  // The link that exists, for the application's exception handler, which
  // outlives the host; nil when there is none.
  static TDebuggerLink* Current();

 private:
  void Stop(const AnsiString& AUnitName, LongInt ACol, LongInt ARow);
  // A connection of the link ended: acts as "9:" and drops the link.
  void ClientGone(TObject* Sender);
  void ServerConnectionGone(TObject* Sender);
  void Lose();

  TSimpleIPCServer* FServer;
  TSimpleIPCClient* FClient;
  bool FUp = false;
};
