// Language drivers: the table that gives each one-byte language id of a DBF
// table its code page, locale and driver-name suffix, and the operations
// between code pages, locales, ids and eight-character driver names.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

// Ids 0 and 5..93 are the dBase family, 1..4 and 94..255 the FoxPro family.
bool IsFoxProLangId(Byte ALangId);
// Code page of a language id, 0 when it has none.
Word LangIdToCodePage(Byte ALangId);
Cardinal LangIdToLocale(Byte ALangId);

// The last dBase-family and the last FoxPro-family id whose code page is
// ACodePage (0: any) and whose locale (or suffix) is the key; the FoxPro one
// when there is no dBase one or when it is preferred and exists; 0 for none.
Byte FindLanguageIdByLocale(Integer ACodePage, Cardinal ALocale, bool APreferFoxPro);
Byte FindLanguageIdBySuffix(Integer ACodePage, std::string_view ASuffix, bool APreferFoxPro);
// The id of a code page and locale; when no row has that pair, the id of the
// code page alone (so 1251 gives 201 and 866 gives 38, or 101 for FoxPro).
Byte LanguageIdOfCodePage(Integer ACodePage, Cardinal ALocale, bool APreferFoxPro);
// "DB" + code-page characters + suffix, or "FOX" + suffix + code-page
// characters ("WIN" for 1252, else the digits); "BGDB868" for the special
// row.  The suffix is that of the code page and locale, else of the locale
// alone, else of the code page alone; AName stays as it is when the id found
// has no suffix.
void BuildLanguageDriverName(Integer ACodePage, Cardinal ALocale, bool AFoxPro, AnsiString& AName);
// The language id a driver name stands for; 0 when it names none or its
// code-page characters are no number.
Byte ParseLanguageDriverName(std::string_view AName);
