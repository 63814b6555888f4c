// Printing: the platform printer over CUPS (libcups, loaded at first use,
// reaching the server that CUPS_SERVER or the client settings name), the
// report printer "Prn", and the prepared pages of a report printed on it.
// A document is drawn on a Cairo PDF surface in a temporary file and sent
// to the printer as one PDF job at EndDoc; copies of a report are drawn
// into the document one after the other, so that every printer gives them.
#include <dlfcn.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "platform/graphics/drawlibs.h"
#include "platform/rtl/dynlibs.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(EPrinter)
VP_IMPLEMENT_CLASS(TPrinter)
VP_IMPLEMENT_CLASS(TfrPrinter)

namespace {

// The parts of libcups the printer uses.
struct TCupsOption {
  char* name;
  char* value;
};
struct TCupsDest {
  char* name;
  char* instance;
  int is_default;
  int num_options;
  TCupsOption* options;
};

// libcups has no header here: its functions, in the order of their names.
struct TCupsFunctions {
  int (*cupsGetDests)(TCupsDest** dests) = nullptr;
  void (*cupsFreeDests)(int num_dests, TCupsDest* dests) = nullptr;
  int (*cupsPrintFile)(const char* name, const char* filename, const char* title, int num_options,
                       TCupsOption* options) = nullptr;
  const char* (*cupsLastErrorString)() = nullptr;
  void (*cupsSetServer)(const char* server) = nullptr;
};
constexpr vp_detail::TLazySymbol kCupsSymbols[] = {
    {"cupsGetDests"}, {"cupsFreeDests"}, {"cupsPrintFile"}, {"cupsLastErrorString"}, {"cupsSetServer"}};

struct TCups : TCupsFunctions {
  bool Open = false;
  bool Loaded() const { return Open; }
};

// libcups, opened at the first look at the printers; without it there are
// none.
const TCups& Cups() {
  static const TCups cups = [] {
    TCups c;
    vp_detail::TLazyLibrary library{{"libcups.so.2"}};
    vp_detail::TLazyFailure failure;
    c.Open = vp_detail::TryOpenLazyLibraries({&library, 1}, kCupsSymbols, static_cast<TCupsFunctions&>(c), failure);
    return c;
  }();
  return cups;
}

const char* OptionOf(const TCupsDest& ADest, const char* AName) {
  for (int i = 0; i < ADest.num_options; ++i)
    if (std::strcmp(ADest.options[i].name, AName) == 0) return ADest.options[i].value;
  return nullptr;
}

constexpr double kPointsPerPixel = 0.75;  // 72 / 96

}  // namespace

// --- TPrinter ---

TPrinter::TPrinter() : FPrinters(new TStringList()), FFonts(new TStringList()), FCanvas(new TCanvas()) {
  FPrinters->SetOwnedElsewhere(true);
  FFonts->SetOwnedElsewhere(true);
  FCanvas->SetOwnedElsewhere(true);
}

void TPrinter::BeforeDestruction() {
  if (Printing()) Finish(false);
  FreeObject(std::exchange(FPrinters, nullptr));
  FreeObject(std::exchange(FFonts, nullptr));
  FreeObject(std::exchange(FCanvas, nullptr));
  inherited::BeforeDestruction();
}

void TPrinter::Load() const {
  if (FLoaded) return;
  FLoaded = true;
  const AnsiString was = FIndex >= 0 && FIndex < FPrinters->Count() ? FPrinters->Strings(FIndex) : AnsiString();
  FPrinters->Clear();
  FUris.clear();
  FIndex = -1;
  const TCups& c = Cups();
  if (!c.Loaded()) return;
  c.cupsSetServer(nullptr);  // the server named now (CUPS_SERVER)
  TCupsDest* dests = nullptr;
  const int n = c.cupsGetDests(&dests);
  Integer def = -1;
  for (int i = 0; i < n; ++i) {
    if (dests[i].instance) continue;
    if (dests[i].is_default) def = FPrinters->Count();
    FPrinters->Add(dests[i].name);
    const char* uri = OptionOf(dests[i], "device-uri");
    FUris.push_back(uri ? uri : "");
  }
  if (dests) c.cupsFreeDests(n, dests);
  FIndex = FPrinters->IndexOf(was);
  if (FIndex < 0) FIndex = def >= 0 ? def : (FPrinters->Count() > 0 ? 0 : -1);
}

void TPrinter::Refresh() {
  FLoaded = false;
  Load();
}

TStrings* TPrinter::Printers() const {
  Load();
  return FPrinters;
}

Integer TPrinter::PrinterIndex() const {
  Load();
  return FIndex;
}

void TPrinter::SetPrinterIndex(Integer AValue) {
  Load();
  if (Printing()) RaiseNew<EPrinter>("Printing in progress");
  if (AValue < -1 || AValue >= FPrinters->Count())
    RaiseNew<EPrinter>(Format("Printer index out of range (%d)", {AValue}));
  FIndex = AValue == -1 ? (FPrinters->Count() > 0 ? 0 : -1) : AValue;
}

void TPrinter::SetPrinter(const AnsiString& AName) {
  Load();
  for (Integer i = 0; i < FPrinters->Count(); ++i)
    if (SameText(FPrinters->Strings(i), AName)) {
      SetPrinterIndex(i);
      return;
    }
  RaiseNew<EPrinter>(Format("Printer \"%s\" doesn't exist.", {AName}));
}

AnsiString TPrinter::PrinterName() const {
  Load();
  return FIndex >= 0 ? FPrinters->Strings(FIndex) : AnsiString();
}

TPrinterType TPrinter::PrinterType() const {
  Load();
  if (FIndex < 0) return ptLocal;
  const AnsiString uri = LowerCase(FUris[FIndex]);
  for (const char* net : {"ipp:", "ipps:", "http:", "https:", "socket:", "lpd:", "smb:", "dnssd:"})
    if (uri.rfind(net, 0) == 0) return ptNetWork;
  return ptLocal;
}

bool TPrinter::CanPrint() const {
  Load();
  return FIndex >= 0 || !FileName.empty();
}

TStrings* TPrinter::Fonts() const {
  if (FFonts->Count() == 0) {
    const auto& L = DrawLibs();
    PangoFontMap* map = L.pango_cairo_font_map_get_default();
    PangoFontFamily** families = nullptr;
    int n = 0;
    if (map) L.pango_font_map_list_families(map, &families, &n);
    for (int i = 0; i < n; ++i) FFonts->Add(L.pango_font_family_get_name(families[i]));
    g_free(families);
    FFonts->Sort();
  }
  return FFonts;
}

void TPrinter::SetPageSize(Integer AWidth, Integer AHeight) {
  if (AWidth <= 0 || AHeight <= 0) RaiseNew<EPrinter>("Wrong page size");
  FPageWidth = AWidth;
  FPageHeight = AHeight;
  if (FSurface && FPageNumber == 0)
    DrawLibs().cairo_pdf_surface_set_size(FSurface, AWidth * kPointsPerPixel, AHeight * kPointsPerPixel);
}

namespace {

// The print files of documents begun and not ended.  The process's printer
// is never freed, so what a program that ended without EndDoc (or by an
// exception) left is removed when the process ends.
std::mutex gPrintFilesMutex;
std::set<AnsiString>& PrintFiles() {
  static auto* files = new std::set<AnsiString>();
  return *files;
}

void RemoveLeftPrintFiles() {
  const std::lock_guard lock(gPrintFilesMutex);
  for (const AnsiString& file : PrintFiles()) std::remove(file.c_str());
  PrintFiles().clear();
}

void HoldPrintFile(const AnsiString& AFile) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&RemoveLeftPrintFiles); });
  const std::lock_guard lock(gPrintFilesMutex);
  PrintFiles().insert(AFile);
}

void RemovePrintFile(const AnsiString& AFile) {
  std::remove(AFile.c_str());
  const std::lock_guard lock(gPrintFilesMutex);
  PrintFiles().erase(AFile);
}

}  // namespace

void TPrinter::BeginDoc() {
  if (Printing()) RaiseNew<EPrinter>("Printing in progress");
  if (FileName.empty() && PrinterIndex() < 0) RaiseNew<EPrinter>("No printers defined");
  const auto& L = DrawLibs();
  // In TMPDIR when that names a folder, else /tmp.
  const char* folder = std::getenv("TMPDIR");
  AnsiString tmpl = AnsiString(folder && *folder == '/' ? folder : "/tmp") + "/varnel-print-XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) RaiseNew<EPrinter>("Cannot make the print file");
  ::close(fd);
  FTempFile = tmpl;
  HoldPrintFile(FTempFile);
  cairo_surface_t* surface =
      L.cairo_pdf_surface_create(FTempFile.c_str(), FPageWidth * kPointsPerPixel, FPageHeight * kPointsPerPixel);
  if (L.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    L.cairo_surface_destroy(surface);
    RemovePrintFile(std::exchange(FTempFile, AnsiString()));
    RaiseNew<EPrinter>("Cannot make the print file");
  }
  if (!Title.empty()) L.cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, Title.c_str());
  cairo_t* cr = L.cairo_create(surface);
  L.cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
  FSurface = surface;
  FCanvas->SetHandle(cr);
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  if (!Printing()) RaiseNew<EPrinter>("Printer is not printing");
  const auto& L = DrawLibs();
  cairo_t* cr = FCanvas->Handle();
  L.cairo_show_page(cr);
  L.cairo_pdf_surface_set_size(FSurface, FPageWidth * kPointsPerPixel, FPageHeight * kPointsPerPixel);
  ++FPageNumber;
}

void TPrinter::Finish(bool ASend) {
  const auto& L = DrawLibs();
  cairo_t* cr = FCanvas->Handle();
  FCanvas->SetHandle(nullptr);
  L.cairo_destroy(cr);
  L.cairo_surface_finish(FSurface);
  const bool ok = L.cairo_surface_status(FSurface) == CAIRO_STATUS_SUCCESS;
  L.cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  FPageNumber = 0;
  const AnsiString temp = std::exchange(FTempFile, AnsiString());
  struct TRemove {
    AnsiString File;
    ~TRemove() {
      if (!File.empty()) RemovePrintFile(File);
    }
  } remove{temp};
  if (!ASend) return;
  if (!ok) RaiseNew<EPrinter>("Cannot write the print file");
  if (!FileName.empty()) {
    std::error_code ec;
    std::filesystem::copy_file(temp.c_str(), FileName.c_str(), std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) RaiseNew<EPrinter>(Format("Cannot write file \"%s\"", {FileName}));
    return;
  }
  const TCups& c = Cups();
  if (!c.Loaded()) RaiseNew<EPrinter>("The CUPS library (libcups.so.2) is not available");
  AnsiString copies = IntToStr(std::max<Integer>(Copies, 1));
  TCupsOption option{const_cast<char*>("copies"), copies.data()};
  const AnsiString title = Title.empty() ? AnsiString("Report") : Title;
  const int job = c.cupsPrintFile(PrinterName().c_str(), temp.c_str(), title.c_str(), 1, &option);
  if (job <= 0) {
    const char* why = c.cupsLastErrorString();
    RaiseNew<EPrinter>(Format("Printing on \"%s\" failed: %s", {PrinterName(), why ? why : ""}));
  }
  FLastJob = job;
}

void TPrinter::EndDoc() {
  if (!Printing()) RaiseNew<EPrinter>("Printer is not printing");
  Finish(true);
}

void TPrinter::Abort() {
  if (Printing()) Finish(false);
}

TPrinter* Printer() {
  static TPrinter* printer = [] {
    auto* p = new TPrinter();
    p->SetOwnedElsewhere(true);
    return p;
  }();
  return printer;
}

// --- TfrPrinter ---

TfrPrinter::TfrPrinter() : FPrinter(::Printer()), FPrinters(new TStringList()) {
  FPrinters->SetOwnedElsewhere(true);
  PaperSizesNum = vp_detail::frPaperCount();
}

void TfrPrinter::BeforeDestruction() {
  FreeObject(std::exchange(FPrinters, nullptr));
  inherited::BeforeDestruction();
}

void TfrPrinter::SetPrinter(TPrinter* AValue) { FPrinter = AValue ? AValue : ::Printer(); }

Integer TfrPrinter::PrinterIndex() const { return FPrinter->PrinterIndex(); }

void TfrPrinter::SetPrinterIndex(Integer AValue) { FPrinter->SetPrinterIndex(AValue); }

TStringList* TfrPrinter::Printers() const {
  FPrinter->Refresh();
  FPrinters->Assign(FPrinter->Printers());
  return FPrinters;
}

TfrPrinter* Prn() {
  static TfrPrinter* prn = [] {
    auto* p = new TfrPrinter();
    p->SetOwnedElsewhere(true);
    return p;
  }();
  return prn;
}

// --- Printing a report ---

namespace {

// The page numbers of a list such as "1-3, 5" (from 1), in its order; all
// pages for an empty list.  Numbers outside 1..ACount are left out.
std::vector<Integer> PageList(const AnsiString& AText, Integer ACount) {
  std::vector<Integer> pages;
  if (Trim(AText).empty()) {
    for (Integer i = 1; i <= ACount; ++i) pages.push_back(i);
    return pages;
  }
  TStringList parts;
  parts.SetDelimiter(',');
  parts.SetStrictDelimiter(true);
  parts.SetDelimitedText(AText);
  for (Integer i = 0; i < parts.Count(); ++i) {
    const AnsiString part = Trim(parts.Strings(i));
    if (part.empty()) continue;
    const std::size_t dash = part.find('-');
    Integer from = 0, to = 0;
    if (dash == AnsiString::npos) {
      if (!TryStrToInt(part, from)) RaiseNew<EfrError>(Format("Wrong page numbers \"%s\"", {AText}));
      to = from;
    } else {
      const AnsiString a = Trim(part.substr(0, dash)), b = Trim(part.substr(dash + 1));
      if ((!a.empty() && !TryStrToInt(a, from)) || (!b.empty() && !TryStrToInt(b, to)))
        RaiseNew<EfrError>(Format("Wrong page numbers \"%s\"", {AText}));
      if (a.empty()) from = 1;
      if (b.empty()) to = ACount;
    }
    for (Integer p = std::max<Integer>(from, 1); p <= std::min(to, ACount); ++p) pages.push_back(p);
  }
  return pages;
}

}  // namespace

void TfrReport::PrintPreparedReport(const AnsiString& APageNumbers, Integer ACopies) {
  const std::vector<Integer> pages = PageList(APageNumbers, FEMFPages->Count());
  if (pages.empty()) return;
  if (OnBeforePrint) OnBeforePrint(this);
  TPrinter* p = Prn()->Printer();
  if (p->Printing()) RaiseNew<EPrinter>("Printing in progress");
  const AnsiString savedTitle = p->Title;
  if (p->Title.empty()) p->Title = Title.empty() ? ExtractFileName(FileName) : Title;
  struct TRestore {
    TPrinter* P;
    AnsiString Title;
    ~TRestore() {
      P->Abort();
      P->Title = Title;
    }
  } restore{p, savedTitle};
  const Integer copies = std::max<Integer>(ACopies, 1);
  const Integer savedCopies = p->Copies;
  p->Copies = 1;
  bool first = true;
  try {
    for (Integer c = 0; c < copies; ++c)
      for (Integer n : pages) {
        TfrPreparedPage& page = FEMFPages->Pages(n - 1);
        p->SetPageSize(page.Width, page.Height);
        if (first)
          p->BeginDoc();
        else
          p->NewPage();
        first = false;
        vp_detail::frDrawPreparedPage(p->Canvas()->Handle(), page);
      }
    p->EndDoc();
  } catch (...) {
    p->Copies = savedCopies;
    throw;
  }
  p->Copies = savedCopies;
  if (OnAfterPrint) OnAfterPrint(this);
}
