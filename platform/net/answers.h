// What the protocol clients accept from a peer, and what they send.
//
// A peer's answer is read within limits, each with its own error text: a
// line is at most MaxAnswerLine bytes, an answer holds at most
// MaxEmptyLines empty lines in a row and at most MaxHeaderLines header
// lines (HTTP), a reply at most MaxReplyLines lines (FTP, SMTP), and text
// a client keeps in memory at most MaxHeldAnswer bytes (POP3, IMAP; HTTP's
// Document and FTP's DataStream have ceilings of their own), an FTP
// listing at most MaxListingSize bytes.  Timeout bounds each wait, not the
// whole answer.
//
// A command argument, a URL or a header with CR, LF or NUL would end the
// line and start another: such a call fails with "bad argument" before
// anything is sent.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/net/blcksock.h"

inline constexpr std::size_t MaxAnswerLine = 65536;
inline constexpr Integer MaxEmptyLines = 100;
inline constexpr Integer MaxHeaderLines = 1000;
inline constexpr Integer MaxReplyLines = 10000;
inline constexpr Int64 MaxHeldAnswer = Int64(256) << 20;
// An FTP listing (its lines are parsed into FtpList).
inline constexpr Int64 MaxListingSize = 8 << 20;

// The protocol error of a refused argument.
inline constexpr const char* SBadArgument = "bad argument";

// True when a text holds CR, LF or NUL.
bool BreaksLine(std::string_view AValue);
// True when any of the texts does.
bool AnyBreaksLine(std::initializer_list<std::string_view> AValues);

// The error texts of the limits.
AnsiString SAnswerLineTooLong();
AnsiString STooManyEmptyLines();
AnsiString STooManyHeaderLines();
AnsiString STooManyReplyLines();
AnsiString SAnswerTooLarge(Int64 ALimit = MaxHeldAnswer);
AnsiString SListingTooLarge();
// Data a transfer into memory may not hold more than AMax bytes of.
AnsiString SDataTooLarge(Int64 AMax);

// TLS on a connection that spoke plain text so far (STARTTLS, STLS, AUTH
// TLS), after the server's go-ahead: false when the handshake fails, or
// when bytes came after the go-ahead in plain text (they would be taken for
// the first answers under TLS); AResultString then tells why and the
// connection is closed.
bool StartTLSOnConnection(TTCPBlockSocket* ASock, AnsiString& AResultString);

// Reads the lines of one answer from a client's socket.
class TAnswerReader {
 public:
  // ABareLF: a line may also end in LF alone (HTTP answers, RFC 9112).
  TAnswerReader(TTCPBlockSocket* ASock, Integer ATimeout, bool ABareLF = false)
      : FSock(ASock), FTimeout(ATimeout), FBareLF(ABareLF) {}

  // The next line: false (Error set) when it is longer than MaxAnswerLine
  // or the socket fails.
  bool Line(AnsiString& ALine);
  // The next line that is not empty: false after more than MaxEmptyLines
  // empty ones in a row.
  bool NonEmptyLine(AnsiString& ALine);
  // Counts one more line against ALimit: false (Error set to AText) past it.
  bool Count(Integer& ACount, Integer ALimit, const AnsiString& AText);
  // Counts ABytes more text kept in memory, each line also for the entry
  // that holds it: false (Error set) past HeldLimit.
  bool Hold(Int64 ABytes);
  Int64 HeldLimit = MaxHeldAnswer;
  // A broken limit or a malformed answer: false.
  bool Fail(const AnsiString& AText) {
    Error = AText;
    Broken = true;
    return false;
  }

  // Why the last call failed: the socket's error, or the peer's answer
  // (Broken: the connection can no longer be trusted to be in step).
  AnsiString Error;
  bool Broken = false;

 private:
  TTCPBlockSocket* FSock;
  Integer FTimeout;
  bool FBareLF;
  Int64 FHeld = 0;
};
