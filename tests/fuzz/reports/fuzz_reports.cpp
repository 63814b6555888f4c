// Fuzz target: the report files.  The option byte's bit 0 chooses the
// binary form (.frf, the report's stream) instead of the XML one (.lrf);
// bit 1 reads the XML text as a prepared-report file instead.  A report that
// loads is saved in its own form and must load again from what was saved.
// With bit 2 it is also prepared (when no band asks for more than a few
// hundred virtual records) and exported as text, CSV and HTML, with bit 3
// as PDF too.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/classes/streams.h"
#include "platform/report/report.h"
#include "platform/reportbarcodes/reportbarcodes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr Int64 kMaxVirtualRecords = 300;

fuzz::TScratchFolder& Scratch() {
  static fuzz::TScratchFolder folder;
  return folder;
}

// Whether preparing the report stays small: every data band over a number
// of virtual records asks for few of them.
bool SmallToPrepare(TfrReport* AReport) {
  Integer views = 0;
  for (Integer p = 0; p < AReport->Pages()->Count(); ++p) {
    TfrPage* page = AReport->Pages()->Pages(p);
    views += page->Count();
    for (Integer i = 0; i < page->Count(); ++i)
      if (const auto* band = dynamic_cast<const TfrBandView*>(page->Objects(i))) {
        Int64 records = 0;
        if (TryStrToInt64(Trim(band->DataSet), records) && records > kMaxVirtualRecords) return false;
      }
  }
  return views <= 200;
}

std::string Saved(TfrReport* AReport, bool ABinary) {
  TOwned<TStringStream> out(MakeOwned<TStringStream>(AnsiString()));
  if (ABinary)
    AReport->SaveToStream(out.get());
  else
    AReport->SaveToXMLStream(out.get());
  return out->DataString();
}

void Load(TfrReport* AReport, const std::string& ABytes, bool ABinary) {
  TOwned<TStringStream> in(MakeOwned<TStringStream>(AnsiString(ABytes)));
  if (ABinary)
    AReport->LoadFromStream(in.get());
  else
    AReport->LoadFromXMLStream(in.get());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  frRegisterBarcodeObjects();
  fuzz::LimitFileSize(64 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const fuzz::TOptionsAndText input = fuzz::SplitOptions(AData, ASize);
  const bool binary = (input.Options & 1) != 0;
  TOwned<TfrReport> report(MakeOwned<TfrReport>(nullptr));
  Scratch().Clear();
  if (!binary && (input.Options & 2)) {
    Scratch().Write("in.lrp", input.Text);
    try {
      report->LoadPreparedReport(Scratch().File("in.lrp"));
    } catch (const RaisedException&) {
      fuzz::Explain("prepared");
      return 0;
    }
    try {
      report->ExportTo(Scratch().File("prepared.html"));
      report->ExportTo(Scratch().File("prepared.txt"));
    } catch (const RaisedException&) {
      fuzz::Explain("export prepared");
    }
    return 0;
  }
  try {
    Load(report.get(), std::string(input.Text), binary);
  } catch (const RaisedException&) {
    fuzz::Explain("load");
    return 0;
  }
  // What was read is written in the same form and reads again.
  const std::string saved = Saved(report.get(), binary);
  TOwned<TfrReport> again(MakeOwned<TfrReport>(nullptr));
  try {
    Load(again.get(), saved, binary);
  } catch (const RaisedException& e) {
    std::fprintf(stderr, "a saved report does not load again: %s\n", e.Object()->Message().c_str());
    std::abort();
  }
  if (!(input.Options & 4) || !SmallToPrepare(report.get())) return 0;
  try {
    if (!report->PrepareReport()) return 0;
    report->ExportTo(Scratch().File("out.txt"));
    report->ExportTo(Scratch().File("out.csv"));
    report->ExportTo(Scratch().File("out.html"));
    if (input.Options & 8) report->ExportTo(Scratch().File("out.pdf"));
  } catch (const RaisedException&) {
    fuzz::Explain("prepare");
  }
  return 0;
}
