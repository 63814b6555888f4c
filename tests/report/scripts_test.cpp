// The scripts of report objects: run each time the object is printed, they
// set variables of the engine and the object's own text and properties; the
// exported PDF shows what they did (the memo's text by pdftotext, the QR
// symbol decoded from the page pdftoppm draws); both file forms keep them;
// a script that does not parse or cannot run names its object.
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/classes/streams.h"
#include "platform/report/report.h"
#include "platform/reportbarcodes/lr_barcodes2d.h"
#include "platform/reportbarcodes/reportbarcodes.h"
#include "platform/rtl/sysutils.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

// A report of one title band: a memo whose script sets a variable and its
// own text, a QR code whose script makes its text from that variable, and a
// memo that shows a variable and hides itself by its script.
struct TScriptReport {
  TScriptReport() {
    frRegisterBarcodeObjects();
    Report = MakeOwned<TfrReport>(nullptr);
    Report->Pages()->Add();
    TfrPage* page = Report->Pages()->Pages(0);
    auto* band = new TfrBandView(page);
    band->Name = "Title";
    band->BandType = btReportTitle;
    band->y = 20;
    band->dy = 300;
    Greeting = new TfrMemoView(page);
    Greeting->Name = "Greeting";
    Greeting->x = 20;
    Greeting->y = 30;
    Greeting->dx = 300;
    Greeting->dy = 24;
    Greeting->Memo()->SetText("не то");
    Greeting->Script()->SetText(
        "// the name, then the text\n"
        "Who := 'Мир';\n"
        "if [Who] = 'Мир' then\n"
        "begin\n"
        "  Memo := 'Привет, [Who]!'; Font.Bold := True\n"
        "end\n"
        "else Visible := False;");
    Code = new TfrBarCode2dView(page);
    Code->Name = "Code";
    Code->SetBarType(bcQR);
    Code->x = 20;
    Code->y = 70;
    Code->dx = 160;
    Code->dy = 160;
    Code->Memo()->SetText("x");
    Code->Script()->SetText("Serial := 40 + 2; Code.Text := 'K-' + Str(Serial)");
    Hidden = new TfrMemoView(page);
    Hidden->Name = "Hidden";
    Hidden->x = 200;
    Hidden->y = 30;
    Hidden->dx = 200;
    Hidden->dy = 24;
    Hidden->Memo()->SetText("скрытый [Serial]");
    Hidden->Script()->SetText("{ hidden when the serial is known } if [Serial] > 0 then Visible := False");
  }
  TOwned<TfrReport> Report;
  TfrMemoView* Greeting;
  TfrBarCode2dView* Code;
  TfrMemoView* Hidden;
};

// The prepared copy of a view by name.
const TfrView* Prepared(TfrReport* AReport, const char* AName) {
  for (const auto& v : AReport->EMFPages()->Pages(0).Views)
    if (v->Name == AName) return v.get();
  return nullptr;
}

// The prepared texts and visibility, in a line.
std::string Outcome(TfrReport* AReport) {
  std::string out;
  for (const char* name : {"Greeting", "Code", "Hidden"}) {
    const TfrView* v = Prepared(AReport, name);
    if (!v) return out + name + " missing";
    out += std::string(name) + "=" + Trim(v->Memo()->Text()) + (v->Visible ? "" : " (hidden)") + "; ";
  }
  return out;
}

TEST(ReportScripts, TheyRunWhenTheObjectIsPrinted) {
  TScriptReport r;
  frVariables()->Clear();
  ASSERT_TRUE(r.Report->PrepareReport());
  EXPECT_EQ(Outcome(r.Report.get()), "Greeting=Привет, Мир!; Code=K-42; Hidden=скрытый 42 (hidden); ");
  EXPECT_TRUE(static_cast<const TfrMemoView*>(Prepared(r.Report.get(), "Greeting"))->Font.Bold);
  EXPECT_EQ(VarToStr(frVariables()->Variable("Who")), "Мир");
  // The designed objects keep their own texts.
  EXPECT_EQ(Trim(r.Greeting->Memo()->Text()), "не то");
  EXPECT_TRUE(r.Hidden->Visible);
}

// A band's script runs when the band is about to be shown; hidden by it,
// the band shows none of its objects.  The designed band stays visible.
TEST(ReportScripts, ABandsScriptCanHideIt) {
  TScriptReport r;
  auto* band = dynamic_cast<TfrBandView*>(r.Report->FindObject("Title"));
  ASSERT_NE(band, nullptr);
  band->Script()->SetText("Shown := Shown + 1; if Hide then Visible := False");
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    frVariables()->Clear();
    frVariables()->SetVariable("Hide", Variant(hide));
    frVariables()->SetVariable("Shown", Variant(0));
    ASSERT_TRUE(r.Report->PrepareReport());
    EXPECT_EQ(Prepared(r.Report.get(), "Greeting") == nullptr, hide);
    EXPECT_EQ(frVariables()->Variable("Shown").AsInt64(), 1);
    EXPECT_TRUE(band->Visible);
  }
}

TEST(ReportScripts, TheExportedPdfShowsWhatTheyDid) {
  if (!HaveProgram("pdftoppm") || !HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TScriptReport r;
  frVariables()->Clear();
  ASSERT_TRUE(r.Report->PrepareReport());
  TTempDir dir;
  const std::string pdf = dir.File("/scripts.pdf");
  r.Report->ExportToPDF(pdf);
  const std::string text = RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -");
  EXPECT_NE(text.find("Привет, Мир!"), std::string::npos) << text;
  EXPECT_EQ(text.find("не то"), std::string::npos) << text;
  EXPECT_EQ(text.find("скрытый"), std::string::npos) << text;
  // The page at 96 dots an inch: a pixel of the report a pixel of the image.
  RunCommand("pdftoppm -r 96 -gray -singlefile " + ShellQuote(pdf) + " " + ShellQuote(dir.File("/page")));
  if (const char* keep = std::getenv("VARNEL_KEEP_SCRIPT_PNG"))
    RunCommand("pdftoppm -r 96 -png -singlefile " + ShellQuote(pdf) + " " + ShellQuote(keep));
  const std::string pgm = ReadFileBytes(dir.File("/page.pgm"));
  int width = 0, height = 0, maxValue = 0, read = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxValue, &read), 3);
  const std::size_t start = static_cast<std::size_t>(read) + 1;
  ASSERT_EQ(pgm.size() - start, static_cast<std::size_t>(width) * height);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  const ZXing::Result result = ZXing::ReadBarcode(
      ZXing::ImageView(reinterpret_cast<const std::uint8_t*>(pgm.data() + start), width, height, ZXing::ImageFormat::Lum),
      hints);
  ASSERT_TRUE(result.isValid());
  EXPECT_EQ(std::string(result.bytes().begin(), result.bytes().end()), "K-42\n");
}

TEST(ReportScripts, BothFileFormsKeepThem) {
  TScriptReport r;
  auto check = [&](TfrReport* ALoaded) {
    ASSERT_NE(ALoaded->FindObject("Greeting"), nullptr);
    for (const char* name : {"Greeting", "Code", "Hidden"}) {
      auto* original = dynamic_cast<TfrView*>(r.Report->FindObject(name));
      auto* loaded = dynamic_cast<TfrView*>(ALoaded->FindObject(name));
      ASSERT_NE(loaded, nullptr) << name;
      EXPECT_EQ(loaded->Script()->Text(), original->Script()->Text()) << name;
    }
    frVariables()->Clear();
    ASSERT_TRUE(ALoaded->PrepareReport());
    EXPECT_EQ(Outcome(ALoaded), "Greeting=Привет, Мир!; Code=K-42; Hidden=скрытый 42 (hidden); ");
  };
  {
    auto stream = MakeOwned<TMemoryStream>();
    r.Report->SaveToXMLStream(stream.get());
    std::string xml(static_cast<std::size_t>(stream->Size()), '\0');
    stream->SetPosition(0);
    stream->ReadBuffer(xml.data(), stream->Size());
    EXPECT_NE(xml.find("<Script"), std::string::npos);
    stream->SetPosition(0);
    auto loaded = MakeOwned<TfrReport>(nullptr);
    loaded->LoadFromXMLStream(stream.get());
    check(loaded.get());
  }
  {
    auto stream = MakeOwned<TMemoryStream>();
    r.Report->SaveToStream(stream.get());
    stream->SetPosition(0);
    EXPECT_EQ(stream->ReadByte(), 29);
    stream->SetPosition(0);
    auto loaded = MakeOwned<TfrReport>(nullptr);
    loaded->LoadFromStream(stream.get());
    check(loaded.get());
  }
  // Without scripts the binary form stays at version 28.
  for (const char* name : {"Greeting", "Code", "Hidden"})
    dynamic_cast<TfrView*>(r.Report->FindObject(name))->Script()->Clear();
  auto stream = MakeOwned<TMemoryStream>();
  r.Report->SaveToStream(stream.get());
  stream->SetPosition(0);
  EXPECT_EQ(stream->ReadByte(), 28);
}

TEST(ReportScripts, AScriptThatDoesNotParseOrRunNamesItsObject) {
  const struct {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"if then Visible := False", "Script of object \"Greeting\": line 1: the condition is missing"},
      {"Who = 1", "Script of object \"Greeting\": line 1: \":=\" missing after \"Who\""},
      {"begin\nWho := 1;\n", "Script of object \"Greeting\": line 3: \"end\" missing"},
      {"if 1 = 1 Visible := False", "\"then\" missing after the condition"},
      {"Who := 'a; Memo := 1", "a text without its closing quote"},
      {"Who := (1 + 2", "unbalanced brackets"},
      {"Who := 1 end", "\"end\" where a statement or \";\" was expected"},
      {"{ open", "\"{\" without \"}\""},
      {"Other.Text := 'x'", "\"Other.Text\" is not a property this script can set"},
      {"Who := 1 div 0", "Script of object \"Greeting\": Division by zero in a report expression"},
      {"Who := Nothing(1)", "Unknown function"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    TScriptReport r;
    r.Greeting->Script()->SetText(c.Script);
    const std::string error = ErrorOf([&] { r.Report->PrepareReport(); });
    EXPECT_EQ(error.rfind("EfrError: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
  }
}

// The colour names of the report files in a script: a cell of each record
// filled by its script, in the prepared copies, the HTML and the PDF page
// (pdftoppm at 96 dots an inch: a pixel of the report a pixel of the
// image); a name that is no colour names the object.
TEST(ReportScripts, ColourNamesPaintTheirColours) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btMasterData, 40, 40, "3");
  TfrMemoView* cell = AddMemo(page, 40, 40, 300, 40, "x");
  cell->Name = "Cell";
  cell->Script()->SetText(
      "if [LINE#] = 1 then begin Text := 'мало'; FillColor := clYellow end\n"
      "else if [LINE#] = 2 then begin Text := 'много'; FillColor := clRed; Font.Color := clWhite end\n"
      "else FillColor := IF([LINE#] > 2, clLime, clBlack)");
  ASSERT_TRUE(report->PrepareReport());
  const auto& views = report->EMFPages()->Pages(0).Views;
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0]->FillColor, clYellow);
  EXPECT_EQ(views[1]->FillColor, clRed);
  EXPECT_EQ(static_cast<const TfrMemoView*>(views[1].get())->Font.Color, clWhite);
  EXPECT_EQ(views[2]->FillColor, clLime);
  TTempDir dir;
  report->ExportTo(dir.File("/cells.html"));
  const std::string html = ReadFileBytes(dir.File("/cells.html"));
  for (const char* css : {"background:#ffff00;", "background:#ff0000;", "color:#ffffff;", "background:#00ff00;"})
    EXPECT_NE(html.find(css), std::string::npos) << css;
  if (HaveProgram("pdftoppm")) {
    const std::string pdf = dir.File("/cells.pdf");
    report->ExportToPDF(pdf);
    RunCommand("pdftoppm -r 96 -singlefile " + ShellQuote(pdf) + " " + ShellQuote(dir.File("/cells")));
    const std::string ppm = ReadFileBytes(dir.File("/cells.ppm"));
    int width = 0, height = 0, maxValue = 0, read = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &read), 3);
    auto pixel = [&](int AX, int AY) {
      const std::size_t at = static_cast<std::size_t>(read) + 1 + (static_cast<std::size_t>(AY) * width + AX) * 3;
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02x%02x%02x", static_cast<unsigned char>(ppm[at]),
                    static_cast<unsigned char>(ppm[at + 1]), static_cast<unsigned char>(ppm[at + 2]));
      return std::string(hex);
    };
    // The right end of each cell, where no text is.
    const int top = page->TopMargin();
    EXPECT_EQ(pixel(320, top + 20), "ffff00");
    EXPECT_EQ(pixel(320, top + 60), "ff0000");
    EXPECT_EQ(pixel(320, top + 100), "00ff00");
  }
  for (const char* script : {"FillColor := clYelow", "Font.Color := Nothing", "FrameColor := [Unknown]"}) {
    SCOPED_TRACE(script);
    cell->Script()->SetText(script);
    const std::string error = ErrorOf([&] { report->PrepareReport(); });
    EXPECT_EQ(error.rfind("EfrError: Script of object \"Cell\": ", 0), 0u) << error;
    EXPECT_NE(error.find("is no colour"), std::string::npos) << error;
  }
  // Outside scripts the names are no colours: a memo's text keeps the name
  // nothing knows as it is written (nothing with roIgnoreSymbolNotFound).
  cell->Script()->Clear();
  cell->Memo()->SetText("[clRed]");
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(Trim(report->EMFPages()->Pages(0).Views[0]->Memo()->Text()), "[clRed]");
  report->Options.Include(roIgnoreSymbolNotFound);
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(Trim(report->EMFPages()->Pages(0).Views[0]->Memo()->Text()), "");
}

}  // namespace
