// xbtool: the xbase64 library's view of our tables, for the tests.
//
//   xbtool make-ndx DBF NDX EXPRESSION   builds a single-key index over the table
//   xbtool check DBF NDX                 the library's integrity check of the index
//
// Prints the library's return code ("rc=0" is success) and exits with 0 when
// the library could run.
#include <xbase64/xbase64.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool make = argc == 5 && std::strcmp(argv[1], "make-ndx") == 0;
  const bool check = argc == 4 && std::strcmp(argv[1], "check") == 0;
  if (!make && !check) {
    std::fprintf(stderr, "usage: xbtool make-ndx DBF NDX EXPRESSION | check DBF NDX\n");
    return 2;
  }
  xbXBase base;
  xbDbf dbf(&base);
  dbf.AutoLockOff();
  xbNdx ndx(&dbf);
  xbShort rc = dbf.OpenDatabase(argv[2]);
  if (rc == XB_NO_ERROR) {
    if (make) {
      rc = ndx.CreateIndex(argv[3], argv[4], XB_NOT_UNIQUE, XB_OVERLAY);
      if (rc == XB_NO_ERROR) rc = ndx.ReIndex();
    } else {
      rc = ndx.OpenIndex(argv[3]);
      if (rc == XB_NO_ERROR) rc = ndx.CheckIndexIntegrity(0);
    }
    dbf.CloseDatabase();
  }
  std::printf("rc=%d\n", rc);
  return 0;
}
