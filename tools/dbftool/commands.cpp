// dbftool: a command-line driver of the DBF engine, so that tests can work on
// tables from separate processes and compare with outside programs.  The
// commands are a library of their own: a test that runs many of them calls
// RunDbfToolCommand in its own process (see commands.h).
//
//   dbftool create FILE LEVEL [--lang ID] [--blocksize N] NAME:TYPE[:SIZE[:DEC]]...
//   dbftool append FILE [--exclusive] NAME=VALUE...
//   dbftool append-many FILE COUNT NAME PREFIX
//   dbftool edit FILE RECNO NAME=VALUE...
//   dbftool delete FILE RECNO
//   dbftool dump FILE
//   dbftool lock-and-hold FILE (RECNO|header|whole) [--close-other]
//   dbftool probe-lock FILE OFFSET LENGTH
//   dbftool count FILE EXPRESSION [--case] [--wildcards]
//   dbftool index FILE NAME EXPRESSION [--unique] [--primary] [--descending] [--shared]
//   dbftool keys FILE NAME...
//   dbftool check FILE
//   dbftool edit-hold FILE RECNO NAME=VALUE...
//   dbftool stress FILE ID COUNT
//   dbftool edit-loop FILE COUNT HOT SEED
//   dbftool pack FILE | empty FILE | repage FILE [INDEX] | compact FILE [INDEX]
//   dbftool restructure FILE NAME:TYPE[:SIZE[:DEC]]
//   dbftool regenerate FILE TIMES [--after PATH] [--exclusive]
//
// Every command that opens a table takes "--index NAME" (any number of them)
// to open single-key index files besides the production index, which opens
// with the table.  "index" builds a tag of the production index, or a
// single-key file when NAME has an extension.  "keys" prints the keys of an
// index in its order, one "key<TAB>recno" line each (after a "[NAME]" line
// for each of several indexes).  "check" runs the engine's check of each
// index's tree as a whole (TIndexFile::CheckTree, the check walks run), then
// walks it and reports any key out of order, missing, doubled or not
// matching its record ("ok" lines otherwise, exit status 1 on a problem).  edit-hold
// locks the record for editing, prints "editing" and writes the edit once
// its standard input ends.  stress appends COUNT records (ID:C, SEQ:N, CNT:N
// fields), each followed by an increment of CNT of record 1 and of a record
// of its own, printing "A recno" and "C recno" as each one is committed.
// edit-loop works through the dataset as a shop's counter does, on a table
// of ID N, GRP C, QTY N, NOTE M and CODE C fields (CODE is "C" and the ID)
// with the tags BYGRP (active) and BYID: COUNT times it finds one of the
// records with an ID from 1 to HOT (Locate by ID through BYID, and every
// other time by CODE, which no tag serves: a scan along BYGRP), adds 1 to
// its QTY, gives it another GRP (its key moves) and another NOTE, and
// posts; a failed step is cancelled and the same record tried again.  It prints "posts N" and "locked N" (edits refused because
// the other counter held the record), then a line for anything else that
// went wrong: "missed ID" (Locate did not find the record, or found another
// one) or the step ("locate", "edit", "post") and the message of an
// exception.  regenerate opens the table through the dataset (shared, or
// exclusively), prints "open", waits until PATH exists (when given),
// rebuilds every index TIMES times and prints "records N" (the dataset's
// record count).  empty removes every record (EmptyTable); restructure
// rewrites the table with its fields and one more after them.
//
// LEVEL is the dataset's table level: 3, 4, 7 or 25 (FoxPro).  Values and
// output are UTF-8; text fields and memos are converted to and from the
// table's code page.  Dates are YYYYMMDD, date-times "YYYYMMDD HH:MM:SS".
// lock-and-hold prints "locked" once it holds the lock (and "closed-other"
// after opening and closing the table a second time) and keeps it until its
// standard input ends.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <iostream>
#include <string>
#include <vector>

#include "tools/dbftool/commands.h"

#include "dbf/xdbf.h"
#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_oscalls.h"
#include "dbf/xdbf_parser.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace {

// The output of the command under way.
std::ostream* GOut = &(*GOut);

// Wrong arguments: the usage text and exit status 2.
struct TUsageError {};

[[noreturn]] void Usage() { throw TUsageError(); }

Byte LevelCode(const std::string& ALevel) {
  if (ALevel == "3") return xBaseIII;
  if (ALevel == "4") return xBaseIV;
  if (ALevel == "7") return xBaseVII;
  if (ALevel == "25") return xFoxPro;
  Usage();
}

// Frees an engine object whatever happens.
template <class T>
struct TOwned {
  explicit TOwned(T* AObject) : File(AObject) {}
  ~TOwned() { File->Free(); }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  T* operator->() const { return File; }
  T* File;
};
using TTable = TOwned<TDbfFile>;

// Single-key index files named with --index.
std::vector<std::string> GIndexNames;

TDbfFile* OpenTable(const std::string& AFileName, TPagedFileMode AMode) {
  auto* file = new TDbfFile();
  file->SetFileName(AFileName);
  file->SetMode(AMode);
  TFreeGuard fileGuard(file);
  file->Open();
  for (const std::string& name : GIndexNames) file->OpenIndex(name, "", false, {});
  fileGuard.Release();
  return file;
}

// A field NAME:TYPE[:SIZE[:DEC]] after the definitions.
void AddField(TDbfFieldDefs* ADefs, const std::string& ASpec) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t colon; (colon = ASpec.find(':', from)) != std::string::npos; from = colon + 1)
    parts.push_back(ASpec.substr(from, colon - from));
  parts.push_back(ASpec.substr(from));
  if (parts.size() < 2 || parts[1].size() != 1) Usage();
  TDbfFieldDef* def = ADefs->AddFieldDef();
  def->SetFieldName(parts[0]);
  if (parts.size() > 2) def->SetSize(std::stoi(parts[2]));
  if (parts.size() > 3) def->SetPrecision(std::stoi(parts[3]));
  def->SetNativeFieldType(parts[1][0]);
}

int Create(const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 2) Usage();
  auto* defs = new TDbfFieldDefs();
  defs->DbfVersion = LevelCode(AArgs[1]);
  TTable table(new TDbfFile());
  Byte lang = 0;
  Integer blockSize = 512;
  TFreeGuard defsGuard(defs);
  for (std::size_t i = 2; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if (a == "--lang" && i + 1 < AArgs.size()) {
      lang = static_cast<Byte>(std::stoi(AArgs[++i]));
      continue;
    }
    if (a == "--blocksize" && i + 1 < AArgs.size()) {
      blockSize = std::stoi(AArgs[++i]);
      continue;
    }
    AddField(defs, a);
  }
  table->SetFileName(AArgs[0]);
  table->SetMode(pmExclusiveCreate);
  table->SetCreateIfMissing(true);
  table->DbfVersion = defs->DbfVersion;
  table->FileLangId = lang;
  table->Open();
  table->FinishCreate(defs, blockSize);
  return 0;
}

// Writes one NAME=VALUE into the record (memos into the memo file).
void SetValue(TDbfFile* AFile, Byte* ARecord, const std::string& AAssignment) {
  std::size_t eq = AAssignment.find('=');
  if (eq == std::string::npos) Usage();
  std::string name = AAssignment.substr(0, eq);
  std::string value = AAssignment.substr(eq + 1);
  TDbfFieldDef* def = AFile->GetFieldInfo(name);
  if (!def) throw std::runtime_error("no field " + name);
  const Integer column = def->Index();
  if (value.empty()) {
    AFile->SetFieldData(column, def->FieldType(), nullptr, ARecord, false);
    return;
  }
  switch (def->NativeFieldType()) {
    case 'C': {
      std::string bytes(value.size() + 1, '\0');
      RecodeTableText(AFile->UseCodePage, value.c_str(), bytes.data(),
                      static_cast<Integer>(bytes.size()), true);
      AFile->SetFieldData(column, ftString, bytes.c_str(), ARecord, false);
      break;
    }
    case 'M':
    case 'G':
    case 'B':
      if (def->IsBlob()) {
        std::string bytes(value.size() + 1, '\0');
        Integer n = RecodeTableText(AFile->UseCodePage, value.c_str(), bytes.data(),
                                    static_cast<Integer>(bytes.size()), true);
        auto* stream = new TStringStream(bytes.substr(0, n));
        Integer block = 0;
        TFreeGuard streamGuard(stream);
        AFile->MemoFile()->WriteMemo(block, 0, stream);
        AFile->SetFieldData(column, ftInteger, &block, ARecord, false);
        break;
      }
      [[fallthrough]];
    case 'N':
    case 'F':
    case 'O':
    case 'Y': {
      // Whole numbers of text fields go in exactly (18 digits are more than
      // a double holds).
      Int64 whole = 0;
      if (def->NativeFieldType() != 'O' && def->NativeFieldType() != 'Y' && def->Precision() == 0 &&
          TryStrToInt64(value, whole)) {
        AFile->SetFieldData(column, ftLargeint, &whole, ARecord, false);
        break;
      }
      double v = StrToFloat(value, [] {
        TFormatSettings fs = DefaultFormatSettings();
        fs.DecimalSeparator = '.';
        return fs;
      }());
      AFile->SetFieldData(column, ftFloat, &v, ARecord, false);
      break;
    }
    case 'I':
    case '+': {
      Integer v = StrToInt(value);
      AFile->SetFieldData(column, ftInteger, &v, ARecord, false);
      break;
    }
    case 'L': {
      SmallInt v = value == "T" || value == "t" || value == "Y" || value == "y";
      AFile->SetFieldData(column, ftBoolean, &v, ARecord, false);
      break;
    }
    case 'D':
    case 'T':
    case '@': {
      Word y = static_cast<Word>(std::stoi(value.substr(0, 4)));
      Word m = static_cast<Word>(std::stoi(value.substr(4, 2)));
      Word d = static_cast<Word>(std::stoi(value.substr(6, 2)));
      TDateTime dt = EncodeDate(y, m, d);
      if (value.size() >= 17)
        dt += EncodeTime(static_cast<Word>(std::stoi(value.substr(9, 2))),
                         static_cast<Word>(std::stoi(value.substr(12, 2))),
                         static_cast<Word>(std::stoi(value.substr(15, 2))), 0);
      AFile->SetFieldData(column, ftDateTime, &dt, ARecord, false);
      break;
    }
    default: throw std::runtime_error("cannot set field " + name);
  }
}

// Writes the NAME=VALUE assignments from AArgs[AFrom] on, the memos last, so
// that a value the record refuses leaves the memo file as it was too.
void SetValues(TDbfFile* AFile, Byte* ARecord, const std::vector<std::string>& AArgs, std::size_t AFrom) {
  auto isMemo = [&](const std::string& A) {
    TDbfFieldDef* def = AFile->GetFieldInfo(A.substr(0, A.find('=')));
    return def && def->IsBlob();
  };
  for (bool memos : {false, true})
    for (std::size_t i = AFrom; i < AArgs.size(); ++i)
      if (AArgs[i] != "--exclusive" && isMemo(AArgs[i]) == memos) SetValue(AFile, ARecord, AArgs[i]);
}

int Append(const std::vector<std::string>& AArgs) {
  if (AArgs.empty()) Usage();
  bool exclusive = false;
  for (const std::string& a : AArgs) exclusive = exclusive || a == "--exclusive";
  TTable table(OpenTable(AArgs[0], exclusive ? pmExclusiveOpen : pmSharedOpen));
  std::vector<Byte> record(table->RecordSize());
  table->InitRecord(record.data());
  SetValues(table.File, record.data(), AArgs, 1);
  (*GOut) << table->Insert(record.data()) << "\n";
  return 0;
}

int AppendMany(const std::vector<std::string>& AArgs) {
  if (AArgs.size() != 4) Usage();
  TTable table(OpenTable(AArgs[0], pmSharedOpen));
  std::vector<Byte> record(table->RecordSize());
  const int count = std::stoi(AArgs[1]);
  for (int i = 0; i < count; ++i) {
    table->InitRecord(record.data());
    SetValue(table.File, record.data(), AArgs[2] + "=" + AArgs[3] + std::to_string(i));
    table->Insert(record.data());
  }
  return 0;
}

int Edit(const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 2) Usage();
  TTable table(OpenTable(AArgs[0], pmSharedOpen));
  std::vector<Byte> record(table->RecordSize());
  Integer recNo = std::stoi(AArgs[1]);
  table->LockRecordForEdit(recNo, record.data());
  SetValues(table.File, record.data(), AArgs, 2);
  table->WriteEditedRecord(recNo, record.data());
  return 0;
}

int Delete(const std::vector<std::string>& AArgs) {
  if (AArgs.size() != 2) Usage();
  TTable table(OpenTable(AArgs[0], pmSharedOpen));
  std::vector<Byte> record(table->RecordSize());
  Integer recNo = std::stoi(AArgs[1]);
  table->LockRecordForEdit(recNo, record.data());
  record[0] = '*';
  table->WriteEditedRecord(recNo, record.data());
  return 0;
}

std::string NumberText(double AValue) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", AValue);
  std::string s = buf;
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// The value of a text number field that holds a whole number.
bool WholeNumberText(TDbfFile* AFile, TDbfFieldDef* ADef, const Byte* ARecord, Int64* AValue) {
  const char type = ADef->NativeFieldType();
  if (type != 'N' && type != 'F') return false;
  std::string text(static_cast<std::size_t>(ADef->Size()) + 1, '\0');
  AFile->GetFieldDataFromDef(ADef, ftString, ARecord, text.data(), static_cast<Integer>(text.size()), false);
  text.resize(std::strlen(text.c_str()));
  const std::size_t from = text.find_first_not_of(' ');
  if (from == std::string::npos) return false;
  const Int64 none = std::numeric_limits<Int64>::min();
  *AValue = GetInt64FromStrLength(text.data() + from, static_cast<Integer>(text.size() - from), none);
  return *AValue != none;
}

std::string TableText(TDbfFile* AFile, const char* ABytes, Integer ALength) {
  std::string out(static_cast<std::size_t>(ALength) * 3 + 1, '\0');
  Integer n = RecodeTableTextLen(AFile->UseCodePage, ABytes, out.data(),
                                 static_cast<Integer>(out.size()), false, ALength);
  out.resize(n);
  return out;
}

// One value in the form the outside readers' scripts print too.
std::string ValueText(TDbfFile* AFile, TDbfFieldDef* ADef, const Byte* ARecord, Integer ARecNo) {
  if (!AFile->GetFieldDataFromDef(ADef, ADef->FieldType(), ARecord, nullptr, 0, false))
    return "";
  switch (ADef->NativeFieldType()) {
    case 'C': {
      std::string raw(static_cast<std::size_t>(ADef->Size()) + 1, '\0');
      AFile->GetFieldDataFromDef(ADef, ftString, ARecord, raw.data(), static_cast<Integer>(raw.size()),
                                 false);
      return TableText(AFile, raw.c_str(), static_cast<Integer>(std::strlen(raw.c_str())));
    }
    case 'L': {
      SmallInt v = 0;
      AFile->GetFieldDataFromDef(ADef, ftBoolean, ARecord, &v, sizeof v, false);
      return v ? "T" : "F";
    }
    case 'D':
    case 'T':
    case '@': {
      double v = 0;
      AFile->GetFieldDataFromDef(ADef, ftDateTime, ARecord, &v, sizeof v, false);
      return ADef->NativeFieldType() == 'D' ? FormatDateTime("yyyymmdd", v)
                                            : FormatDateTime("yyyymmdd hh:nn:ss", v);
    }
    case 'M':
    case 'G':
    case 'B':
      if (ADef->IsBlob()) {
        const Integer block = AFile->GetMemoBlock(ADef, ARecord, ARecNo);
        auto* stream = new TStringStream();
        AFile->MemoFile()->ReadMemo(block, stream);
        std::string bytes = stream->DataString();
        stream->Free();
        return TableText(AFile, bytes.data(), static_cast<Integer>(bytes.size()));
      }
      [[fallthrough]];
    default: {
      // Whole numbers exactly (an N(18,0) holds more digits than a double).
      Int64 whole = 0;
      if (ADef->Precision() == 0 && WholeNumberText(AFile, ADef, ARecord, &whole)) return std::to_string(whole);
      double v = 0;
      AFile->GetFieldDataFromDef(ADef, ftFloat, ARecord, &v, sizeof v, false);
      return NumberText(v);
    }
  }
}

std::string Escape(const std::string& S) {
  std::string out;
  for (char c : S) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

int Dump(const std::vector<std::string>& AArgs) {
  if (AArgs.size() != 1) Usage();
  TTable table(OpenTable(AArgs[0], pmReadOnly));
  char version[8];
  std::snprintf(version, sizeof version, "0x%02X", table->Header() ? table->Header()[DbfHeader::Version] : 0);
  (*GOut) << "level=" << DbfLevelNumber(table->DbfVersion) << " version=" << version
          << " records=" << table->RecordCount()
            << " codepage=" << table->UseCodePage << " langid=" << int(table->FileLangId) << "\n";
  TDbfFieldDefs* defs = table->FieldDefs();
  for (Integer i = 0; i < defs->Count(); ++i) {
    TDbfFieldDef* d = defs->Items(i);
    if (d == table->NullField()) continue;
    (*GOut) << (i ? "\t" : "") << d->FieldName() << ":" << d->NativeFieldType() << ":" << d->Size()
              << ":" << d->Precision();
  }
  (*GOut) << "\n";
  std::vector<Byte> record(table->RecordSize());
  TOwned<TDbfCursor> cursor(new TDbfCursor(table.File));
  while (cursor->Next()) {
    if (table->ReadRecord(cursor->GetPhysicalRecNo(), record.data()) < table->RecordSize()) break;
    (*GOut) << (record[0] == '*' ? "*" : " ");
    for (Integer i = 0; i < defs->Count(); ++i) {
      TDbfFieldDef* d = defs->Items(i);
      if (d == table->NullField()) continue;
      (*GOut) << "\t" << Escape(ValueText(table.File, d, record.data(), cursor->GetPhysicalRecNo()));
    }
    (*GOut) << "\n";
  }
  return 0;
}

int LockAndHold(const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 2) Usage();
  TTable table(OpenTable(AArgs[0], pmSharedOpen));
  bool ok;
  if (AArgs[1] == "whole")
    ok = table->LockWholeFile(false);
  else if (AArgs[1] == "header")
    ok = table->LockRecord(0, false);
  else
    ok = table->LockRecord(std::stoi(AArgs[1]), false);
  if (!ok) {
    (*GOut) << "refused" << std::endl;
    return 1;
  }
  (*GOut) << "locked" << std::endl;
  if (AArgs.size() > 2 && AArgs[2] == "--close-other") {
    int fd = ::open(AArgs[0].c_str(), O_RDWR);
    if (fd >= 0) ::close(fd);
    OpenTable(AArgs[0], pmReadOnly)->Free();
    (*GOut) << "closed-other" << std::endl;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

int ProbeLock(const std::vector<std::string>& AArgs) {
  if (AArgs.size() != 3) Usage();
  int fd = ::open(AArgs[0].c_str(), O_RDONLY);
  if (fd < 0) return 1;
  bool free = RangeLockable(fd, std::stoll(AArgs[1]), std::stoll(AArgs[2]));
  ::close(fd);
  (*GOut) << (free ? "free" : "locked") << "\n";
  return 0;
}

int Count(const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 2) Usage();
  TTable table(OpenTable(AArgs[0], pmReadOnly));
  auto* parser = new TDbfParser(table.File);
  int count = 0;
  TFreeGuard parserGuard(parser);
  parser->SetTextMode(txTrimmed);
  for (std::size_t i = 2; i < AArgs.size(); ++i) {
    if (AArgs[i] == "--case") parser->SetIgnoreCase(false);
    if (AArgs[i] == "--wildcards") parser->SetWildcardMatch(true);
  }
  parser->SetExpression(AArgs[1]);
  std::vector<Byte> record(table->RecordSize());
  TOwned<TDbfCursor> cursor(new TDbfCursor(table.File));
  while (cursor->Next()) {
    table->ReadRecord(cursor->GetPhysicalRecNo(), record.data());
    if (record[0] != '*' && *parser->EvaluateRecord(record.data()) != 0) ++count;
  }
  (*GOut) << count << "\n";
  return 0;
}

int Index(const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 3) Usage();
  TIndexOptions options;
  bool shared = false;
  for (std::size_t i = 3; i < AArgs.size(); ++i) {
    if (AArgs[i] == "--unique") options.Include(ixUnique);
    else if (AArgs[i] == "--primary") options.Include(ixPrimary);
    else if (AArgs[i] == "--descending") options.Include(ixDescending);
    else if (AArgs[i] == "--shared") shared = true;
    else Usage();
  }
  TTable table(OpenTable(AArgs[0], shared ? pmSharedOpen : pmExclusiveOpen));
  table->OpenIndex(AArgs[1], AArgs[2], true, options);
  return 0;
}

// The text of a key: a character key in UTF-8, a number as a number.
std::string KeyText(TIndexFile* AIndex, const Byte* AKey) {
  if (AIndex->KeyType() == 'C')
    return TableText(AIndex->DbfFile(), reinterpret_cast<const char*>(AKey), AIndex->KeyLen());
  if (!AIndex->IsMdx() || AIndex->KeyType() == 'D') return NumberText(GetRaw<double>(AKey));
  // A decimal key: sign, digits and exponent.
  const bool negative = (AKey[1] & 0x80) != 0;
  const int bytes = std::min((AKey[1] & 0x7F) / 8, 8);
  std::string digits;
  for (int i = 0; i < bytes * 2; ++i) digits += static_cast<char>('0' + (i % 2 == 0 ? AKey[2 + i / 2] >> 4 : AKey[2 + i / 2] & 15));
  double value = 0;
  if (!digits.empty()) value = std::stod("0." + digits + "e" + std::to_string(static_cast<int>(AKey[0]) - 52));
  return NumberText(negative ? -value : value);
}

TIndexFile* SelectIndex(TDbfFile* ATable, const std::string& AName) {
  TIndexFile* index = ATable->GetIndexByName(AName);
  if (!index) throw std::runtime_error("no index " + AName);
  index->SelectTagByName(AName);
  return index;
}

int Keys(const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 2) Usage();
  TTable table(OpenTable(AArgs[0], pmReadOnly));
  for (std::size_t i = 1; i < AArgs.size(); ++i) {
    TIndexFile* index = SelectIndex(table.File, AArgs[i]);
    if (AArgs.size() > 2) (*GOut) << "[" << AArgs[i] << "]\n";
    index->First();
    while (index->Next())
      (*GOut) << Escape(KeyText(index, index->Leaf()->EntryKey())) << "\t" << index->GetPhysicalRecNo() << "\n";
  }
  return 0;
}

// Walks every index of the table and compares it with the records.
int Check(const std::vector<std::string>& AArgs) {
  if (AArgs.size() != 1) Usage();
  TTable table(OpenTable(AArgs[0], pmReadOnly));
  // Other opens of a shared table may append while the check runs: an
  // entry past the records seen so far is looked at against the file again.
  Integer count = table->RecordCount();
  std::vector<Byte> record(table->RecordSize());
  std::vector<Byte> key(MaxIndexKeyLength);
  bool good = true;
  TStringList* names = table->IndexNames();
  for (Integer n = 0; n < names->Count(); ++n) {
    const std::string name = names->Strings(n);
    TIndexFile* index = SelectIndex(table.File, name);
    // The records before the walk; others appended meanwhile may lie behind it.
    const Integer before = count;
    std::vector<int> seen(static_cast<std::size_t>(count) + 1, 0);
    std::vector<Byte> previous;
    int keys = 0;
    auto problem = [&](const std::string& AText) {
      if (good || keys < 1000000) (*GOut) << name << ": " << AText << "\n";
      good = false;
    };
    // The engine's check of the tree as a whole, as walks run it.
    try {
      index->CheckTree();
    } catch (const RaisedException& e) {
      problem(e.Object()->Message());
    }
    index->CheckRecordNumbers = false;  // the entries are listed below
    index->First();
    while (index->Next()) {
      ++keys;
      const Integer recNo = index->GetPhysicalRecNo();
      const Byte* entry = index->Leaf()->EntryKey();
      std::vector<Byte> current(entry, entry + index->KeyLen());
      if (!previous.empty() && index->CompareKeys(previous.data(), current.data()) > 0)
        problem("key out of order at record " + std::to_string(recNo));
      previous = current;
      if (recNo > count) {
        count = std::max(count, table->PageCountNow());
        seen.resize(static_cast<std::size_t>(count) + 1, 0);
      }
      if (recNo < 1 || recNo > count) {
        problem("record " + std::to_string(recNo) + " beyond the table");
        continue;
      }
      ++seen[static_cast<std::size_t>(recNo)];
      table->ReadRecord(recNo, record.data());
      index->BuildKey(record.data(), key.data());
      if (index->CompareKeys(key.data(), current.data()) != 0)
        problem("key of record " + std::to_string(recNo) + " does not match it");
    }
    for (Integer recNo = 1; recNo <= before; ++recNo) {
      const int times = seen[static_cast<std::size_t>(recNo)];
      table->ReadRecord(recNo, record.data());
      const bool expected = !(index->UniqueMode() == 2 && record[0] == '*');
      if (times > 1) problem("record " + std::to_string(recNo) + " listed " + std::to_string(times) + " times");
      if (times == 0 && expected && index->UniqueMode() == 0) problem("record " + std::to_string(recNo) + " missing");
    }
    (*GOut) << name << " ok " << keys << "\n";
  }
  return good ? 0 : 1;
}

int EditHold(const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 2) Usage();
  TTable table(OpenTable(AArgs[0], pmSharedOpen));
  std::vector<Byte> record(table->RecordSize());
  const Integer recNo = std::stoi(AArgs[1]);
  table->LockRecordForEdit(recNo, record.data());
  (*GOut) << "editing" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  SetValues(table.File, record.data(), AArgs, 2);
  table->WriteEditedRecord(recNo, record.data());
  return 0;
}

// Adds one to CNT of the record, waiting while another process edits it.
void Increment(TDbfFile* ATable, Integer ARecNo, std::vector<Byte>& ARecord) {
  TDbfFieldDef* cnt = ATable->GetFieldInfo("CNT");
  for (;;) {
    try {
      ATable->LockRecordForEdit(ARecNo, ARecord.data());
      break;
    } catch (const RaisedException& e) {
      if (DescribeException(std::current_exception()).find("Record locked.") == std::string::npos) throw;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  double value = 0;
  ATable->GetFieldData(cnt->Index(), ftFloat, ARecord.data(), &value, sizeof value, false);
  value += 1;
  ATable->SetFieldData(cnt->Index(), ftFloat, &value, ARecord.data(), false);
  ATable->WriteEditedRecord(ARecNo, ARecord.data());
}

int Stress(const std::vector<std::string>& AArgs) {
  if (AArgs.size() != 3) Usage();
  TTable table(OpenTable(AArgs[0], pmSharedOpen));
  const std::string id = AArgs[1];
  const int count = std::stoi(AArgs[2]);
  std::vector<Byte> record(table->RecordSize());
  std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(id)));
  std::vector<Integer> own;
  for (int i = 0; i < count; ++i) {
    table->InitRecord(record.data());
    SetValue(table.File, record.data(), "ID=" + id);
    SetValue(table.File, record.data(), "SEQ=" + std::to_string(i));
    SetValue(table.File, record.data(), "CNT=0");
    const Integer recNo = table->Insert(record.data());
    own.push_back(recNo);
    (*GOut) << "A " << recNo << std::endl;
    Increment(table.File, 1, record);
    (*GOut) << "C 1" << std::endl;
    const Integer mine = own[random() % own.size()];
    Increment(table.File, mine, record);
    (*GOut) << "C " << mine << std::endl;
  }
  return 0;
}

int EditLoop(const std::vector<std::string>& AArgs) {
  if (AArgs.size() != 4) Usage();
  const int count = std::stoi(AArgs[1]), hot = std::stoi(AArgs[2]);
  std::mt19937 random(static_cast<unsigned>(std::stoul(AArgs[3])));
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetTableName(AArgs[0]);
  dbf->Open();
  dbf->SetIndexName("BYGRP");
  int posts = 0, locked = 0;
  std::vector<std::string> problems;
  for (int i = 0; i < count && problems.size() < 20; ++i) {
    const int id = 1 + static_cast<int>(random() % static_cast<unsigned>(hot));
    for (;;) {
      const char* step = "locate";
      try {
        const bool found = i % 2 == 0 ? dbf->Locate("ID", Variant(id), {})
                                      : dbf->Locate("CODE", Variant('C' + std::to_string(id)), {});
        if (!found || dbf->FieldByName("ID")->AsInteger() != id) {
          problems.push_back("missed " + std::to_string(id));
          break;
        }
        step = "edit";
        dbf->Edit();
        dbf->FieldByName("QTY")->SetAsInteger(dbf->FieldByName("QTY")->AsInteger() + 1);
        dbf->FieldByName("GRP")->SetAsString('G' + std::to_string(random() % 100000));
        dbf->FieldByName("NOTE")->SetAsString(std::string(1 + random() % 1500, static_cast<char>('a' + i % 26)));
        step = "post";
        dbf->Post();
        ++posts;
        break;
      } catch (...) {
        const std::string message = DescribeException(std::current_exception());
        dbf->Cancel();
        if (message != "EDbfError: Record locked.") {
          problems.push_back(std::string(step) + ": " + message);
          if (problems.size() >= 20) break;
        } else {
          ++locked;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
    }
  }
  (*GOut) << "posts " << posts << "\nlocked " << locked << "\n";
  for (const std::string& problem : problems) (*GOut) << problem << "\n";
  return 0;
}

int Maintain(const std::string& ACommand, const std::vector<std::string>& AArgs) {
  if (AArgs.empty() || AArgs.size() > 2) Usage();
  TTable table(OpenTable(AArgs[0], pmExclusiveOpen));
  const std::string index = AArgs.size() > 1 ? AArgs[1] : "";
  if (ACommand == "pack") table->RestructureTable(nullptr, true);
  else if (ACommand == "empty") table->Zap();
  else if (ACommand == "repage") table->RepageIndex(index);
  else table->CompactIndex(index);
  return 0;
}

// The table's fields and one more (NAME:TYPE[:SIZE[:DEC]]) after them.
int Restructure(const std::vector<std::string>& AArgs) {
  if (AArgs.size() != 2) Usage();
  TTable table(OpenTable(AArgs[0], pmExclusiveOpen));
  auto* defs = new TDbfFieldDefs();
  TFreeGuard defsGuard(defs);
  defs->DbfVersion = table->DbfVersion;
  for (Integer i = 0; i < table->FieldDefs()->Count(); ++i) defs->AddFieldDef()->Assign(table->FieldDefs()->Items(i));
  AddField(defs, AArgs[1]);
  table->RestructureTable(defs, false);
  return 0;
}

int Regenerate(const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 2) Usage();
  const int times = std::stoi(AArgs[1]);
  std::string after;
  bool exclusive = false;
  for (std::size_t i = 2; i < AArgs.size(); ++i) {
    if (AArgs[i] == "--after" && i + 1 < AArgs.size()) after = AArgs[++i];
    else if (AArgs[i] == "--exclusive") exclusive = true;
    else Usage();
  }
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetTableName(AArgs[0]);
  dbf->SetExclusive(exclusive);
  dbf->Open();
  (*GOut) << "open" << std::endl;
  if (!after.empty())
    while (!FileExistsAt(after)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (int i = 0; i < times; ++i) dbf->RegenerateIndexes();
  (*GOut) << "records " << dbf->RecordCount() << std::endl;
  return 0;
}

}  // namespace

int RunDbfToolCommand(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr) {
  GOut = &AOut;
  GIndexNames.clear();
  try {
    if (AArgs.empty()) Usage();
    const std::string& command = AArgs[0];
    std::vector<std::string> args;
    for (std::size_t i = 1; i < AArgs.size(); ++i) {
      if (AArgs[i] == "--index" && i + 1 < AArgs.size())
        GIndexNames.push_back(AArgs[++i]);
      else
        args.push_back(AArgs[i]);
    }
    if (command == "create") return Create(args);
    if (command == "append") return Append(args);
    if (command == "append-many") return AppendMany(args);
    if (command == "edit") return Edit(args);
    if (command == "delete") return Delete(args);
    if (command == "dump") return Dump(args);
    if (command == "lock-and-hold") return LockAndHold(args);
    if (command == "probe-lock") return ProbeLock(args);
    if (command == "count") return Count(args);
    if (command == "index") return Index(args);
    if (command == "keys") return Keys(args);
    if (command == "check") return Check(args);
    if (command == "edit-hold") return EditHold(args);
    if (command == "stress") return Stress(args);
    if (command == "edit-loop") return EditLoop(args);
    if (command == "pack" || command == "empty" || command == "repage" || command == "compact")
      return Maintain(command, args);
    if (command == "restructure") return Restructure(args);
    if (command == "regenerate") return Regenerate(args);
    Usage();
  } catch (const TUsageError&) {
    AErr << "usage: dbftool create|append|append-many|edit|delete|dump|lock-and-hold|"
            "probe-lock|count|index|keys|check|edit-hold|stress|edit-loop|pack|empty|restructure|repage|compact|"
            "regenerate ...\n";
    return 2;
  } catch (...) {
    AOut.flush();
    AErr << DescribeException(std::current_exception()) << "\n";
    return 1;
  }
}
