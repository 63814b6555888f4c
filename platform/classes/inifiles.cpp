/*
 * Keeps an INI text in memory as sections of classified lines and answers reads from there. A
 * constructor loads the file or stream once and Parse fills FSections; lookups scan that list from
 * the front, so the first match wins. The writing methods alter FSections and then call Changed,
 * which has UpdateFile render the whole text and replace the target, or just marks it dirty while
 * updates are cached. Comments and lines without a name stay in their place among the entries, so
 * they survive a rewrite.
 */
#include "platform/classes/inifiles.h"

#include "platform/rtl/fileutils.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TIniFile)

namespace {

// The bytes of the file; none when there is no such file (a folder is no
// file).  An unreadable file raises the stream's error.
AnsiString ReadWholeFile(const AnsiString& AFileName, bool& AExists) {
  // AExists lets the caller tell a missing file, which is no error, from an empty one.
  AExists = FileExists(AFileName);
  if (!AExists) return AnsiString();
  TStreamOwner file(new TFileStream(AFileName, fmOpenRead | fmShareDenyNone));
  AnsiString text;
  char buffer[16384];
  // Read answers 0 at the end, which stops the loop; a file of 40000 bytes comes as 16384, 16384
  // and 7232 bytes when each read fills the buffer.
  for (Int64 n; (n = file->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Takes off one pair of equal quotes: "a" in double quotes gives a, while a lone quote or a pair
// of different quotes stays. The size test keeps a single quote character from counting as both
// ends.
AnsiString Unquoted(const AnsiString& AValue) {
  if (AValue.size() >= 2 && (AValue.front() == '"' || AValue.front() == '\'') && AValue.back() == AValue.front())
    return AValue.substr(1, AValue.size() - 2);
  return AValue;
}

}  // namespace

// Without a file there are no sections yet, and every read gives its default.
TIniFile::TIniFile(const AnsiString& AFileName, bool AEscapeLineFeeds)
    : FFileName(AFileName), FEscapeLineFeeds(AEscapeLineFeeds) {
  bool exists = false;
  const AnsiString text = ReadWholeFile(AFileName, exists);
  if (exists) Parse(text);
}

TIniFile::TIniFile(TStream* AStream, bool AEscapeLineFeeds) : FStream(AStream), FEscapeLineFeeds(AEscapeLineFeeds) {
  // With a nil stream there is neither a stream nor a file name, so UpdateFile has no target and
  // the data lives in memory only.
  if (!AStream) return;
  AnsiString text;
  AStream->SetPosition(0);
  char buffer[16384];
  for (Int64 n; (n = AStream->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  Parse(text);
}

// Goes through the text once, line by line, and adds each line to the section opened last. The
// order of the tests decides the kind: ";a=b" is a comment and "[a=b]" a header, because both are
// tested before the "=".
void TIniFile::Parse(const AnsiString& AText) {
  // A UTF-8 mark at the start is skipped, or it would become part of the first line and hide a
  // header there.
  std::size_t at = AText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // The lines before the first header belong to a section without one.
  FSections.push_back({AnsiString(), false, {}});
  while (at < AText.size()) {
    std::size_t end = AText.find('\n', at);
    if (end == AnsiString::npos) end = AText.size();
    AnsiString line = Trim(std::string_view(AText).substr(at, end - at));
    // For a last line without a line feed, end is the size of the text, so this steps past it and
    // ends the loop.
    at = end + 1;
    // Blank lines are not kept; Render puts its own between sections.
    if (line.empty()) continue;
    if (line[0] == ';') {
      FSections.back().Lines.push_back({lkComment, AnsiString(), line});
    } else if (line[0] == '[' && line.back() == ']') {
      FSections.push_back({line.substr(1, line.size() - 2), true, {}});
    } else if (std::size_t eq = line.find('='); eq != AnsiString::npos) {
      // The first "=" divides the line, so "a=b=c" is the name a with the value "b=c".
      AnsiString value = Trim(std::string_view(line).substr(eq + 1));
      // A value that ends in a backslash goes on in the next line.
      while (FEscapeLineFeeds && !value.empty() && value.back() == '\\' && at < AText.size()) {
        // The backslash goes and the next line, trimmed, is joined on directly: "one\" followed by
        // "  two" gives "onetwo". A continued line is not tested for ";" or "[", and it may itself
        // end in a backslash.
        value.pop_back();
        end = AText.find('\n', at);
        if (end == AnsiString::npos) end = AText.size();
        value += Trim(std::string_view(AText).substr(at, end - at));
        at = end + 1;
      }
      FSections.back().Lines.push_back({lkEntry, Trim(std::string_view(line).substr(0, eq)), value});
    } else {
      FSections.back().Lines.push_back({lkPlain, AnsiString(), line});
    }
  }
  // Drops the section without a header when nothing came before the first header.
  if (FSections.front().Lines.empty()) FSections.erase(FSections.begin());
}

// Builds the text from the sections in their order; sections a and b with one entry each give
// "[a]", "x=1", a blank line, "[b]", "y=2".
AnsiString TIniFile::Render() const {
  AnsiString text;
  // A blank line between sections (the lines before the first header have
  // none after them).
  bool afterSection = false;
  for (const TSection& section : FSections) {
    if (!section.Header && section.Lines.empty()) continue;
    if (afterSection) text += '\n';
    afterSection = section.Header;
    if (section.Header) text += "[" + section.Name + "]\n";
    for (const TLine& line : section.Lines) {
      if (line.Kind != lkEntry) {
        text += line.Value + '\n';
        continue;
      }
      AnsiString value = line.Value;
      if (FEscapeLineFeeds) {
        AnsiString escaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
          // The "\r" of a "\r\n" pair is left out, so the pair becomes one continuation and not
          // two.
          if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
          escaped += value[i] == '\n' || value[i] == '\r' ? AnsiString("\\\n") : AnsiString(1, value[i]);
        }
        value = std::move(escaped);
      }
      text += line.Ident + "=" + value + '\n';
    }
  }
  return text;
}

// Sections and entries both compare through here, so CaseSensitive takes effect at the next lookup
// without a new parse.
bool TIniFile::SameName(const AnsiString& A, const AnsiString& B) const {
  return CaseSensitive ? A == B : AnsiSameText(A, B);
}

// Requires a header, so the lines before the first one cannot be reached by name, not even by an
// empty name.
const TIniFile::TSection* TIniFile::FindSection(const AnsiString& AName) const {
  for (const TSection& section : FSections)
    if (section.Header && SameName(section.Name, AName)) return &section;
  return nullptr;
}

// Shares the search of the const overload; the cast is valid because this object is not const
// here.
TIniFile::TSection* TIniFile::FindSection(const AnsiString& AName) {
  return const_cast<TSection*>(static_cast<const TIniFile*>(this)->FindSection(AName));
}

const TIniFile::TLine* TIniFile::FindEntry(const TSection* ASection, const AnsiString& AIdent) const {
  if (!ASection || AIdent.empty()) return nullptr;
  for (const TLine& line : ASection->Lines)
    if (line.Kind == lkEntry && SameName(line.Ident, AIdent)) return &line;
  return nullptr;
}

AnsiString TIniFile::ReadString(const AnsiString& ASection, const AnsiString& AIdent,
                                const AnsiString& ADefault) const {
  const TLine* entry = FindEntry(FindSection(ASection), AIdent);
  // The default stands for a missing section or entry only; an entry with an empty value gives the
  // empty text.
  if (!entry) return ADefault;
  return ReadValue(*entry);
}

// A value as read: trimmed (as it reads back from the file, also when it was
// written with blanks in this run), without enclosing quotes while
// StripQuotes.
AnsiString TIniFile::ReadValue(const TLine& ALine) const {
  // Trims and unquotes a copy at each read, so the stored value keeps its quotes and is written
  // back with them.
  const AnsiString value = Trim(ALine.Value);
  return StripQuotes ? Unquoted(value) : value;
}

void TIniFile::WriteString(const AnsiString& ASection, const AnsiString& AIdent, const AnsiString& AValue) {
  if (ASection.empty() || AIdent.empty()) return;
  TSection* section = FindSection(ASection);
  if (!section) {
    FSections.push_back({ASection, true, {}});
    // Taken after push_back, which may move the sections and leave earlier pointers to them
    // dangling.
    section = &FSections.back();
  }
  auto* entry = const_cast<TLine*>(FindEntry(section, AIdent));
  if (entry)
    entry->Value = AValue;
  else
    section->Lines.push_back({lkEntry, AIdent, AValue});
  // Runs even when the new value equals the old one, so each write outside caching rewrites the
  // file.
  Changed();
}

void TIniFile::ReadSection(const AnsiString& ASection, TStrings* AStrings) const {
  AStrings->BeginUpdate();
  AStrings->Clear();
  if (const TSection* section = FindSection(ASection))
    for (const TLine& line : section->Lines)
      if (line.Kind != lkComment) AStrings->Add(line.Ident);
  AStrings->EndUpdate();
}

// Gives values as stored, with their quotes, where ReadSectionValues gives them as ReadString
// would.
void TIniFile::ReadSectionRaw(const AnsiString& ASection, TStrings* AStrings) const {
  AStrings->BeginUpdate();
  AStrings->Clear();
  if (const TSection* section = FindSection(ASection))
    for (const TLine& line : section->Lines)
      AStrings->Add(line.Kind == lkEntry ? line.Ident + "=" + line.Value : line.Value);
  AStrings->EndUpdate();
}

void TIniFile::ReadSections(TStrings* AStrings) const {
  AStrings->BeginUpdate();
  AStrings->Clear();
  // A name that occurs twice is listed twice, though lookups reach just the first of the two
  // sections.
  for (const TSection& section : FSections)
    if (section.Header) AStrings->Add(section.Name);
  AStrings->EndUpdate();
}

void TIniFile::ReadSectionValues(const AnsiString& ASection, TStrings* AStrings) const {
  AStrings->BeginUpdate();
  AStrings->Clear();
  if (const TSection* section = FindSection(ASection))
    for (const TLine& line : section->Lines) {
      // A line without a name shows as its value.
      if (line.Kind == lkEntry && !line.Ident.empty())
        AStrings->Add(line.Ident + "=" + ReadValue(line));
      else if (line.Kind == lkEntry)
        AStrings->Add(ReadValue(line));
      else if (line.Kind == lkPlain)
        AStrings->Add(line.Value);
    }
  AStrings->EndUpdate();
}

void TIniFile::EraseSection(const AnsiString& ASection) {
  for (auto it = FSections.begin(); it != FSections.end(); ++it)
    if (it->Header && SameName(it->Name, ASection)) {
      // The erase makes the iterator invalid, hence the return. A later section of the same name
      // is found from now on.
      FSections.erase(it);
      Changed();
      return;
    }
}

void TIniFile::DeleteKey(const AnsiString& ASection, const AnsiString& AIdent) {
  TSection* section = FindSection(ASection);
  if (!section) return;
  // Compares names directly and not through FindEntry, so an empty AIdent matches an entry without
  // a name, such as "=x".
  for (auto it = section->Lines.begin(); it != section->Lines.end(); ++it)
    if (it->Kind == lkEntry && SameName(it->Ident, AIdent)) {
      section->Lines.erase(it);
      Changed();
      return;
    }
}

bool TIniFile::SectionExists(const AnsiString& ASection) const { return FindSection(ASection) != nullptr; }

bool TIniFile::ValueExists(const AnsiString& ASection, const AnsiString& AIdent) const {
  return FindEntry(FindSection(ASection), AIdent) != nullptr;
}

void TIniFile::Changed() {
  // Set before the write, so a write that raises leaves the change marked as waiting.
  FDirty = true;
  if (!FCacheUpdates) UpdateFile();
}

void TIniFile::SetCacheUpdates(bool AValue) {
  // Worked out before FCacheUpdates changes; nothing is written when caching was off already or no
  // change is waiting.
  const bool flush = FCacheUpdates && !AValue && FDirty;
  FCacheUpdates = AValue;
  if (flush) UpdateFile();
}

void TIniFile::UpdateFile() {
  // The text is complete before the target is emptied, so an error while rendering leaves the old
  // contents alone.
  const AnsiString text = Render();
  if (FStream) {
    // The stream may have gone meanwhile.
    if (!IsLiveObject(FStream)) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
    // Emptied first, or a shorter text would leave the tail of the old one behind it.
    FStream->SetSize(0);
    FStream->SetPosition(0);
    FStream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  } else if (!FFileName.empty()) {
    TStreamOwner file(new TFileStream(FFileName, fmCreate));
    file->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  }
  // Reached only when the write went through.
  FDirty = false;
}
