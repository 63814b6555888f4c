// Table helpers of the DBF tests: field lists, creating tables on disk or in
// memory, and hand-made file images for damaged inputs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbf/xdbf_dbffile.h"

struct TFieldSpec {
  std::string Name;
  char Type;
  int Size = 0;
  int Decimals = 0;
};

// Definitions at a level from the specs (native type, size, decimals).
TDbfFieldDefs* MakeDefs(Byte ALevel, const std::vector<TFieldSpec>& AFields);
// Creates the table and leaves it closed.
void CreateTable(const std::string& AFileName, Byte ALevel, const std::vector<TFieldSpec>& AFields,
                 Byte ALangId = 0, Integer AMemoBlockSize = 512);
// A table created in memory and left open (free it when done).
TDbfFile* CreateMemoryTable(Byte ALevel, const std::vector<TFieldSpec>& AFields, Byte ALangId = 0);
TDbfFile* OpenTableFile(const std::string& AFileName, TPagedFileMode AMode);

// Field descriptor of a hand-made dBase III/IV/FoxPro header.
struct TDescriptor {
  std::string Name;
  char Type;
  int Size;
  int Decimals = 0;
  Byte Flags = 0;
  int HighLength = -1;  // the decimals byte when set (FoxPro long text fields)
};
// A table image: 32-byte header, descriptors, 0x0D, the FoxPro reserve when
// asked, then the records and 0x1A.  Header and record sizes are computed
// unless given.
std::string MakeDbfImage(Byte AVersion, Byte ALangId, const std::vector<TDescriptor>& AFields,
                         const std::vector<std::string>& ARecords, bool AFoxProReserve = false,
                         int AHeaderSize = -1, int ARecordSize = -1, int ARecordCount = -1);

// The class name and message of what the action raised ("" when nothing).
std::string Raised(const std::function<void()>& AAction);
