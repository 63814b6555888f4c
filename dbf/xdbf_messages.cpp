#include "dbf/xdbf_messages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "dbf/xdbf_langdrv.h"
#include "dbf/xdbf_oscalls.h"

VP_IMPLEMENT_CLASS(TDbfGlobals)

TDbfGlobals::TDbfGlobals() {
  DefaultOpenCodePage = PlatformCodePage;
  SetDefaultCreateCodePage(PlatformCodePage);
  InitUserName();
}

bool TDbfGlobals::CodePageInstalled(Integer ACodePage) const {
  return std::find(CodePages.begin(), CodePages.end(), ACodePage) != CodePages.end();
}

Integer TDbfGlobals::GetDefaultCreateCodePage() const { return LangIdToCodePage(DefaultCreateLangId); }

void TDbfGlobals::SetDefaultCreateCodePage(Integer ACodePage) {
  DefaultCreateLangId = LanguageIdOfCodePage(ACodePage, UserLocaleId, false);
}

void TDbfGlobals::InitUserName() {
  UserName = ProcessUserName();
  if (UserName.empty())
    for (const char* var : {"USER", "LOGNAME"})
      if (const char* v = std::getenv(var); v && *v) {
        UserName = v;
        break;
      }
  if (UserName.size() > 64) UserName.resize(64);
  UserNameLen = static_cast<Integer>(UserName.size());
}

TDbfGlobals* DBFGlobals = nullptr;

namespace {
struct TGlobalsKeeper {
  ~TGlobalsKeeper() { FreeAndNil(DBFGlobals); }
} GlobalsKeeper;
}  // namespace

TDbfGlobals& DbfGlobals() {
  if (!DBFGlobals) DBFGlobals = new TDbfGlobals();
  return *DBFGlobals;
}

AnsiString DefaultDbfBasePath() {
  AnsiString buf(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return "/";
  buf.resize(static_cast<std::size_t>(n));
  return buf.substr(0, buf.rfind('/') + 1);
}

TDbfBasePathFunc DbfBasePath = &DefaultDbfBasePath;
