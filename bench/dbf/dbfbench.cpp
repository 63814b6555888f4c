// dbfbench: times the DBF engine's work on a table of N records (default
// 200 000) in a scratch folder.  Prints one "name<TAB>seconds" line per step:
//   append-exclusive, append-exclusive-indexed, append-shared,
//   append-shared-indexed, seek (10 000 indexed searches), scan-filter (every
//   record through a compiled filter), reindex, pack (every tenth record
//   deleted first).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxcur.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_parser.h"

namespace {

int GCount = 200000;
std::string GFolder;

TDbfFile* Create(const std::string& AFile) {
  std::remove(AFile.c_str());
  std::remove((AFile.substr(0, AFile.size() - 4) + ".mdx").c_str());
  auto* defs = new TDbfFieldDefs();
  defs->DbfVersion = xBaseIV;
  for (auto [name, type, size] : {std::tuple{"NAME", 'C', 20}, std::tuple{"NUM", 'N', 10}, std::tuple{"AMOUNT", 'N', 12}}) {
    TDbfFieldDef* def = defs->AddFieldDef();
    def->SetFieldName(name);
    def->SetSize(size);
    def->SetPrecision(std::string(name) == "AMOUNT" ? 2 : 0);
    def->SetNativeFieldType(type);
  }
  auto* table = new TDbfFile();
  table->SetFileName(AFile);
  table->SetMode(pmExclusiveCreate);
  table->SetCreateIfMissing(true);
  table->DbfVersion = xBaseIV;
  table->Open();
  table->FinishCreate(defs, 512);
  defs->Free();
  return table;
}

TDbfFile* Open(const std::string& AFile, TPagedFileMode AMode) {
  auto* table = new TDbfFile();
  table->SetFileName(AFile);
  table->SetMode(AMode);
  table->Open();
  return table;
}

void Fill(TDbfFile* ATable) {
  std::vector<Byte> record(ATable->RecordSize());
  for (int i = 0; i < GCount; ++i) {
    ATable->InitRecord(record.data());
    const std::string name = NameOf(i);
    ATable->SetFieldData(0, ftString, name.c_str(), record.data(), false);
    const double num = i, amount = i * 0.25;
    ATable->SetFieldData(1, ftFloat, &num, record.data(), false);
    ATable->SetFieldData(2, ftFloat, &amount, record.data(), false);
    ATable->Insert(record.data());
  }
}

void Append(const std::string& AName, bool AShared, bool AIndexed) {
  const std::string file = GFolder + "/" + AName + ".dbf";
  TDbfFile* table = Create(file);
  if (AShared) {
    table->Free();
    table = Open(file, pmSharedOpen);
  }
  if (AIndexed) table->OpenIndex("BYNAME", "NAME", true, {});
  Fill(table);
  table->Free();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dbfbench FOLDER [RECORDS]\n");
    return 2;
  }
  GFolder = argv[1];
  if (argc > 2) GCount = std::atoi(argv[2]);
  try {
    Report("append-exclusive", [] { Append("plain", false, false); });
    Report("append-exclusive-indexed", [] { Append("indexed", false, true); });
    Report("append-shared", [] { Append("shared", true, false); });
    Report("append-shared-indexed", [] { Append("sharedidx", true, true); });
    const std::string file = GFolder + "/indexed.dbf";
    TDbfFile* table = Open(file, pmExclusiveOpen);
    TIndexFile* index = table->MdxFile();
    index->SelectTagByName("BYNAME");
    auto* cursor = new TIndexCursor(index);
    Report("seek", [&] {
      std::mt19937 random(1);
      Byte key[MaxIndexKeyLength];
      int found = 0;
      for (int i = 0; i < 10000; ++i) {
        cursor->TextToKey(NameOf(static_cast<int>(random() % GCount)), key);
        found += index->SearchKey(key, stEqual);
      }
      if (found != 10000) std::fprintf(stderr, "seek found %d\n", found);
    });
    cursor->Free();
    Report("scan-filter", [&] {
      auto* parser = new TDbfParser(table);
      parser->SetExpression("NUM > 100000 AND AMOUNT < 40000");
      std::vector<Byte> record(table->RecordSize());
      int matches = 0;
      auto* physical = new TDbfCursor(table);
      physical->First();
      while (physical->Next()) {
        table->ReadRecord(physical->GetPhysicalRecNo(), record.data());
        matches += *parser->EvaluateRecord(record.data()) != 0;
      }
      physical->Free();
      parser->Free();
      if (matches != 60000 - 1 && GCount == 200000) std::fprintf(stderr, "filter matched %d\n", matches);
    });
    Report("reindex", [&] { table->RegenerateIndexes(); });
    std::vector<Byte> record(table->RecordSize());
    for (int recNo = 10; recNo <= GCount; recNo += 10) {
      table->ReadRecord(recNo, record.data());
      record[0] = '*';
      table->WriteRecord(recNo, record.data());
    }
    Report("pack", [&] { table->RestructureTable(nullptr, true); });
    table->Free();
  } catch (...) {
    std::fprintf(stderr, "%s\n", DescribeException(std::current_exception()).c_str());
    return 1;
  }
  return 0;
}
