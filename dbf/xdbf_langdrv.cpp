#include "dbf/xdbf_langdrv.h"

#include <array>
#include <charconv>

namespace {

// Suffix column: "none" for id 0, the special "BGDB868" row, or a suffix.
constexpr const char* SuffixNone = nullptr;
constexpr std::string_view SpecialSuffix = "BGDB868";

struct TLangRow {
  Word CodePage = 0;
  Cardinal Locale = 0;
  const char* Suffix = "";
};

struct TListedRow {
  Byte Id;
  Word CodePage;
  Cardinal Locale;
  const char* Suffix;
};

constexpr TListedRow ListedRows[] = {
    {0x00, 0, 0x10000, SuffixNone}, {0x01, 437, 0x0409, "US0"}, {0x02, 850, 0x0809, "UK0"},
    {0x03, 1252, 0x0809, "UK0"},    {0x04, 10000, 0x0809, "UK0"}, {0x08, 865, 0x0406, "DA0"},
    {0x09, 437, 0x0413, "NL0"},     {0x0A, 850, 0x0413, "NL0"},   {0x0B, 437, 0x040B, "FI0"},
    {0x0C, 850, 0x040B, "FI0"},     {0x0D, 437, 0x040C, "FR0"},   {0x0E, 850, 0x040C, "FR0"},
    {0x0F, 437, 0x0407, "DE0"},     {0x10, 850, 0x0407, "DE0"},   {0x11, 437, 0x0410, "IT0"},
    {0x12, 850, 0x0410, "IT1"},     {0x13, 932, 0x0411, "JP0"},   {0x14, 850, 0x040A, "ES0"},
    {0x15, 437, 0x041D, "SV0"},     {0x16, 850, 0x041D, "SV1"},   {0x17, 865, 0x0414, "NO0"},
    {0x18, 437, 0x040A, "ES1"},     {0x19, 437, 0x0809, "UK0"},   {0x1A, 850, 0x0809, "UK0"},
    {0x1B, 437, 0x0409, "US0"},     {0x1C, 863, 0x0C0C, "CF1"},   {0x1D, 850, 0x0C0C, "CF1"},
    {0x1F, 852, 0x0405, "CZ0"},     {0x20, 867, 0x0405, "CZ0"},   {0x22, 852, 0x040E, "HDC"},
    {0x23, 852, 0x0415, "PO0"},     {0x24, 860, 0x0416, "PT0"},   {0x25, 850, 0x0416, "PT0"},
    {0x26, 866, 0x0419, "RU0"},     {0x37, 850, 0x0409, "US0"},   {0x4D, 936, 0x0804, "CN0"},
    {0x4E, 949, 0x0412, "KO0"},     {0x4F, 950, 0x0404, "TW0"},   {0x50, 874, 0x041E, "TH0"},
    {0x56, 932, 0x0411, "JP1"},     {0x57, 1252, 0x0000, "US0"},  {0x58, 1252, 0x0809, "WE0"},
    {0x59, 1252, 0x040A, "ES0"},    {0x5E, 437, 0x0407, "DE"},    {0x5F, 437, 0x0414, "NO"},
    {0x60, 850, 0x0414, "NO"},      {0x61, 1252, 0x0407, "DE"},   {0x62, 1252, 0x0414, "NO"},
    {0x64, 852, 0x0405, "CZ0"},     {0x65, 866, 0x0419, "RU0"},   {0x66, 865, 0x0414, "NO"},
    {0x67, 861, 0x040F, "IC0"},     {0x68, 895, 0x0405, "CZ0"},   {0x69, 620, 0x0415, "PO1"},
    {0x6A, 737, 0x0408, "GR0"},     {0x6B, 857, 0x041F, "TR0"},   {0x78, 950, 0x0C04, "CH0"},
    {0x79, 949, 0x0412, "KO0"},     {0x7A, 936, 0x21004, "CS0"},  {0x7B, 932, 0x0411, "JP0"},
    {0x7C, 874, 0x041E, "TH0"},     {0x7D, 1255, 0x040D, "REW"},  {0x7E, 1256, 0x0401, "AR0"},
    {0x85, 862, 0x040D, "REW"},     {0x86, 437, 0x0408, "GR0"},   {0x87, 852, 0x041B, "SL0"},
    {0x88, 857, 0x041F, "TR0"},     {0x8E, 868, 0x0402, SpecialSuffix.data()},
    {0x96, 10007, 0x0419, "RU0"},   {0x97, 10029, 0x0405, "CZ0"}, {0x98, 10006, 0x0408, "GR0"},
    {0x9B, 1250, 0x0405, ""},       {0x9C, 850, 0x0405, ""},      {0xC8, 1250, 0x0405, "CZ0"},
    {0xC9, 1251, 0x0419, "RU0"},    {0xCA, 1254, 0x041F, "TR0"},  {0xCB, 1253, 0x0408, "GR0"},
};

constexpr std::array<TLangRow, 256> MakeTable() {
  std::array<TLangRow, 256> table{};
  for (const TListedRow& row : ListedRows) table[row.Id] = {row.CodePage, row.Locale, row.Suffix};
  return table;
}

constexpr std::array<TLangRow, 256> LangTable = MakeTable();

template <class Match>
Byte FindLanguageId(Integer ACodePage, bool APreferFoxPro, Match AMatches) {
  Byte dbase = 0, foxpro = 0;
  for (int id = 0; id < 256; ++id) {
    const TLangRow& row = LangTable[id];
    if ((ACodePage == 0 || row.CodePage == ACodePage) && AMatches(row))
      (IsFoxProLangId(static_cast<Byte>(id)) ? foxpro : dbase) = static_cast<Byte>(id);
  }
  if (dbase == 0 || (APreferFoxPro && foxpro != 0)) return foxpro;
  return dbase;
}

AnsiString CodePageChars(Integer ACodePage) {
  return ACodePage == 1252 ? AnsiString("WIN") : std::to_string(ACodePage);
}

}  // namespace

bool IsFoxProLangId(Byte ALangId) { return (ALangId >= 1 && ALangId <= 4) || ALangId >= 94; }
Word LangIdToCodePage(Byte ALangId) { return LangTable[ALangId].CodePage; }
Cardinal LangIdToLocale(Byte ALangId) { return LangTable[ALangId].Locale; }

Byte FindLanguageIdByLocale(Integer ACodePage, Cardinal ALocale, bool APreferFoxPro) {
  return FindLanguageId(ACodePage, APreferFoxPro,
                        [ALocale](const TLangRow& ARow) { return ARow.Locale == ALocale; });
}

Byte FindLanguageIdBySuffix(Integer ACodePage, std::string_view ASuffix, bool APreferFoxPro) {
  return FindLanguageId(ACodePage, APreferFoxPro, [ASuffix](const TLangRow& ARow) {
    return ARow.Suffix != SuffixNone && ARow.Suffix == ASuffix;
  });
}

Byte LanguageIdOfCodePage(Integer ACodePage, Cardinal ALocale, bool APreferFoxPro) {
  Byte id = FindLanguageIdByLocale(ACodePage, ALocale, APreferFoxPro);
  if (id == 0 && ACodePage != 0)
    id = FindLanguageId(ACodePage, APreferFoxPro, [](const TLangRow&) { return true; });
  return id;
}

void BuildLanguageDriverName(Integer ACodePage, Cardinal ALocale, bool AFoxPro, AnsiString& AName) {
  // The id only lends its suffix: the locale's own suffix comes before that
  // of the code page alone.
  Byte id = FindLanguageIdByLocale(ACodePage, ALocale, AFoxPro);
  if (id == 0) id = FindLanguageIdByLocale(0, ALocale, AFoxPro);
  if (id == 0) id = LanguageIdOfCodePage(ACodePage, ALocale, AFoxPro);
  const TLangRow& row = LangTable[id];
  if (row.Suffix == SuffixNone) return;
  if (AFoxPro)
    AName = "FOX" + AnsiString(row.Suffix) + CodePageChars(ACodePage);
  else if (row.Suffix == SpecialSuffix)
    AName = AnsiString(SpecialSuffix);
  else
    AName = "DB" + CodePageChars(ACodePage) + row.Suffix;
}

Byte ParseLanguageDriverName(std::string_view AName) {
  auto part = [AName](std::size_t AFrom, std::size_t ACount) {
    return AFrom < AName.size() ? AName.substr(AFrom, ACount) : std::string_view();
  };
  bool foxpro = AName.substr(0, 3) == "FOX";
  std::string_view cpChars = foxpro ? part(5, 3) : part(2, 3);
  std::string_view key = foxpro ? part(3, 2) : part(5, 3);
  Integer codePage = 0;
  if (cpChars == "WIN") {
    codePage = 1252;
  } else if (cpChars == "REW") {
    codePage = 1255;
  } else {
    auto [end, ec] = std::from_chars(cpChars.data(), cpChars.data() + cpChars.size(), codePage);
    if (ec != std::errc() || end != cpChars.data() + cpChars.size() || cpChars.empty()) return 0;
  }
  return FindLanguageIdBySuffix(codePage, key, foxpro);
}
