// INI files (the platform's TIniFile): sections of name=value entries,
// read when the object is made and written back whole after each change
// (or at UpdateFile while CacheUpdates is on).
//
// The platform's rules: lines are trimmed; ";" begins a comment line; a
// section header is "[name]" (the name as written); names and values are
// trimmed at the "="; names compare without regard to case unless
// CaseSensitive; values lose enclosing quotes when read while StripQuotes;
// with EscapeLineFeeds a value ending in "\" goes on in the next line.  A
// second section of the same name is kept but never found.  The file is
// written with one blank line between sections.
//
// Where the platform damages a file, this one does not: a line without "="
// (other than a comment) is written back as it was (not as "=line"), and
// with EscapeLineFeeds a value's line breaks are written as continued lines.
#pragma once

#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/rtl/objects.h"

class TIniFile : public TObject {
  VP_CLASS(TIniFile, TObject)
 public:
  // The file is read when it exists (a folder is none); it is made at the
  // first write.
  explicit TIniFile(const AnsiString& AFileName, bool AEscapeLineFeeds = false);
  // Reads the stream from its start; writes go back into it.  The stream
  // stays the caller's.
  explicit TIniFile(TStream* AStream, bool AEscapeLineFeeds = false);

  AnsiString ReadString(const AnsiString& ASection, const AnsiString& AIdent, const AnsiString& ADefault) const;
  // Nothing happens when the section or the name is empty.
  void WriteString(const AnsiString& ASection, const AnsiString& AIdent, const AnsiString& AValue);
  // The entries' names (a line without "=" counts with an empty name).
  void ReadSection(const AnsiString& ASection, TStrings* AStrings) const;
  // Every line of the section: name=value, or the line itself (comments).
  void ReadSectionRaw(const AnsiString& ASection, TStrings* AStrings) const;
  void ReadSections(TStrings* AStrings) const;
  // name=value for each entry (a line without "=" as itself, an entry without
  // a name as its value).
  void ReadSectionValues(const AnsiString& ASection, TStrings* AStrings) const;
  void EraseSection(const AnsiString& ASection);
  void DeleteKey(const AnsiString& ASection, const AnsiString& AIdent);
  void UpdateFile();
  bool SectionExists(const AnsiString& ASection) const;
  bool ValueExists(const AnsiString& ASection, const AnsiString& AIdent) const;

  const AnsiString& FileName() const { return FFileName; }
  TStream* Stream() const { return FStream; }
  bool EscapeLineFeeds() const { return FEscapeLineFeeds; }
  bool CaseSensitive = false;
  bool StripQuotes = true;
  bool CacheUpdates() const { return FCacheUpdates; }
  // Switching it off writes what is waiting.
  void SetCacheUpdates(bool AValue);

 private:
  enum TLineKind { lkEntry, lkComment, lkPlain };
  struct TLine {
    TLineKind Kind;
    AnsiString Ident;
    AnsiString Value;
  };
  struct TSection {
    AnsiString Name;
    bool Header;
    std::vector<TLine> Lines;
  };
  void Parse(const AnsiString& AText);
  AnsiString Render() const;
  bool SameName(const AnsiString& A, const AnsiString& B) const;
  const TSection* FindSection(const AnsiString& AName) const;
  TSection* FindSection(const AnsiString& AName);
  // Nil for an empty name: an entry without a name is never found.
  const TLine* FindEntry(const TSection* ASection, const AnsiString& AIdent) const;
  AnsiString ReadValue(const TLine& ALine) const;
  void Changed();

  AnsiString FFileName;
  TStream* FStream = nullptr;
  bool FEscapeLineFeeds;
  bool FCacheUpdates = false;
  bool FDirty = false;
  std::vector<TSection> FSections;
};
