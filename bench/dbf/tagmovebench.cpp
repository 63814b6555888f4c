// tagmovebench: the moves and posts of a data grid over a table under a tag.
// Makes FOLDER/movesN.dbf of N records for each size given (NAME C(20), a
// value of its own each; FLAG C(1), 'A' or 'B'; the tags BYNAME and BYFLAG,
// built once the records are in) and opens it exclusively and shared under
// each tag.  It times, from the record in the middle of the table:
//   - MOVES moves, each a Next followed by RecordCount (a grid asks for it at
//     every move for its scroll bar);
//   - under BYFLAG also MOVES moves inside SetRange('B', 'B');
//   - MOVES/10 posts, each an edit of the current record that moves its key
//     (FLAG turned over, or a new NAME) and a Next.
// Prints "moves-N-TAG-MODE", "range-N-MODE" and "posts-N-TAG-MODE", a TAB
// and the microseconds a move or post took (TAG: two for BYFLAG, unique for
// BYNAME; MODE: exclusive or shared).
//
//   tagmovebench FOLDER MOVES N...
#include <algorithm>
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
  dbf->FieldDefs()->Add("FLAG", ftString, 1);
  dbf->CreateTable();
  dbf->SetExclusive(true);
  dbf->Open();
  TField* name = dbf->FieldByName("NAME");
  TField* flag = dbf->FieldByName("FLAG");
  for (int i = 0; i < ARows; ++i) {
    dbf->Append();
    name->SetAsString(NameOf(i));
    flag->SetAsString(i % 2 == 0 ? "A" : "B");
    dbf->Post();
  }
  dbf->AddIndex("BYNAME", "NAME", {});
  dbf->AddIndex("BYFLAG", "FLAG", {});
  dbf->Close();
}

TOwned<TxDbf> OpenUnder(const std::string& AFolder, const std::string& AName, bool AExclusive,
                        const char* ATag, int ARows) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(AFolder);
  dbf->SetTableName(AName);
  dbf->SetExclusive(AExclusive);
  dbf->Open();
  dbf->SetIndexName(ATag);
  // The record in the middle of the table: under BYFLAG in the middle of
  // its key's records.
  dbf->SetPhysicalRecNo(ARows / 2);
  return dbf;
}

double MicrosecondsPerMove(TxDbf* ADbf, int AMoves) {
  long total = ADbf->RecordCount();
  const double seconds = SecondsOf([&] {
    for (int i = 0; i < AMoves; ++i) {
      ADbf->Next();
      total += ADbf->RecordCount();
    }
  });
  if (total == 0) std::fprintf(stderr, "no records\n");
  return seconds * 1e6 / AMoves;
}

double MicrosecondsPerPost(TxDbf* ADbf, bool AFlag, int APosts) {
  TField* field = ADbf->FieldByName(AFlag ? "FLAG" : "NAME");
  int serial = 0;
  const double seconds = SecondsOf([&] {
    for (int i = 0; i < APosts; ++i) {
      ADbf->Edit();
      if (AFlag)
        field->SetAsString(field->AsString() == "A" ? "B" : "A");
      else
        field->SetAsString("M" + std::to_string(++serial));
      ADbf->Post();
      ADbf->Next();
    }
  });
  return seconds * 1e6 / APosts;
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
      for (bool exclusive : {true, false}) {
        const char* mode = exclusive ? "exclusive" : "shared";
        for (bool flag : {true, false}) {
          const char* tag = flag ? "two" : "unique";
          TOwned<TxDbf> dbf = OpenUnder(folder, name, exclusive, flag ? "BYFLAG" : "BYNAME", rows);
          std::printf("moves-%d-%s-%s\t%.1f\n", rows, tag, mode, MicrosecondsPerMove(dbf.get(), moves));
          std::printf("posts-%d-%s-%s\t%.1f\n", rows, tag, mode,
                      MicrosecondsPerPost(dbf.get(), flag, std::max(moves / 10, 1)));
          if (flag) {
            dbf->SetRange(Variant("B"), Variant("B"));
            dbf->SetPhysicalRecNo(rows / 2);
            std::printf("range-%d-%s\t%.1f\n", rows, mode, MicrosecondsPerMove(dbf.get(), moves));
          }
          std::fflush(stdout);
        }
      }
    }
  } catch (...) {
    std::fprintf(stderr, "%s\n", DescribeException(std::current_exception()).c_str());
    return 1;
  }
  return 0;
}
