// Fuzz target: the DBF expression parser over a small fixed table.
//
// Input: an option byte, then the expression.  Option bits: 0 compares
// text with case, 1 matches wildcards, 2..3 the text mode of the fields
// (raw, converted, trimmed), 4 picks the dBase VII table (with its integer,
// auto-increment, double and time-stamp fields) instead of the dBase IV one.
// The expression is compiled and evaluated on every record of the table.
#include <cstring>
#include <string>
#include <vector>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_parser.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/exceptions.h"
#include "tests/dbf/dbf_tables.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct TFixedTable {
  TDbfFile* Table = nullptr;
  std::vector<std::vector<Byte>> Records;
};

TFixedTable GTables[2];

void SetText(TDbfFile* ATable, Byte* ARecord, const char* AName, const std::string& AValue) {
  if (TDbfFieldDef* def = ATable->GetFieldInfo(AName))
    ATable->SetFieldData(def->Index(), ftString, AValue.c_str(), ARecord, false);
}

void SetNumber(TDbfFile* ATable, Byte* ARecord, const char* AName, double AValue) {
  if (TDbfFieldDef* def = ATable->GetFieldInfo(AName))
    ATable->SetFieldData(def->Index(), ftFloat, &AValue, ARecord, false);
}

// A table in memory with three records: values, blanks, and negative and
// Cyrillic values.
TFixedTable MakeTable(Byte ALevel, const std::vector<TFieldSpec>& AFields) {
  TFixedTable fixed;
  fixed.Table = CreateMemoryTable(ALevel, AFields, 201);
  TDbfFile* t = fixed.Table;
  for (int r = 0; r < 3; ++r) {
    std::vector<Byte> record(static_cast<std::size_t>(t->RecordSize()));
    t->InitRecord(record.data());
    if (r != 1) {
      SetText(t, record.data(), "NAME", r == 0 ? "Smithson" : Utf8ToCodePage("Ёлка", 1251));
      SetText(t, record.data(), "CODE", r == 0 ? "ab*c?" : "Z");
      SetNumber(t, record.data(), "QTY", r == 0 ? 7 : -5);
      SetNumber(t, record.data(), "PRICE", r == 0 ? 12.5 : -0.01);
      SetNumber(t, record.data(), "BIG", r == 0 ? 5000000000.0 : -1e13);  // the widest negative N(15)
      SetNumber(t, record.data(), "DBL", r == 0 ? 1e300 : -2.5);
      SetNumber(t, record.data(), "INT", r == 0 ? 2147483647 : -2147483647);
      if (TDbfFieldDef* def = t->GetFieldInfo("BORN")) {
        TDateTime born = EncodeDate(r == 0 ? 2021 : 1899, 3, 1);
        t->SetFieldData(def->Index(), ftDateTime, &born, record.data(), false);
      }
      if (TDbfFieldDef* def = t->GetFieldInfo("STAMP")) {
        TDateTime stamp = EncodeDate(2020, 12, 31) + EncodeTime(23, 59, 58, 0);
        t->SetFieldData(def->Index(), ftDateTime, &stamp, record.data(), false);
      }
      if (TDbfFieldDef* def = t->GetFieldInfo("FLAG")) {
        SmallInt yes = r == 0;
        t->SetFieldData(def->Index(), ftBoolean, &yes, record.data(), false);
      }
    }
    fixed.Records.push_back(std::move(record));
  }
  return fixed;
}

void ReadResult(TDbfParser* AParser, const Byte* AValue) {
  switch (AParser->ResultType()) {
    case xtInteger: fuzz::Consume(static_cast<std::uint64_t>(GetRaw<Integer>(AValue))); break;
    case xtLargeInt: fuzz::Consume(static_cast<std::uint64_t>(GetRaw<Int64>(AValue))); break;
    case xtBoolean: fuzz::Consume(*AValue); break;
    case xtFloat:
    case xtDateTime: fuzz::Consume(static_cast<std::uint64_t>(GetRaw<double>(AValue) != 0)); break;
    case xtString: {
      const Integer n = AParser->ResultLength();
      const char* text = reinterpret_cast<const char*>(AValue);
      fuzz::Consume(n >= 0 ? std::string(text, static_cast<std::size_t>(n)).size() : std::strlen(text));
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GTables[0] = MakeTable(xBaseIV, {{"NAME", 'C', 10, 0}, {"CODE", 'C', 5, 0}, {"QTY", 'N', 5, 0},
                                   {"PRICE", 'N', 10, 2}, {"BIG", 'N', 15, 0}, {"BORN", 'D', 8, 0},
                                   {"FLAG", 'L', 1, 0}, {"NOTES", 'M', 10, 0}, {"RATE", 'F', 12, 4}});
  GTables[1] = MakeTable(xBaseVII, {{"NAME", 'C', 10, 0}, {"CODE", 'C', 5, 0}, {"INT", 'I', 4, 0},
                                    {"AUTO", '+', 4, 0}, {"DBL", 'O', 8, 0}, {"STAMP", '@', 8, 0},
                                    {"BORN", 'D', 8, 0}, {"FLAG", 'L', 1, 0}, {"QTY", 'N', 5, 0}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  fuzz::TOptionsAndText input = fuzz::SplitOptions(AData, ASize);
  TFixedTable& fixed = GTables[(input.Options >> 4) & 1];
  auto* parser = new TDbfParser(fixed.Table);
  try {
    parser->SetIgnoreCase((input.Options & 1) == 0);
    parser->SetWildcardMatch((input.Options & 2) != 0);
    parser->SetTextMode(static_cast<TFieldTextMode>(((input.Options >> 2) & 3) % 3));
    parser->SetExpression(AnsiString(input.Text));
    for (const std::vector<Byte>& record : fixed.Records) ReadResult(parser, parser->EvaluateRecord(record.data()));
  } catch (const RaisedException&) {
    fuzz::Explain("expression");
  }
  parser->Free();
  return 0;
}
