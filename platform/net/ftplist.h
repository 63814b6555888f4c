// FTP directory listings: one entry (TFTPListRec) and a parsed listing
// (TFTPList) of the lines a LIST or MLSD answer gives.  Unix ("ls -l"), DOS
// and MLSD ("type=file;size=12;modify=20240131120000; name") lines are
// understood; others stay in UnparsedLines.
#pragma once

#include "platform/classes/lists.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

class TFTPListRec : public TObject {
  VP_CLASS(TFTPListRec, TObject)
 public:
  TFTPListRec() = default;
  virtual void Assign(TFTPListRec* AValue);

  AnsiString FileName;
  bool Directory = false;
  bool Readable = false;
  Int64 FileSize = 0;
  TDateTime FileTime = 0;
  AnsiString OriginalLine;
  AnsiString Mask;
  AnsiString Permission;
};

class TFTPList : public TObject {
  VP_CLASS(TFTPList, TObject)
 public:
  TFTPList();
  void BeforeDestruction() override;

  virtual void Clear();
  virtual Integer Count();
  virtual void Assign(TFTPList* AValue);
  // Parses Lines into entries (the unparsed ones into UnparsedLines).
  virtual void ParseLines();
  // Lines of an MLSD answer are read as such alone (RFC 3659 7.2): a name
  // that looks like a Unix listing line stays the name.  Set by the FTP
  // client for the listing it asked for.
  bool MlsdLines = false;

  TList* List() { return Complete(), FList; }
  // The entry at AIndex; nil at or past Count; a negative index raises
  // EListError.
  TFTPListRec* Items(Integer AIndex);
  TStringList* Lines() { return Complete(), FLines; }
  TStringList* Masks() { return Complete(), FMasks; }
  TStringList* UnparsedLines() { return Complete(), FUnparsedLines; }

 private:
  // A list made without its constructor (the generic constructor of
  // scripts) gets its lists at first use.
  void Complete();
  TList* FList = nullptr;
  TStringList* FLines = nullptr;
  TStringList* FMasks = nullptr;
  TStringList* FUnparsedLines = nullptr;
};

// Reads one listing line into ARec; false for lines that name no entry
// (totals, blanks, unknown forms).
bool ParseFTPListLine(const AnsiString& ALine, TFTPListRec& ARec, bool AMlsd = false);
