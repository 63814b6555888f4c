// xbbench: the same work as dbfbench done with the xbase64 library, where it
// can do it (single-key ".ndx" indexes; "shared" means the library's own
// record locking switched on).  The steps that read a table work on a copy
// of the one dbfbench appended (FOLDER/plain.dbf).  Prints
// "name<TAB>seconds" lines, or "name<TAB>failed rc" when the library
// reports an error.
#include <xbase64/xbase64.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "bench_timing.h"

namespace {

int GCount = 200000;
std::string GFolder;

// Like Report, for work that ends with the library's return code.
void ReportRc(const char* AName, const std::function<xbShort()>& AWork) {
  xbShort rc = XB_NO_ERROR;
  const double took = SecondsOf([&] { rc = AWork(); });
  if (rc == XB_NO_ERROR)
    std::printf("%s\t%.3f\n", AName, took);
  else
    std::printf("%s\tfailed %d\n", AName, rc);
  std::fflush(stdout);
}

xbSchema Schema[] = {{"NAME", XB_CHAR_FLD, 20, 0}, {"NUM", XB_NUMERIC_FLD, 10, 0},
                     {"AMOUNT", XB_NUMERIC_FLD, 12, 2}, {"", 0, 0, 0}};

xbShort Append(const std::string& AName, bool AShared, bool AIndexed) {
  xbXBase x;
  xbDbf dbf(&x);
  if (AShared) dbf.AutoLockOn(); else dbf.AutoLockOff();
  xbNdx ndx(&dbf);
  dbf.SetVersion(4);
  const std::string file = GFolder + "/" + AName;
  xbShort rc = dbf.CreateDatabase((file + ".dbf").c_str(), Schema, XB_OVERLAY);
  if (rc == XB_NO_ERROR && AIndexed) rc = ndx.CreateIndex((file + ".ndx").c_str(), "NAME", XB_NOT_UNIQUE, XB_OVERLAY);
  char number[32];
  for (int i = 0; i < GCount && rc == XB_NO_ERROR; ++i) {
    dbf.BlankRecord();
    dbf.PutField("NAME", NameOf(i).c_str());
    std::snprintf(number, sizeof number, "%d", i);
    dbf.PutField("NUM", number);
    std::snprintf(number, sizeof number, "%.2f", i * 0.25);
    dbf.PutField("AMOUNT", number);
    rc = dbf.AppendRecord();
  }
  dbf.CloseDatabase();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  GFolder = argv[1];
  if (argc > 2) GCount = std::atoi(argv[2]);
  ReportRc("append-exclusive", [] { return Append("xplain", false, false); });
  ReportRc("append-exclusive-indexed", [] { return Append("xindexed", false, true); });
  ReportRc("append-shared", [] { return Append("xshared", true, false); });
  ReportRc("append-shared-indexed", [] { return Append("xsharedidx", true, true); });
  xbXBase x;
  xbDbf dbf(&x);
  dbf.AutoLockOff();
  xbNdx ndx(&dbf);
  const std::string file = GFolder + "/xread";
  std::filesystem::copy_file(GFolder + "/plain.dbf", file + ".dbf",
                             std::filesystem::copy_options::overwrite_existing);
  if (dbf.OpenDatabase((file + ".dbf").c_str()) != XB_NO_ERROR) return 1;
  ReportRc("reindex", [&] {
    xbShort rc = ndx.CreateIndex((file + ".ndx").c_str(), "NAME", XB_NOT_UNIQUE, XB_OVERLAY);
    return rc == XB_NO_ERROR ? ndx.ReIndex() : rc;
  });
  ReportRc("seek", [&] {
    std::mt19937 random(1);
    for (int i = 0; i < 10000; ++i) {
      std::string key = NameOf(static_cast<int>(random() % GCount));
      key.resize(20, ' ');
      const xbShort rc = ndx.FindKey(key.c_str());
      if (rc != XB_FOUND) return rc;
    }
    return xbShort(XB_NO_ERROR);
  });
  ReportRc("scan-filter", [&] {
    int matches = 0;
    for (xbShort rc = dbf.GetFirstRecord(); rc == XB_NO_ERROR; rc = dbf.GetNextRecord())
      matches += dbf.GetLongField("NUM") > 100000 && std::atof(dbf.GetField("AMOUNT")) < 40000;
    if (GCount == 200000 && matches != 59999) std::fprintf(stderr, "filter matched %d\n", matches);
    return xbShort(XB_NO_ERROR);
  });
  for (int recNo = 10; recNo <= GCount; recNo += 10)
    if (dbf.GetRecord(recNo) == XB_NO_ERROR) dbf.DeleteRecord();
  ReportRc("pack", [&] { return dbf.PackDatabase(F_SETLK); });
  dbf.CloseDatabase();
  return 0;
}
