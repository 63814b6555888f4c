// tagmovebench: the moves of a data grid over a table under a tag.  A grid
// asks the dataset's RecordCount for its scroll bar at every move, so each
// move here is a Next followed by RecordCount.  Makes FOLDER/movesN.dbf of N
// records for each size given (NAME C(20), NUM N(10); the tag BYNAME on
// NAME, built once the records are in), opens it exclusively and shared
// with BYNAME active, and times MOVES moves from the first record.  Prints
// "moves-N-exclusive<TAB>microseconds a move" and the same for "shared".
//
//   tagmovebench FOLDER MOVES N...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_timing.h"
#include "dbf/xdbf.h"

namespace {

void MakeTable(const std::string& AFolder, const std::string& AName, int ARows) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(AFolder);
  dbf->SetTableName(AName);
  dbf->FieldDefs()->Add("NAME", ftString, 20);
  dbf->FieldDefs()->Add("NUM", ftInteger, 10);
  dbf->CreateTable();
  dbf->SetExclusive(true);
  dbf->Open();
  TField* name = dbf->FieldByName("NAME");
  TField* num = dbf->FieldByName("NUM");
  for (int i = 0; i < ARows; ++i) {
    dbf->Append();
    name->SetAsString(NameOf(i));
    num->SetAsInteger(i);
    dbf->Post();
  }
  dbf->AddIndex("BYNAME", "NAME", {});
  dbf->Close();
}

double MicrosecondsPerMove(const std::string& AFolder, const std::string& AName, bool AExclusive, int AMoves) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(AFolder);
  dbf->SetTableName(AName);
  dbf->SetExclusive(AExclusive);
  dbf->Open();
  dbf->SetIndexName("BYNAME");
  dbf->First();
  long total = dbf->RecordCount();
  const double seconds = SecondsOf([&] {
    for (int i = 0; i < AMoves; ++i) {
      dbf->Next();
      total += dbf->RecordCount();
    }
  });
  if (total == 0) std::fprintf(stderr, "no records\n");
  dbf->Close();
  return seconds * 1e6 / AMoves;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tagmovebench FOLDER MOVES N...\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int moves = std::atoi(argv[2]);
  try {
    for (int a = 3; a < argc; ++a) {
      const int rows = std::atoi(argv[a]);
      const std::string name = "moves" + std::to_string(rows) + ".dbf";
      MakeTable(folder, name, rows);
      for (bool exclusive : {true, false})
        std::printf("moves-%d-%s\t%.1f\n", rows, exclusive ? "exclusive" : "shared",
                    MicrosecondsPerMove(folder, name, exclusive, moves));
      std::fflush(stdout);
    }
  } catch (...) {
    std::fprintf(stderr, "%s\n", DescribeException(std::current_exception()).c_str());
    return 1;
  }
  return 0;
}
