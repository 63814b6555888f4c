#include "dbf/xdbf_common.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/codepages.h"
#include "platform/unicode.h"

VP_IMPLEMENT_CLASS(EDbfError)
VP_IMPLEMENT_CLASS(EDbfWriteError)

// --- Paths -------------------------------------------------------------------

bool IsAbsolutePath(std::string_view APath) { return !APath.empty() && APath[0] == '/'; }

AnsiString WithTrailingSlash(std::string_view APath) {
  AnsiString result(APath);
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

namespace {

AnsiString CurrentFolder() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// Resolves "." and ".." parts and doubled slashes of an absolute path.
AnsiString NormalizeAbsolute(std::string_view APath) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= APath.size()) {
    std::size_t next = APath.find('/', pos);
    if (next == std::string_view::npos) next = APath.size();
    std::string_view part = APath.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  AnsiString result = "/";
  for (std::string_view part : parts) {
    result += part;
    result += '/';
  }
  return result;
}

}  // namespace

AnsiString ResolveFolder(std::string_view ABase, std::string_view APath) {
  AnsiString joined;
  if (IsAbsolutePath(APath))
    joined = APath;
  else if (!ABase.empty())
    joined = WithTrailingSlash(ABase) + AnsiString(APath);
  else
    joined = APath;
  if (!IsAbsolutePath(joined)) joined = WithTrailingSlash(CurrentFolder()) + joined;
  return NormalizeAbsolute(joined);
}

AnsiString ExtractFilePathPart(std::string_view AFileName) {
  std::size_t slash = AFileName.rfind('/');
  return slash == std::string_view::npos ? AnsiString() : AnsiString(AFileName.substr(0, slash + 1));
}

AnsiString ResolveFileName(std::string_view ABase, std::string_view AFileName) {
  std::size_t slash = AFileName.rfind('/');
  std::string_view name = slash == std::string_view::npos ? AFileName : AFileName.substr(slash + 1);
  return ResolveFolder(ABase, ExtractFilePathPart(AFileName)) + AnsiString(name);
}

bool FileExistsAt(const AnsiString& AFileName) {
  struct stat st;
  return stat(AFileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

AnsiString UniqueTempName(std::string_view AFileName, Integer& ACounter) {
  std::size_t slash = AFileName.rfind('/');
  std::size_t dot = AFileName.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    dot = AFileName.size();
  std::string_view stem = AFileName.substr(0, dot);
  std::string_view ext = AFileName.substr(dot);
  AnsiString candidate;
  do {
    ++ACounter;
    candidate = AnsiString(stem) + "_" + std::to_string(ACounter) + AnsiString(ext);
  } while (FileExistsAt(candidate));
  return candidate;
}

// --- Dates -------------------------------------------------------------------

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
  y -= m <= 2;
  const Int64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<Int64>(doe) - 719468;
}

void CivilFromDays(Int64 z, Integer& AYear, Integer& AMonth, Integer& ADay) {
  z += 719468;
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  ADay = static_cast<Integer>(doy - (153 * mp + 2) / 5 + 1);
  AMonth = static_cast<Integer>(mp < 10 ? mp + 3 : mp - 9);
  AYear = static_cast<Integer>(static_cast<Int64>(yoe) + era * 400 + (AMonth <= 2));
}

constexpr Int64 UnixDateDelta = 25569;  // TDateTime of 1970-01-01

bool IsLeapYear(Integer AYear) {
  return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0);
}

}  // namespace

bool TryEncodeDbfDate(Integer AYear, Integer AMonth, Integer ADay, TDateTime& AValue) {
  static constexpr Integer days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1) return false;
  Integer last = days[AMonth - 1] + (AMonth == 2 && IsLeapYear(AYear) ? 1 : 0);
  if (ADay > last) return false;
  AValue = static_cast<TDateTime>(DaysFromCivil(AYear, AMonth, ADay) + UnixDateDelta);
  return true;
}

void DecodeDbfDate(TDateTime AValue, Integer& AYear, Integer& AMonth, Integer& ADay) {
  if (!std::isfinite(AValue) || std::fabs(AValue) > 3.0e6) {
    AYear = AMonth = ADay = 0;
    return;
  }
  CivilFromDays(static_cast<Int64>(std::trunc(AValue)) - UnixDateDelta, AYear, AMonth, ADay);
}

void DecodeDbfTime(TDateTime AValue, Integer& AHour, Integer& AMinute, Integer& ASecond,
                   Integer& AMilliSecond) {
  Integer ms = DateTimeToDbfTimeStamp(AValue).Time;
  AHour = ms / 3600000;
  AMinute = ms / 60000 % 60;
  ASecond = ms / 1000 % 60;
  AMilliSecond = ms % 1000;
}

TDbfTimeStamp DateTimeToDbfTimeStamp(TDateTime AValue) {
  TDbfTimeStamp result;
  if (!std::isfinite(AValue) || std::fabs(AValue) > 3.0e6) return result;
  double whole = std::trunc(AValue);
  auto ms = static_cast<Int64>(std::llround(std::fabs(AValue - whole) * MSecsPerDay));
  auto date = static_cast<Int64>(whole) + DbfDateDelta;
  if (ms >= MSecsPerDay) {  // a fraction that rounds up to the next midnight
    ms -= MSecsPerDay;
    date += AValue < 0 ? -1 : 1;
  }
  result.Time = static_cast<Integer>(ms);
  result.Date = static_cast<Integer>(date);
  return result;
}

TDateTime DbfTimeStampToDateTime(const TDbfTimeStamp& AStamp) {
  double date = static_cast<double>(AStamp.Date) - DbfDateDelta;
  double time = static_cast<double>(AStamp.Time) / MSecsPerDay;
  return date < 0 ? date - time : date + time;
}

double DateTimeToMilliStamp(TDateTime AValue) {
  TDbfTimeStamp ts = DateTimeToDbfTimeStamp(AValue);
  return static_cast<double>(ts.Date) * MSecsPerDay + ts.Time;
}

TDateTime MilliStampToDateTime(double AMilliseconds) {
  if (!std::isfinite(AMilliseconds) || std::fabs(AMilliseconds) > 1.0e18) return 0;
  auto ms = static_cast<Int64>(std::llround(AMilliseconds));
  Int64 date = ms / MSecsPerDay;
  Int64 time = ms % MSecsPerDay;
  if (time < 0) {
    time += MSecsPerDay;
    --date;
  }
  TDbfTimeStamp ts;
  ts.Date = static_cast<Integer>(date);
  ts.Time = static_cast<Integer>(time);
  return DbfTimeStampToDateTime(ts);
}

// --- Code pages ----------------------------------------------------------------

Integer CodePageToUtf8Buffer(Integer ACodePage, const char* ASrc, Integer ALength, char* ADest,
                             Integer ADestCapacity) {
  if (!ASrc || !ADest || ALength <= 0 || ADestCapacity <= 0) return 0;
  const vp_detail::TCodePageTable* table = nullptr;
  for (const auto& t : vp_detail::CodePageTables)
    if (t.CodePage == ACodePage) table = &t;
  Integer out = 0;
  for (Integer i = 0; i < ALength; ++i) {
    auto b = static_cast<unsigned char>(ASrc[i]);
    char enc[3] = {static_cast<char>(b)};
    int n = 1;
    if (table && b >= 0x80) {
      char16_t c = table->Upper[b - 0x80];
      if (c == vp_detail::UndefinedByte) {
        enc[0] = '?';
      } else if (c < 0x800) {
        enc[0] = static_cast<char>(0xC0 | (c >> 6));
        enc[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
      } else {
        enc[0] = static_cast<char>(0xE0 | (c >> 12));
        enc[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        enc[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
      }
    }
    if (out + n > ADestCapacity) break;
    std::memcpy(ADest + out, enc, n);
    out += n;
  }
  return out;
}

namespace {

bool IsTableCodePage(Integer ACodePage) { return ACodePage == 866 || ACodePage == 1251; }

// Writes AText and a terminating zero into ADest (capacity includes the
// terminator), cutting the text short when needed; returns the text length.
Integer StoreTerminated(std::string_view AText, char* ADest, Integer ADestCapacity) {
  auto n = static_cast<Integer>(std::min<std::size_t>(AText.size(), ADestCapacity - 1));
  std::memmove(ADest, AText.data(), n);
  ADest[n] = '\0';
  return static_cast<Integer>(std::strlen(ADest));
}

}  // namespace

Integer TranslateCodePage(Integer AFromCP, Integer AToCP, const char* ASrc, char* ADest,
                          Integer ALength, Integer ADestCapacity) {
  if (!ASrc || !ADest || ADestCapacity <= 0) return 0;
  if (ALength < 0) ALength = static_cast<Integer>(std::strlen(ASrc));
  if (AFromCP == AToCP) {
    Integer n = std::min(ALength, ADestCapacity);
    std::memmove(ADest, ASrc, n);
    return n;
  }
  AnsiString text = CodePageToUtf8(std::string_view(ASrc, ALength), AFromCP);
  AnsiString bytes = Utf8ToCodePage(text, AToCP);
  Integer n = std::min({static_cast<Integer>(bytes.size()), ALength, ADestCapacity});
  std::memcpy(ADest, bytes.data(), n);
  return n;
}

Integer RecodeTableText(Integer ACodePage, const char* ASrc, char* ADest, Integer ADestCapacity,
                        bool AToTable) {
  if (!ASrc) return 0;
  return RecodeTableTextLen(ACodePage, ASrc, ADest, ADestCapacity, AToTable,
                            static_cast<Integer>(std::strlen(ASrc)));
}

Integer RecodeTableTextLen(Integer ACodePage, const char* ASrc, char* ADest,
                           Integer ADestCapacity, bool AToTable, Integer ALength) {
  if (!ASrc || !ADest || ADestCapacity <= 0) return 0;
  if (ALength < 0) ALength = 0;
  std::string_view src(ASrc, ALength);
  if (!IsTableCodePage(ACodePage)) return StoreTerminated(src, ADest, ADestCapacity);
  if (AToTable) return StoreTerminated(Utf8ToCodePage(src, ACodePage), ADest, ADestCapacity);
  if (ADest < ASrc + ALength && ASrc < ADest + ADestCapacity) {  // converting in place
    AnsiString copy(src);
    return RecodeTableTextLen(ACodePage, copy.data(), ADest, ADestCapacity, false, ALength);
  }
  Integer n = CodePageToUtf8Buffer(ACodePage, ASrc, ALength, ADest, ADestCapacity - 1);
  ADest[n] = '\0';
  return static_cast<Integer>(std::strlen(ADest));
}

const Byte* FindByte(const void* ABuffer, Byte AValue, Integer ALength) {
  if (!ABuffer || ALength <= 0) return nullptr;
  return static_cast<const Byte*>(std::memchr(ABuffer, AValue, ALength));
}
