#include "platform/net/ftplist.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/net/ownedpart.h"
#include "platform/net/synautil.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TFTPListRec)
VP_IMPLEMENT_CLASS(TFTPList)

void TFTPListRec::Assign(TFTPListRec* AValue) {
  if (!AValue) return;
  FileName = AValue->FileName;
  Directory = AValue->Directory;
  Readable = AValue->Readable;
  FileSize = AValue->FileSize;
  FileTime = AValue->FileTime;
  OriginalLine = AValue->OriginalLine;
  Mask = AValue->Mask;
  Permission = AValue->Permission;
}

TFTPList::TFTPList() { Complete(); }

void TFTPList::Complete() {
  if (FList) return;
  FList = OwnedPart(new TList());
  FLines = OwnedPart(new TStringList());
  FMasks = OwnedPart(new TStringList());
  FUnparsedLines = OwnedPart(new TStringList());
}

void TFTPList::BeforeDestruction() {
  if (FList) Clear();
  FreeAndNil(FList);
  FreeAndNil(FLines);
  FreeAndNil(FMasks);
  FreeAndNil(FUnparsedLines);
}

void TFTPList::Clear() {
  Complete();
  for (Integer i = 0; i < FList->Count(); ++i) FreeObject(static_cast<TObject*>(FList->Items(i)));
  FList->Clear();
  FLines->Clear();
  FUnparsedLines->Clear();
}

Integer TFTPList::Count() { return Complete(), FList->Count(); }

TFTPListRec* TFTPList::Items(Integer AIndex) {
  Complete();
  if (AIndex < 0) RaiseNew<EListError>("List index (" + IntToStr(AIndex) + ") out of bounds");
  if (AIndex >= FList->Count()) return nullptr;
  return static_cast<TFTPListRec*>(FList->Items(AIndex));
}

void TFTPList::Assign(TFTPList* AValue) {
  if (!AValue || AValue == this) return;
  Clear();
  for (Integer i = 0; i < AValue->Count(); ++i) {
    auto* rec = OwnedPart(new TFTPListRec());
    rec->Assign(AValue->Items(i));
    FList->Add(rec);
  }
  FLines->Assign(AValue->Lines());
  MlsdLines = AValue->MlsdLines;
  FMasks->Assign(AValue->Masks());
  FUnparsedLines->Assign(AValue->UnparsedLines());
}

void TFTPList::ParseLines() {
  Complete();
  for (Integer i = 0; i < FList->Count(); ++i) FreeObject(static_cast<TObject*>(FList->Items(i)));
  FList->Clear();
  FUnparsedLines->Clear();
  for (Integer i = 0; i < FLines->Count(); ++i) {
    const AnsiString line = FLines->Strings(i);
    auto* rec = OwnedPart(new TFTPListRec());
    if (ParseFTPListLine(line, *rec, MlsdLines)) {
      FList->Add(rec);
    } else {
      FreeObject(rec);
      if (!Trim(line).empty()) FUnparsedLines->Add(line);
    }
  }
}

namespace {

bool IsDigits(std::string_view S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char c) { return c >= '0' && c <= '9'; });
}


TDateTime MakeTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond) {
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(static_cast<Word>(AYear), static_cast<Word>(AMonth), static_cast<Word>(ADay), date)) return 0;
  TryEncodeTime(static_cast<Word>(AHour), static_cast<Word>(AMinute), static_cast<Word>(ASecond), 0, time);
  return date + time;
}

// Splits off the first ACount blank-separated fields; the rest (after one
// run of blanks) is the name, blanks included.
bool Split(std::string_view ALine, std::size_t ACount, std::vector<std::string_view>& AFields,
           std::string_view& ARest) {
  std::string_view s = ALine;
  for (std::size_t i = 0; i < ACount; ++i) {
    const std::size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    s.remove_prefix(start);
    const std::size_t end = std::min(s.find_first_of(" \t"), s.size());
    AFields.push_back(s.substr(0, end));
    s.remove_prefix(end);
  }
  const std::size_t start = s.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  ARest = s.substr(start);
  return true;
}

bool ParseUnix(std::string_view ALine, TFTPListRec& ARec) {
  std::vector<std::string_view> f;
  std::string_view name;
  if (ALine.empty() || !std::strchr("-dlcbps", ALine[0])) return false;
  // With the group column ("-rw-r--r-- 1 owner group 12 Jan 1 12:00 x") or
  // without it.
  std::size_t sizeAt = 4;
  if (!Split(ALine, 8, f, name) || !IsDigits(f[4]) || MonthOfName(f[5]) == 0) {
    f.clear();
    sizeAt = 3;
    if (!Split(ALine, 7, f, name) || !IsDigits(f[3]) || MonthOfName(f[4]) == 0) return false;
  }
  if (f[0].size() < 10) return false;
  const int month = MonthOfName(f[sizeAt + 1]);
  const int day = std::atoi(AnsiString(f[sizeAt + 2]).c_str());
  const std::string_view yearOrTime = f[sizeAt + 3];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int year = local.tm_year + 1900, hour = 0, minute = 0;
  if (yearOrTime.find(':') != std::string_view::npos) {
    std::sscanf(AnsiString(yearOrTime).c_str(), "%d:%d", &hour, &minute);
    // Without a year the date is within the last six months.
    if (month > local.tm_mon + 1 + 1) --year;
  } else {
    year = std::atoi(AnsiString(yearOrTime).c_str());
  }
  if (ALine[0] == 'l') name = name.substr(0, name.find(" -> "));
  ARec.FileName = AnsiString(name);
  ARec.Directory = ALine[0] == 'd';
  ARec.FileSize = StrToInt64Def(f[sizeAt], 0);
  ARec.FileTime = MakeTime(year, month, day, hour, minute, 0);
  ARec.Permission = AnsiString(f[0]);
  ARec.Readable = f[0].size() > 1 && f[0][1] == 'r';
  ARec.Mask = "unix";
  return true;
}

bool ParseDos(std::string_view ALine, TFTPListRec& ARec) {
  std::vector<std::string_view> f;
  std::string_view name;
  if (!Split(ALine, 3, f, name) || f[0].size() < 8 || !std::isdigit(static_cast<unsigned char>(f[0][0])))
    return false;
  if (f[2] != "<DIR>" && !IsDigits(f[2])) return false;
  int month = 0, day = 0, year = 0, hour = 0, minute = 0;
  char sep1 = 0, sep2 = 0;
  if (std::sscanf(AnsiString(f[0]).c_str(), "%d%c%d%c%d", &month, &sep1, &day, &sep2, &year) != 5) return false;
  std::sscanf(AnsiString(f[1]).c_str(), "%d:%d", &hour, &minute);
  const AnsiString ampm = UpperCase(f[1]);
  if (ampm.find("PM") != AnsiString::npos && hour < 12) hour += 12;
  if (ampm.find("AM") != AnsiString::npos && hour == 12) hour = 0;
  if (year < 100) year += year < 70 ? 2000 : 1900;
  ARec.FileName = AnsiString(name);
  ARec.Directory = f[2] == "<DIR>";
  ARec.FileSize = ARec.Directory ? 0 : StrToInt64Def(f[2], 0);
  ARec.FileTime = MakeTime(year, month, day, hour, minute, 0);
  ARec.Readable = true;
  ARec.Mask = "dos";
  return true;
}

bool ParseMlsd(std::string_view ALine, TFTPListRec& ARec) {
  const std::size_t blank = ALine.find("; ");
  if (blank == std::string_view::npos || ALine.find('=') > blank) return false;
  std::string_view facts = ALine.substr(0, blank + 1);
  ARec.FileName = AnsiString(ALine.substr(blank + 2));
  ARec.Readable = true;
  while (!facts.empty()) {
    const std::size_t semi = facts.find(';');
    const std::string_view fact = facts.substr(0, semi);
    facts.remove_prefix(semi == std::string_view::npos ? facts.size() : semi + 1);
    const std::size_t eq = fact.find('=');
    if (eq == std::string_view::npos) continue;
    const AnsiString key = LowerCase(fact.substr(0, eq));
    const AnsiString value = AnsiString(fact.substr(eq + 1));
    if (key == "type") {
      const AnsiString type = LowerCase(value);
      if (type == "cdir" || type == "pdir") return false;
      ARec.Directory = type == "dir";
    } else if (key == "size") {
      ARec.FileSize = StrToInt64Def(value, 0);
    } else if (key == "modify" && value.size() >= 14) {
      ARec.FileTime = MakeTime(std::atoi(value.substr(0, 4).c_str()), std::atoi(value.substr(4, 2).c_str()),
                               std::atoi(value.substr(6, 2).c_str()), std::atoi(value.substr(8, 2).c_str()),
                               std::atoi(value.substr(10, 2).c_str()), std::atoi(value.substr(12, 2).c_str()));
    } else if (key == "perm" || key == "unix.mode") {
      ARec.Permission = value;
      if (key == "perm") ARec.Readable = value.find('r') != AnsiString::npos || ARec.Directory;
    }
  }
  ARec.Mask = "mlsd";
  return !ARec.FileName.empty();
}

}  // namespace

bool ParseFTPListLine(const AnsiString& ALine, TFTPListRec& ARec, bool AMlsd) {
  AnsiString line = ALine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  ARec.OriginalLine = line;
  if (AMlsd) return ParseMlsd(line, ARec);
  return ParseUnix(line, ARec) || ParseDos(line, ARec) || ParseMlsd(line, ARec);
}
