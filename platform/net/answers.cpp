#include "platform/net/answers.h"

#include <algorithm>

#include "platform/rtl/sysutils.h"

namespace {
// What a string list keeps for a line beside its text.
constexpr Int64 kLineEntry = 48;
}  // namespace

bool BreaksLine(std::string_view AValue) {
  return std::any_of(AValue.begin(), AValue.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool AnyBreaksLine(std::initializer_list<std::string_view> AValues) {
  return std::any_of(AValues.begin(), AValues.end(), [](std::string_view v) { return BreaksLine(v); });
}

AnsiString SAnswerLineTooLong() { return "Answer line longer than " + IntToStr(Int64(MaxAnswerLine)) + " bytes"; }
AnsiString STooManyEmptyLines() { return "Answer with more than " + IntToStr(MaxEmptyLines) + " empty lines in a row"; }
AnsiString STooManyHeaderLines() { return "Answer with more than " + IntToStr(MaxHeaderLines) + " header lines"; }
AnsiString STooManyReplyLines() { return "Reply with more than " + IntToStr(MaxReplyLines) + " lines"; }
AnsiString SAnswerTooLarge(Int64 ALimit) { return "Answer larger than " + IntToStr(ALimit) + " bytes"; }
AnsiString SListingTooLarge() { return "Listing larger than " + IntToStr(MaxListingSize) + " bytes"; }
AnsiString SDataTooLarge(Int64 AMax) { return "Data larger than " + IntToStr(AMax) + " bytes"; }

bool StartTLSOnConnection(TTCPBlockSocket* ASock, AnsiString& AResultString) {
  ASock->SSLDoConnect();
  if (ASock->LastError() == 0) return true;
  AResultString = ASock->LastErrorDesc();
  ASock->CloseSocket();
  return false;
}

bool TAnswerReader::Line(AnsiString& ALine) {
  if (FBareLF) {
    // Up to LF, the CR before it dropped (one byte more for it).
    ALine = FSock->RecvTerminatedMax(FTimeout, "\n", MaxAnswerLine + 1);
    if (FSock->LastError() == 0) {
      if (!ALine.empty() && ALine.back() == '\r') ALine.pop_back();
      if (ALine.size() > MaxAnswerLine) return Fail(SAnswerLineTooLong());
      return true;
    }
  } else {
    ALine = FSock->RecvTerminatedMax(FTimeout, "\r\n", MaxAnswerLine);
  }
  if (FSock->LastError() == 0) return true;
  if (FSock->LastError() == WSAENOBUFS) return Fail(SAnswerLineTooLong());
  Error = FSock->LastErrorDesc();
  return false;
}

bool TAnswerReader::NonEmptyLine(AnsiString& ALine) {
  for (Integer empty = 0;; ++empty) {
    if (!Line(ALine)) return false;
    if (!ALine.empty()) return true;
    if (empty >= MaxEmptyLines) return Fail(STooManyEmptyLines());
  }
}

bool TAnswerReader::Count(Integer& ACount, Integer ALimit, const AnsiString& AText) {
  if (++ACount > ALimit) return Fail(AText);
  return true;
}

bool TAnswerReader::Hold(Int64 ABytes) {
  FHeld += ABytes + kLineEntry;
  if (FHeld > HeldLimit) return Fail(SAnswerTooLarge(HeldLimit));
  return true;
}
