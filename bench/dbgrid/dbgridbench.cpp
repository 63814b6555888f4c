// The data-aware grid over a DBF table, headless: a table of ROWS records
// (100 000 unless given) is opened and shown in a TxDBGrid, then paged
// through to its end with Page Down (each page painted); against the time
// of walking the same table with First and Next.  Also the first screen of
// a table of 1 000 000 records.  Prints the best time of each over the runs.
//
//   dbgridbench [ROWS] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controls/xDBGrids.h"
#include "dbf/xdbf.h"
#include "platform/app/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"

namespace {

template <class F>
double BestMilliseconds(int ARuns, F&& ABody) {
  double best = 1e300;
  for (int i = 0; i < ARuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ABody();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void MakeTable(const std::string& AFolder, const std::string& AName, int ARows) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(AFolder);
  dbf->SetTableName(AName);
  dbf->FieldDefs()->Add("ID", ftInteger);
  dbf->FieldDefs()->Add("NAME", ftString, 30);
  dbf->FieldDefs()->Add("CITY", ftString, 20);
  dbf->SetLanguageID(201);
  dbf->CreateTable();
  dbf->Open();
  for (int i = 0; i < ARows; ++i) {
    dbf->Append();
    dbf->FieldByName("ID")->SetAsInteger(i + 1);
    dbf->FieldByName("NAME")->SetAsString("Запись " + std::to_string(i + 1));
    dbf->FieldByName("CITY")->SetAsString("Тула");
    dbf->Post();
  }
}

TOwned<TxDbf> OpenTable(const std::string& AFolder, const std::string& AName) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(AFolder);
  dbf->SetTableName(AName);
  dbf->Open();
  return dbf;
}

// Opens the table, shows it in a grid and pages to its end; the pages.
int ShowAndPage(const std::string& AFolder, const std::string& AName, bool APageAll) {
  TOwned<TxDbf> dbf = OpenTable(AFolder, AName);
  TOwned<TDataSource> source(new TDataSource(nullptr));
  source->SetDataSet(dbf.get());
  TOwned<TForm> form(new TForm(nullptr));
  form->SetBounds(0, 0, 800, 600);
  auto* grid = new TxDBGrid(form.get());
  grid->SetBounds(0, 0, 800, 600);
  grid->SetParent(form.get());
  grid->SetDataSource(source.get());
  form->Show();
  Headless::PaintPending();
  int pages = 0;
  if (APageAll) {
    grid->SetFocus();
    while (!dbf->Eof()) {
      Headless::PressKey(form.get(), 34);
      Headless::PaintPending();
      ++pages;
    }
  }
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  PinHeadlessFonts();
  TOwned<TApplication> application(new TApplication(nullptr));
  application->Initialize();
  const std::string folder = (std::filesystem::temp_directory_path() / "dbgridbench").string();
  std::filesystem::create_directories(folder);
  MakeTable(folder, "table.dbf", rows);
  int pages = 0;
  const double grid = BestMilliseconds(runs, [&] { pages = ShowAndPage(folder, "table.dbf", true); });
  const double walk = BestMilliseconds(runs, [&] {
    TOwned<TxDbf> dbf = OpenTable(folder, "table.dbf");
    long sum = 0;
    for (dbf->First(); !dbf->Eof(); dbf->Next()) sum += dbf->FieldByName("ID")->AsInteger();
    if (sum == 0) std::printf("-");
  });
  std::printf("%d records: grid open, show and %d pages %.1f ms; First/Next walk %.1f ms\n", rows, pages, grid,
              walk);
  MakeTable(folder, "million.dbf", 1000000);
  const double first = BestMilliseconds(runs, [&] { ShowAndPage(folder, "million.dbf", false); });
  std::printf("1000000 records: open and first screen %.1f ms\n", first);
  std::filesystem::remove_all(folder);
  return 0;
}
