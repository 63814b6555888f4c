// The driver layer: protocols, client libraries, SQL text and values.
#include "platform/sql/zdbc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/decimal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(EZSQLThrowable)
VP_IMPLEMENT_CLASS(EZSQLException)
VP_IMPLEMENT_CLASS(EZDatabaseError)

namespace zdbc {

namespace {

// The protocol table: each protocol name a connection accepts, in the order
// GetProtocolNames lists them, with its driver.  The only place that names
// the drivers: a new server is its driver's file and its rows here.
struct TProtocol {
  const char* Name;
  const TDialect* Driver;
  // Protocols whose client library this system has none of.
  const char* MissingLibrary;
};

const TProtocol kProtocols[] = {
    {"sqlite", &sdSQLite, nullptr},
    {"sqlite-3", &sdSQLite, nullptr},
    {"postgresql", &sdPostgreSQL, nullptr},
    {"postgresql-7", &sdPostgreSQL, nullptr},
    {"postgresql-8", &sdPostgreSQL, nullptr},
    {"postgresql-9", &sdPostgreSQL, nullptr},
    {"mysql", &sdMySQL, nullptr},
    {"mysql-4.1", &sdMySQL, nullptr},
    {"mysql-5", &sdMySQL, nullptr},
    {"mysqld-4.1", &sdMySQL, nullptr},
    {"mysqld-5", &sdMySQL, nullptr},
    {"MariaDB-5", &sdMySQL, nullptr},
    {"MariaDB-10", &sdMySQL, nullptr},
    {"firebird", &sdFirebird, nullptr},
    {"firebird-1.0", &sdFirebird, nullptr},
    {"firebird-1.5", &sdFirebird, nullptr},
    {"firebird-2.0", &sdFirebird, nullptr},
    {"firebird-2.1", &sdFirebird, nullptr},
    {"firebird-2.5", &sdFirebird, nullptr},
    {"firebird-3.0", &sdFirebird, nullptr},
    {"firebirdd-1.5", &sdFirebird, nullptr},
    {"firebirdd-2.0", &sdFirebird, nullptr},
    {"firebirdd-2.1", &sdFirebird, nullptr},
    {"firebirdd-2.5", &sdFirebird, nullptr},
    {"firebirdd-3.0", &sdFirebird, nullptr},
    {"interbase", &sdFirebird, "libgds.so"},
    {"interbase-5", &sdFirebird, "libgds.so"},
    {"interbase-6", &sdFirebird, "libgds.so"},
    {"oracle", &sdTDS, "libclntsh.so"},
    {"oracle-9i", &sdTDS, "libclntsh.so"},
    {"mssql", &sdTDS, nullptr},
    {"sybase", &sdTDS, nullptr},
    {"FreeTDS_MsSQL<=6.5", &sdTDS, nullptr},
    {"FreeTDS_MsSQL-7.0", &sdTDS, nullptr},
    {"FreeTDS_MsSQL-2000", &sdTDS, nullptr},
    {"FreeTDS_MsSQL>=2005", &sdTDS, nullptr},
    {"FreeTDS_Sybase<10", &sdTDS, nullptr},
    {"FreeTDS_Sybase-10+", &sdTDS, nullptr},
};

const TProtocol& FindProtocol(const AnsiString& AName) {
  for (const TProtocol& p : kProtocols)
    if (AnsiSameText(p.Name, AName)) return p;
  Raise(new EZSQLException("Requested database driver was not found"));
}

bool IsIdentChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' ||
         static_cast<unsigned char>(C) >= 0x80;
}

// The end of a PostgreSQL dollar-quote tag opening at AAt ("$$", "$tag$"),
// or npos when none opens there.
std::size_t DollarTagEnd(const AnsiString& S, std::size_t AAt) {
  std::size_t i = AAt + 1;
  while (i < S.size() && IsIdentChar(S[i]) && !(S[i] >= '0' && S[i] <= '9' && i == AAt + 1)) ++i;
  if (i < S.size() && S[i] == '$') return i + 1;
  return AnsiString::npos;
}

// How far a piece of text that is no SQL code goes: a quoted string or
// identifier, a comment, a dollar-quoted string.  AAt is the end of the
// piece; false when none starts at AAt.
bool SkipNonCode(const AnsiString& S, std::size_t& AAt, bool ADollar) {
  const char c = S[AAt];
  if (c == '\'' || c == '"' || c == '`') {
    std::size_t i = AAt + 1;
    while (i < S.size()) {
      if (S[i] == c) {
        if (i + 1 < S.size() && S[i + 1] == c) {
          i += 2;
          continue;
        }
        break;
      }
      if (S[i] == '\\' && c != '"' && i + 1 < S.size()) {
        // Backslash escapes are MySQL's; a quote after one stays inside.
        if (S[i + 1] == c) {
          i += 2;
          continue;
        }
      }
      ++i;
    }
    AAt = std::min(i + 1, S.size());
    return true;
  }
  if (c == '-' && AAt + 1 < S.size() && S[AAt + 1] == '-') {
    std::size_t e = S.find('\n', AAt);
    AAt = e == AnsiString::npos ? S.size() : e;
    return true;
  }
  if (c == '/' && AAt + 1 < S.size() && S[AAt + 1] == '*') {
    std::size_t e = S.find("*/", AAt + 2);
    AAt = e == AnsiString::npos ? S.size() : e + 2;
    return true;
  }
  if (c == '$' && ADollar) {
    const std::size_t tagEnd = DollarTagEnd(S, AAt);
    if (tagEnd != AnsiString::npos) {
      const AnsiString tag = S.substr(AAt, tagEnd - AAt);
      std::size_t e = S.find(tag, tagEnd);
      AAt = e == AnsiString::npos ? S.size() : e + tag.size();
      return true;
    }
  }
  return false;
}

// Calls AOnMarker(start, end, name) for each parameter marker.
template <class F>
void ScanParams(const AnsiString& S, char AParamChar, F&& AOnMarker) {
  std::size_t i = 0;
  while (i < S.size()) {
    if (SkipNonCode(S, i, true)) continue;
    if (S[i] == AParamChar) {
      if (AParamChar == ':' && i + 1 < S.size() && S[i + 1] == ':') {
        i += 2;  // a PostgreSQL cast
        continue;
      }
      if (AParamChar == ':' && i > 0 && S[i - 1] == ':') {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      AnsiString name;
      if (j < S.size() && S[j] == '"') {
        const std::size_t e = S.find('"', j + 1);
        if (e == AnsiString::npos) break;
        name = S.substr(j + 1, e - j - 1);
        j = e + 1;
      } else {
        while (j < S.size() && IsIdentChar(S[j])) ++j;
        name = S.substr(i + 1, j - i - 1);
      }
      if (!name.empty()) {
        AOnMarker(i, j, name);
        i = j;
        continue;
      }
    }
    ++i;
  }
}

AnsiString TrimText(const AnsiString& S) { return Trim(S); }

bool StartsWithWord(const AnsiString& ALine, const char* AWord, std::size_t& AAfter) {
  const std::size_t n = std::strlen(AWord);
  std::size_t i = 0;
  while (i < ALine.size() && std::isspace(static_cast<unsigned char>(ALine[i]))) ++i;
  if (ALine.size() < i + n || !AnsiSameText(ALine.substr(i, n), AWord)) return false;
  if (i + n < ALine.size() && !std::isspace(static_cast<unsigned char>(ALine[i + n]))) return false;
  AAfter = i + n;
  return true;
}

}  // namespace

AnsiString TConnectParams::Property(const AnsiString& AName) const {
  for (const auto& [name, value] : Properties)
    if (AnsiSameText(name, AName)) return value;
  return AnsiString();
}

bool TRowsAhead::Next() {
  if (FRows.empty()) {
    FRow.clear();
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
    return false;
  }
  FRow = std::move(FRows.front());
  FRows.pop_front();
  return true;
}

TResultSet::~TResultSet() = default;

void TResultSet::KeepStatement(std::unique_ptr<TStatement> AStatement) { FStatement = std::move(AStatement); }

std::unique_ptr<TResultSet> TDriverConnection::Execute(const AnsiString& ASQL, const std::vector<TBindValue>& AParams,
                                                       Int64& ARowsAffected) {
  std::unique_ptr<TStatement> statement = Prepare(ASQL);
  std::unique_ptr<TResultSet> result = statement->Execute(AParams, ARowsAffected);
  if (result) result->KeepStatement(std::move(statement));
  return result;
}

void TDriverConnection::PrepareTransaction(const AnsiString&) {
  Raise(new EZSQLException("Unsupported operation"));
}
void TDriverConnection::CommitPrepared(const AnsiString&) { Raise(new EZSQLException("Unsupported operation")); }
void TDriverConnection::RollbackPrepared(const AnsiString&) { Raise(new EZSQLException("Unsupported operation")); }
void TDriverConnection::Listen(const AnsiString&) { Raise(new EZSQLException("Unsupported operation")); }
void TDriverConnection::Unlisten(const AnsiString&) {}
std::vector<TNotification> TDriverConnection::Notifications(Integer) { return {}; }

std::vector<AnsiString> FirstColumn(const TRunSQL& ARun, const AnsiString& ASQL,
                                    const std::vector<TBindValue>& AParams) {
  std::vector<AnsiString> out;
  Int64 rows = 0;
  std::unique_ptr<TResultSet> result = ARun(ASQL, AParams, rows);
  while (result && result->Next()) out.push_back(Trim(result->Value(0).AsString()));
  return out;
}

AnsiString TDriver::QuoteIdentifier(const AnsiString& AName) const { return AnsiQuotedStr(AName, '"'); }

AnsiString TDriver::SafeIdentifier(const AnsiString& AName) const {
  bool plain = !AName.empty() && !(AName[0] >= '0' && AName[0] <= '9');
  for (char c : AName)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
      plain = false;
  return plain ? AName : QuoteIdentifier(AName);
}

std::vector<AnsiString> TDriver::Names(TNameKind AKind, const TRunSQL& ARun, const TBindValue& APattern) const {
  const AnsiString sql = NamesQuery(AKind);
  if (sql.empty()) return {};
  const bool patterned = AKind == nkTables || AKind == nkProcedures;
  return FirstColumn(ARun, sql, patterned ? std::vector<TBindValue>{APattern} : std::vector<TBindValue>{});
}

AnsiString TDriver::SavepointSQL(TSavepointStep AStep, const AnsiString& AName) const {
  switch (AStep) {
    case spSet: return "savepoint " + AName;
    case spRelease: return "release savepoint " + AName;
    default: return "rollback to savepoint " + AName;
  }
}

AnsiString RolledBackText(const AnsiString& ACause) {
  return "The transaction was rolled back by the server, nothing of it was saved: " + ACause;
}

void TDriverConnection::RaiseLost() {
  const AnsiString cause = FLost;
  FLost.clear();
  Raise(new EZSQLException(RolledBackText(cause)));
}

AnsiString TDriver::ProcedureCall(const AnsiString& AName, const AnsiString& AArgs) const {
  return "select * from " + AName + "(" + AArgs + ")";
}

namespace {

class TUnconnectedDriver final : public TDriver {
 public:
  std::unique_ptr<TDriverConnection> Connect(const TConnectParams&) const override {
    Raise(new EZSQLException("Requested database driver was not found"));
  }
  TScriptRules ScriptRules() const override { return {.SetTerm = true, .Delimiter = false}; }
};

constinit const TUnconnectedDriver kUnconnectedDriver{};

}  // namespace

TDialect UnconnectedDialect() { return &kUnconnectedDriver; }

std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams) {
  const TProtocol& protocol = FindProtocol(AParams.Protocol);
  if (protocol.MissingLibrary) OpenClientLibrary({protocol.MissingLibrary}, AParams.LibraryLocation, {}, nullptr);
  return (*protocol.Driver)->Connect(AParams);
}

void GetProtocolNames(TStrings* AList) {
  AList->Clear();
  for (const TProtocol& p : kProtocols) AList->Add(p.Name);
}

TDialect DialectOf(const AnsiString& AProtocol) { return *FindProtocol(AProtocol).Driver; }

AnsiString QuoteIdentifier(TDialect ADialect, const AnsiString& AName) { return ADialect->QuoteIdentifier(AName); }

std::vector<AnsiString> ParamNames(const AnsiString& ASQL, char AParamChar) {
  std::vector<AnsiString> names;
  ScanParams(ASQL, AParamChar, [&](std::size_t, std::size_t, const AnsiString& AName) { names.push_back(AName); });
  return names;
}

AnsiString ReplaceParams(const AnsiString& ASQL, char AParamChar,
                         const std::function<AnsiString(Integer)>& APlaceholder) {
  AnsiString out;
  std::size_t last = 0;
  Integer index = 0;
  ScanParams(ASQL, AParamChar, [&](std::size_t AStart, std::size_t AEnd, const AnsiString&) {
    out.append(ASQL, last, AStart - last);
    out += APlaceholder(index++);
    last = AEnd;
  });
  out.append(ASQL, last, AnsiString::npos);
  return out;
}

std::vector<AnsiString> SplitScript(const AnsiString& AScript, TDialect ADialect, TDelimiterType AType,
                                    const AnsiString& ADelimiter, bool ACleanup) {
  std::vector<AnsiString> statements;
  const TScriptRules rules = ADialect->ScriptRules();
  AnsiString delimiter = ADelimiter.empty() || AType == dtDefault ? AnsiString(";") : ADelimiter;
  if (AType == dtGo) delimiter = "GO";
  AnsiString current;
  auto finish = [&] {
    AnsiString s = TrimText(current);
    current.clear();
    if (!s.empty()) statements.push_back(s);
  };
  const AnsiString& S = AScript;
  std::size_t i = 0;
  bool lineStart = true;
  while (i < S.size()) {
    if (lineStart) {
      // Lines that change the delimiter, GO and empty lines are read whole.
      std::size_t lineEnd = S.find('\n', i);
      if (lineEnd == AnsiString::npos) lineEnd = S.size();
      AnsiString line = S.substr(i, lineEnd - i);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t after = 0;
      const AnsiString trimmed = TrimText(line);
      if (rules.SetTerm && StartsWithWord(line, "SET", after)) {
        std::size_t after2 = 0;
        AnsiString rest = line.substr(after);
        if (StartsWithWord(rest, "TERM", after2)) {
          AnsiString spec = TrimText(rest.substr(after2));
          // "SET TERM ^ ;" under the old delimiter: the new one is the first word.
          if (!delimiter.empty() && spec.size() >= delimiter.size() &&
              spec.compare(spec.size() - delimiter.size(), delimiter.size(), delimiter) == 0)
            spec = TrimText(spec.substr(0, spec.size() - delimiter.size()));
          if (!spec.empty()) {
            finish();
            delimiter = spec;
            i = lineEnd;
            continue;
          }
        }
      }
      if (rules.Delimiter && StartsWithWord(line, "DELIMITER", after)) {
        AnsiString spec = TrimText(line.substr(after));
        if (!spec.empty()) {
          finish();
          delimiter = spec;
          i = lineEnd;
          continue;
        }
      }
      if (AType == dtGo && AnsiSameText(trimmed, "GO")) {
        finish();
        i = lineEnd;
        continue;
      }
      if (AType == dtEmptyLine && trimmed.empty()) {
        finish();
        i = lineEnd < S.size() ? lineEnd + 1 : lineEnd;
        continue;
      }
      lineStart = false;
    }
    const std::size_t start = i;
    if (SkipNonCode(S, i, rules.DollarQuotes)) {
      const bool comment = S[start] == '-' || S[start] == '/';
      if (!(comment && ACleanup)) current.append(S, start, i - start);
      continue;
    }
    if (AType != dtGo && AType != dtEmptyLine && S.compare(i, delimiter.size(), delimiter) == 0) {
      finish();
      i += delimiter.size();
      continue;
    }
    if (S[i] == '\n') lineStart = true;
    current += S[i];
    ++i;
  }
  finish();
  return statements;
}

AnsiString SelectedTable(const AnsiString& ASQL) {
  // Words of the code, upper-cased for the keywords.
  std::vector<AnsiString> words;
  std::size_t i = 0;
  const AnsiString& S = ASQL;
  while (i < S.size()) {
    const std::size_t start = i;
    if (S[i] == '"' || S[i] == '`' || S[i] == '[') {
      const char close = S[i] == '[' ? ']' : S[i];
      std::size_t e = S.find(close, i + 1);
      if (e == AnsiString::npos) e = S.size() - 1;
      AnsiString w = S.substr(start, e - start + 1);
      // A schema-qualified name continues after a dot.
      i = e + 1;
      if (!words.empty() && words.back().size() && words.back().back() == '.')
        words.back() += w;
      else
        words.push_back(w);
      // "name"."name": the dot follows.
      if (i < S.size() && S[i] == '.') {
        words.back() += '.';
        ++i;
      }
      continue;
    }
    if (SkipNonCode(S, i, true)) continue;
    if (IsIdentChar(S[i]) || S[i] == '.') {
      while (i < S.size() && (IsIdentChar(S[i]) || S[i] == '.')) ++i;
      AnsiString w = S.substr(start, i - start);
      if (!words.empty() && words.back().size() && (words.back().back() == '.' || w[0] == '.'))
        words.back() += w;
      else
        words.push_back(w);
      continue;
    }
    if (S[i] == ',' || S[i] == '(' || S[i] == ')' || S[i] == ';') words.push_back(AnsiString(1, S[i]));
    ++i;
  }
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (!AnsiSameText(words[w], "from")) continue;
    if (w + 1 >= words.size()) return AnsiString();
    const AnsiString table = words[w + 1];
    if (table == "(" || table == "," || table == ";") return AnsiString();
    // A second table (a comma or a join) makes the statement read several.
    for (std::size_t k = w + 2; k < words.size(); ++k) {
      if (words[k] == ",") return AnsiString();
      if (AnsiSameText(words[k], "join")) return AnsiString();
      if (AnsiSameText(words[k], "where") || AnsiSameText(words[k], "order") ||
          AnsiSameText(words[k], "group") || AnsiSameText(words[k], "limit"))
        break;
    }
    return table;
  }
  return AnsiString();
}

// --- Client libraries ---------------------------------------------------------------------------

void OpenClientLibrary(std::vector<AnsiString> ANames, const AnsiString& ALibraryLocation,
                       std::span<const vp_detail::TLazySymbol> ASymbols, void** APointers) {
  if (!ALibraryLocation.empty()) ANames.insert(ANames.begin(), ALibraryLocation);
  // The client libraries start threads and register handlers at exit of
  // their own: they stay loaded for the life of the process.
  vp_detail::TLazyLibrary library{std::move(ANames)};
  vp_detail::TLazyFailure failure;
  if (vp_detail::TryOpenLazyLibraries({&library, 1}, ASymbols, APointers, failure)) return;
  if (!failure.Function.empty())
    Raise(new EZSQLException("The function " + failure.Function + " is missing in " + library.FileName));
  AnsiString list;
  for (const AnsiString& name : library.Names) list += (list.empty() ? "" : ", ") + name;
  Raise(new EZSQLException("None of the dynamic libraries can be found or is not loadable: " + list +
                           " !\nUse TZConnection.LibraryLocation if the location is invalid."));
}

void RaiseSQLError(const AnsiString& AText, Integer ACode, Integer AEngineCode) {
  AnsiString text = AText;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  Raise(new EZSQLException("SQL Error: " + text, ACode, AEngineCode));
}

// --- Values -------------------------------------------------------------------------------------

AnsiString DateToSQL(TDateTime AValue, TFieldType AType) {
  Word y, m, d, h, n, s, ms;
  DecodeDate(AValue, y, m, d);
  DecodeTime(AValue, h, n, s, ms);
  char buf[64];
  if (AType == ftDate) {
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", y, m, d);
  } else if (AType == ftTime) {
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", h, n, s, ms);
  } else {
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", y, m, d, h, n, s, ms);
  }
  return buf;
}

namespace {

// Reads the digits at AAt (at least one, at most AMax), moving past them.
bool ReadNumber(std::string_view S, std::size_t& AAt, std::size_t AMax, int& AValue) {
  const std::size_t start = AAt;
  AValue = 0;
  while (AAt < S.size() && AAt - start < AMax && S[AAt] >= '0' && S[AAt] <= '9') AValue = AValue * 10 + (S[AAt++] - '0');
  return AAt > start;
}

}  // namespace

bool TryISOToDate(std::string_view AText, TDateTime& AValue, bool* ACut) {
  if (ACut) *ACut = false;
  std::size_t i = 0;
  TDateTime date = 0;
  bool any = false;
  if (AText.size() >= 10 && AText[4] == '-' && AText[7] == '-') {
    int y = 0, m = 0, d = 0;
    if (!ReadNumber(AText, i, 4, y) || i != 4 || !ReadNumber(AText, ++i, 2, m) || AText[i] != '-' ||
        !ReadNumber(AText, ++i, 2, d) || i != 10)
      return false;
    if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date)) return false;
    while (i < AText.size() && (AText[i] == ' ' || AText[i] == 'T')) ++i;
    any = true;
  }
  if (i < AText.size()) {
    int h = 0, n = 0, s = 0;
    if (!ReadNumber(AText, i, 2, h) || i >= AText.size() || AText[i] != ':' || !ReadNumber(AText, ++i, 2, n)) {
      // A zone or other tail after a date.
      if (!any) return false;
      AValue = date;
      return true;
    }
    int ms = 0;
    if (i < AText.size() && AText[i] == ':') {
      if (!ReadNumber(AText, ++i, 2, s)) return false;
      if (i < AText.size() && AText[i] == '.') {
        // Milliseconds: the first three digits; what the others hold is
        // cut, as the platform's times keep milliseconds.
        int digits = 0;
        for (++i; i < AText.size() && AText[i] >= '0' && AText[i] <= '9'; ++i, ++digits) {
          if (digits < 3) ms = ms * 10 + (AText[i] - '0');
          else if (AText[i] != '0' && ACut) *ACut = true;
        }
        for (; digits < 3; ++digits) ms *= 10;
      }
    }
    // The end of the day (a time of 24:00:00, which PostgreSQL keeps) is
    // its last millisecond.
    if (h == 24 && n == 0 && s == 0 && ms == 0) {
      h = 23;
      n = s = 59;
      ms = 999;
      if (ACut) *ACut = true;
    }
    TDateTime time = 0;
    if (!TryEncodeTime(static_cast<Word>(h), static_cast<Word>(n), static_cast<Word>(s), static_cast<Word>(ms), time))
      return false;
    date = any ? StampOf(date, time) : time;
    any = true;
  }
  if (any) AValue = date;
  return any;
}

TDateTime SQLToDate(std::string_view AText) {
  TDateTime value = 0;
  if (!TryISOToDate(AText, value)) Raise(new EZSQLException("Invalid date: " + AnsiString(AText)));
  return value;
}

TDateTime StampOf(TDateTime ADate, TDateTime ATime) { return ComposeDateTime(ADate, ATime); }

TDateTime StampOfDays(double ADays) {
  const double day = std::floor(ADays);
  return StampOf(day, ADays - day);
}

AnsiString CurrencyToSQL(Currency AValue) {
  const bool negative = AValue.Value < 0;
  const QWord v = negative ? static_cast<QWord>(0) - static_cast<QWord>(AValue.Value) : static_cast<QWord>(AValue.Value);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", static_cast<unsigned long long>(v / 10000),
                static_cast<unsigned long long>(v % 10000));
  return buf;
}

TFieldType NumericFieldType(Integer APrecision, Integer AScale) {
  if (AScale <= 0 && APrecision <= 18) return APrecision > 9 || APrecision == 0 ? ftLargeint : ftInteger;
  // Currency holds every value of 14 digits before the point and 4 after.
  if (AScale > 0 && AScale <= 4 && APrecision - AScale <= 14) return ftBCD;
  return ftFMTBcd;
}

void SetNumericType(TColumnInfo& AColumn) {
  AColumn.Type = NumericFieldType(AColumn.Precision, AColumn.Scale);
}

AnsiString ScaledText(Int64 AValue, Integer AScale) {
  const bool negative = AValue < 0;
  AnsiString digits = std::to_string(negative ? static_cast<QWord>(0) - static_cast<QWord>(AValue)
                                              : static_cast<QWord>(AValue));
  if (AScale > 0) {
    const std::size_t scale = static_cast<std::size_t>(AScale);
    if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

void SetTextType(TColumnInfo& AColumn, Int64 ABytes) {
  if (ABytes > 0 && ABytes <= kStringFieldBytes) {
    AColumn.Type = ftString;
    AColumn.Size = static_cast<Integer>(ABytes);
  } else {
    AColumn.Type = ftMemo;
    AColumn.Size = 0;
  }
}

bool FitDecimalDigits(std::string_view AText, AnsiString& AOut) {
  std::string_view sign;
  if (!AText.empty() && (AText[0] == '-' || AText[0] == '+')) {
    sign = AText.substr(0, AText[0] == '-' ? 1 : 0);
    AText.remove_prefix(1);
  }
  const std::size_t point = AText.find('.');
  std::string_view whole = AText.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : AText.substr(point + 1);
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  const std::size_t wholeDigits = whole == "0" ? 0 : whole.size();
  constexpr std::size_t kDigits = decimals::kDecimalDigits;
  // The text of a sign, whole digits and decimals (appended: g++ 12's
  // optimiser takes a prefixed copy for an overlapping one).
  auto join = [&](std::string_view AWhole, std::string_view AFraction) {
    AOut.assign(sign);
    AOut.append(AWhole.empty() ? std::string_view("0") : AWhole);
    if (!AFraction.empty()) {
      AOut.push_back('.');
      AOut.append(AFraction);
    }
  };
  if (wholeDigits + fraction.size() <= kDigits) {
    join(whole, fraction);
    return true;
  }
  if (wholeDigits > kDigits) return false;
  // The digits kept, and one more up where the first dropped is 5 or more.
  std::string digits = std::string(whole.empty() ? std::string_view("0") : whole) +
                       std::string(fraction.substr(0, kDigits - wholeDigits));
  const std::size_t kept = kDigits - wholeDigits;
  if (fraction[kept] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  const std::size_t wholeSize = digits.size() - kept;
  std::string out(digits.substr(0, wholeSize));
  std::string frac = digits.substr(wholeSize);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  while (out.size() > 1 && out[0] == '0') out.erase(0, 1);
  if ((out == "0" ? 0 : out.size()) + frac.size() > kDigits) return false;
  join(out, frac);
  return true;
}

bool NotADecimal(std::string_view AText) {
  if (!AText.empty() && (AText[0] == '-' || AText[0] == '+')) AText.remove_prefix(1);
  return AnsiSameText(AnsiString(AText), "NaN") || AnsiSameText(AnsiString(AText), "Infinity") ||
         AnsiSameText(AnsiString(AText), "inf");
}

Variant DecimalValue(std::string_view AText, TFieldType AType) {
  const AnsiString text(AText);
  switch (AType) {
    case ftBCD: {
      // Exact: the digits scaled by 10000.
      bool negative = false;
      std::size_t i = 0;
      if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
      Int64 whole = 0, frac = 0;
      Integer fracDigits = 0;
      bool tooLarge = false;
      for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        tooLarge = tooLarge || whole > std::numeric_limits<Int64>::max() / 100000;
        if (!tooLarge) whole = whole * 10 + (text[i] - '0');
      }
      if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
          if (fracDigits < 4) {
            frac = frac * 10 + (text[i] - '0');
            ++fracDigits;
          }
      }
      while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
      }
      // Beyond the range of Currency the number comes as its text, which
      // a currency field refuses by name.
      if (tooLarge || whole > (std::numeric_limits<Int64>::max() - frac) / 10000) return text;
      if (i < text.size()) return std::strtod(text.c_str(), nullptr);
      Int64 v = whole * 10000 + frac;
      return Currency{negative ? -v : v};
    }
    case ftInteger:
    case ftSmallint:
    case ftLargeint: return static_cast<Int64>(std::strtoll(text.c_str(), nullptr, 10));
    // The exact text, which the field reads as it is.
    case ftFMTBcd: return text;
    default: return std::strtod(text.c_str(), nullptr);
  }
}

}  // namespace zdbc
