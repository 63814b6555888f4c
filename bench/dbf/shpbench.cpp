// shpbench: the part of dbfbench's work that shapelib's DBF routines can do
// (appending without an index, and a scan with the same filter written in
// C++).  Prints "name<TAB>seconds" lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench_timing.h"

// shapelib's DBF interface (its header is not installed here).
extern "C" {
using DBFHandle = void*;
enum DBFFieldType { FTString, FTInteger, FTDouble, FTLogical, FTInvalid };
DBFHandle DBFCreate(const char* pszFilename);
DBFHandle DBFOpen(const char* pszFilename, const char* pszAccess);
void DBFClose(DBFHandle hDBF);
int DBFAddField(DBFHandle hDBF, const char* pszFieldName, DBFFieldType eType, int nWidth, int nDecimals);
int DBFGetRecordCount(DBFHandle hDBF);
int DBFWriteStringAttribute(DBFHandle hDBF, int iShape, int iField, const char* pszFieldValue);
int DBFWriteIntegerAttribute(DBFHandle hDBF, int iShape, int iField, int nFieldValue);
int DBFWriteDoubleAttribute(DBFHandle hDBF, int iShape, int iField, double dFieldValue);
int DBFReadIntegerAttribute(DBFHandle hDBF, int iShape, int iField);
double DBFReadDoubleAttribute(DBFHandle hDBF, int iShape, int iField);
}

namespace {

int GCount = 200000;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string file = std::string(argv[1]) + "/splain.dbf";
  if (argc > 2) GCount = std::atoi(argv[2]);
  Report("append-exclusive", [&] {
    DBFHandle dbf = DBFCreate(file.c_str());
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    DBFAddField(dbf, "NUM", FTInteger, 10, 0);
    DBFAddField(dbf, "AMOUNT", FTDouble, 12, 2);
    for (int i = 0; i < GCount; ++i) {
      DBFWriteStringAttribute(dbf, i, 0, NameOf(i).c_str());
      DBFWriteIntegerAttribute(dbf, i, 1, i);
      DBFWriteDoubleAttribute(dbf, i, 2, i * 0.25);
    }
    DBFClose(dbf);
  });
  Report("scan-filter", [&] {
    DBFHandle dbf = DBFOpen(file.c_str(), "rb");
    int matches = 0;
    const int count = DBFGetRecordCount(dbf);
    for (int i = 0; i < count; ++i)
      matches += DBFReadIntegerAttribute(dbf, i, 1) > 100000 && DBFReadDoubleAttribute(dbf, i, 2) < 40000;
    DBFClose(dbf);
    if (matches == 0) std::fprintf(stderr, "no match\n");
  });
  return 0;
}
