// The report engine: the XML report files (a hand-written one, saving and
// reading back, damaged files), expressions with the standard functions,
// variables and events, preparing a banded report over a DBF table with
// Cyrillic text (groups with totals, page headers and footers, page
// numbers), user datasets, and the prepared pages exported to PDF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "platform/classes/streams.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"
#include "tests/report/report_pdf.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

const std::string kFixture = std::string(TestDir()) + "/report/fixtures/people.lrf";

// Every text of a prepared page, in drawing order.
std::vector<std::string> PageTexts(TfrReport* AReport, int APage) {
  std::vector<std::string> texts;
  for (const auto& v : AReport->EMFPages()->Pages(APage).Views) {
    std::string t = Trim(v->Memo()->Text());
    if (!t.empty()) texts.push_back(t);
  }
  return texts;
}

bool Contains(const std::vector<std::string>& AList, const std::string& AText) {
  for (const auto& s : AList)
    if (s == AText) return true;
  return false;
}

// A DBF table of people: NAME C(20), CITY C(20), AMOUNT N(10,2), code page 1251.
struct TPeopleTable {
  TTempDir Dir;
  TOwned<TxDbf> Dbf{new TxDbf(nullptr)};
  TOwned<TfrDBDataSet> Source{new TfrDBDataSet(nullptr)};
  explicit TPeopleTable(int ARows) {
    Dbf->SetFilePath(Dir.Path());
    Dbf->SetTableName("people.dbf");
    Dbf->FieldDefs()->Add("NAME", ftString, 20);
    Dbf->FieldDefs()->Add("CITY", ftString, 20);
    Dbf->FieldDefs()->Add("AMOUNT", ftFloat, 10)->SetPrecision(2);
    Dbf->SetLanguageID(201);
    Dbf->CreateTable();
    Dbf->Open();
    const char* const cities[] = {"Москва", "Тверь", "Ярославль"};
    const char* const names[] = {"Анна", "Борис", "Вера", "Глеб", "Дарья"};
    for (int i = 0; i < ARows; ++i) {
      Dbf->Append();
      Dbf->FieldByName("NAME")->SetAsString(std::string(names[i % 5]) + " " + std::to_string(i + 1));
      Dbf->FieldByName("CITY")->SetAsString(cities[i * 3 / ARows]);
      Dbf->FieldByName("AMOUNT")->SetAsFloat(10 + i);
      Dbf->Post();
    }
    Source->SetName("People");
    Source->SetDataSet(Dbf.get());
  }
};

// Event handlers of the tests.
struct THandlers {
  std::vector<std::string> Asked;
  void GetValue(const AnsiString& AName, Variant& AValue) {
    Asked.push_back(AName);
    if (SameText(AName, "Heading")) AValue = Variant("по городам");
  }
  std::string Called;
  void UserFunction(const AnsiString& AName, Variant p1, Variant p2, Variant p3, Variant& Val) {
    Called = AName + "(" + VarToStr(p1) + "|" + VarToStr(p2) + "|" + VarToStr(p3) + ")";
    if (AName == "TWICE") Val = Variant(frParser()->Calc(VarToStr(p1)).AsDouble() * 2);
  }
  int Rows = 0;
  void First(TObject*) { Rows = 0; }
  void Next(TObject*) { ++Rows; }
  void CheckEOF(TObject*, bool& AEof) { AEof = Rows >= 4; }
};

// A new report with the hand-written file loaded.
TOwned<TfrReport> PeopleReport() {
  auto report = MakeOwned<TfrReport>(nullptr);
  report->LoadFromXMLFile(kFixture);
  return report;
}

TEST(ReportFile, HandWrittenFileLoadsWithItsPagesBandsAndViews) {
  auto report = PeopleReport();
  EXPECT_EQ(report->Title, "Люди по городам");
  ASSERT_EQ(report->Pages()->Count(), 1);
  TfrPage* page = report->Pages()->Pages(0);
  EXPECT_EQ(page->Count(), 19);
  EXPECT_EQ(page->Width, 794);  // A4 at 96 pixels an inch
  EXPECT_EQ(page->Height, 1123);
  EXPECT_EQ(page->Margins->Left, 38);

  std::map<std::string, int> classes;
  for (int i = 0; i < page->Count(); ++i) ++classes[page->Objects(i)->ClassName()];
  EXPECT_EQ(classes, (std::map<std::string, int>{{"TfrBandView", 7},
                                                 {"TfrCheckBoxView", 1},
                                                 {"TfrLineView", 1},
                                                 {"TfrMemoView", 8},
                                                 {"TfrRoundRectView", 1},
                                                 {"TfrShapeView", 1}}));
  auto* group = dynamic_cast<TfrBandView*>(report->FindObject("GroupHeader1"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->BandType, btGroupHeader);
  EXPECT_EQ(group->Condition, "People.\"CITY\"");
  auto* data = dynamic_cast<TfrBandView*>(report->FindObject("MasterData1"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->DataSet, "People");
  auto* name = dynamic_cast<TfrMemoView*>(report->FindObject("NameMemo"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->Frames.Bits(), 9u);  // left and bottom
  EXPECT_EQ(name->FrameColor, clGray);
  auto* city = dynamic_cast<TfrMemoView*>(report->FindObject("CityMemo"));
  ASSERT_NE(city, nullptr);
  EXPECT_TRUE(city->Font.Bold && city->Font.Italic && !city->Font.Underline);
  auto* shape = dynamic_cast<TfrShapeView*>(report->FindObject("Circle"));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->ShapeType, frstEllipse);
  auto* line = dynamic_cast<TfrLineView*>(report->FindObject("Rule"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->FrameStyle, frsDash);
  EXPECT_DOUBLE_EQ(line->FrameWidth, 2);
  auto* rr = dynamic_cast<TfrRoundRectView*>(report->FindObject("GrandTotal"));
  ASSERT_NE(rr, nullptr);
  EXPECT_EQ(rr->Curve, 12);
  EXPECT_EQ(rr->ShadowWidth, 4);
  EXPECT_EQ(rr->Layout, TfrTextLayout::Center);
}

TEST(ReportFile, SavedReportReadsBackTheSame) {
  TTempDir dir;
  auto report = PeopleReport();
  // A picture and a memo of several lines travel too.
  auto* pic = new TfrPictureView(report->Pages()->Pages(0));
  pic->Name = "Logo";
  pic->PictureData = std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
  pic->dx = pic->dy = 30;
  auto* memo = new TfrMemoView(report->Pages()->Pages(0));
  memo->Name = "Lines";
  memo->Memo()->SetText("первая\nвторая & <третья>\n");
  const std::string first = dir.File("/first.lrf"), second = dir.File("/second.lrf");
  report->SaveToXMLFile(first);

  auto again = MakeOwned<TfrReport>(nullptr);
  again->LoadFromFile(first);
  again->SaveToFile(second);
  EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));
  ASSERT_EQ(again->Pages()->Pages(0)->Count(), 21);
  auto* pic2 = dynamic_cast<TfrPictureView*>(again->FindObject("Logo"));
  ASSERT_NE(pic2, nullptr);
  EXPECT_EQ(pic2->PictureData, pic->PictureData);
  EXPECT_EQ(again->FindObject("Lines")->Memo()->Count(), 2);
  EXPECT_EQ(again->FindObject("Lines")->Memo()->Strings(1), "вторая & <третья>");

  // Through streams as well.
  auto stream = MakeOwned<TMemoryStream>();
  again->SaveToXMLStream(stream.get());
  stream->SetPosition(0);
  auto third = MakeOwned<TfrReport>(nullptr);
  third->LoadFromXMLStream(stream.get());
  EXPECT_EQ(third->Pages()->Pages(0)->Count(), 21);
}

std::string Page(const std::string& AObjects, const std::string& APageKeys = "") {
  return "<CONFIG><LazReport><Pages><Count Value=\"1\"/><Page1>" + APageKeys + AObjects +
         "</Page1></Pages></LazReport></CONFIG>";
}

std::string Memo(const std::string& AKeys) {
  return "<Object1><ClassName Value=\"TfrMemoView\"/>" + AKeys + "</Object1>";
}

TEST(ReportFile, DamagedFilesGiveClearErrors) {
  const struct {
    const char* Name;
    std::string Text;
    const char* Error;
  } cases[] = {
      {"empty", "", "Damaged report file"},
      {"not XML", "LazReport", "Damaged report file"},
      {"cut", "<CONFIG><LazReport><Pages><Count Value=\"1\"/><Pa", "Damaged report file"},
      {"other XML", "<CONFIG><Other/></CONFIG>", "not a report file"},
      {"no pages", "<CONFIG><LazReport/></CONFIG>", "no pages"},
      {"no count", "<CONFIG><LazReport><Pages/></LazReport></CONFIG>", "no page count"},
      {"count too big", "<CONFIG><LazReport><Pages><Count Value=\"3\"/><Page1/></Pages></LazReport></CONFIG>",
       "page missing (LazReport/Pages/Page2)"},
      {"count huge", "<CONFIG><LazReport><Pages><Count Value=\"2000000000\"/></Pages></LazReport></CONFIG>",
       "value out of range"},
      {"count text", "<CONFIG><LazReport><Pages><Count Value=\"many\"/></Pages></LazReport></CONFIG>",
       "not a number: \"many\""},
      {"unknown class", Page("<Object1><ClassName Value=\"TfrOleView\"/></Object1>"),
       "unknown object class \"TfrOleView\" (Page1/Object1/ClassName)"},
      {"no class", Page("<Object1><Name Value=\"x\"/></Object1>"), "object without a class name"},
      {"bad band type", Page("<Object1><ClassName Value=\"TfrBandView\"/><BandType Value=\"btFloating\"/></Object1>"),
       "unknown band type \"btFloating\""},
      {"band type ordinal out of range",
       Page("<Object1><ClassName Value=\"TfrBandView\"/><BandType Value=\"99\"/></Object1>"), "unknown band type"},
      {"size not a number", Page(Memo("<Size><Left Value=\"1e\"/></Size>")),
       "not a number: \"1e\" (Page1/Object1/Size/Left)"},
      {"negative width", Page(Memo("<Size><Width Value=\"-5\"/></Size>")), "value out of range: -5"},
      {"infinite width", Page(Memo("<Size><Width Value=\"inf\"/></Size>")), "not a number"},
      {"font size zero", Page(Memo("<Font><Size Value=\"0\"/></Font>")), "value out of range"},
      {"bad colour", Page(Memo("<FillColor Value=\"clPurpleHaze\"/>")), "not a colour"},
      {"bad border", Page(Memo("<Frames><FrameBorders Value=\"frbLeft,frbMiddle\"/></Frames>")),
       "unknown frame border \"frbMiddle\""},
      {"bad frame style", Page(Memo("<Frames><FrameStyle Value=\"frsWavy\"/></Frames>")), "unknown value \"frsWavy\""},
      {"bad alignment", Page(Memo("<Alignment Value=\"taJustify\"/>")), "unknown value"},
      {"bad Boolean", Page(Memo("<WordWrap Value=\"maybe\"/>")), "not a Boolean"},
      {"odd picture data",
       Page("<Object1><ClassName Value=\"TfrPictureView\"/><Picture><Data Value=\"ABC\"/></Picture></Object1>"),
       "odd number of hex digits"},
      {"bad picture data",
       Page("<Object1><ClassName Value=\"TfrPictureView\"/><Picture><Data Value=\"ZZ\"/></Picture></Object1>"),
       "not a hex digit"},
      {"margins fill the page", Page("", "<Margins><Top Value=\"600\"/><Bottom Value=\"600\"/></Margins>"),
       "margins leave no room"},
      {"bad orientation", Page("", "<Orientation Value=\"poSideways\"/>"), "unknown value \"poSideways\""},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.Write("/damaged.lrf", c.Text);
    auto report = MakeOwned<TfrReport>(nullptr);
    new TfrMemoView((report->Pages()->Add(), report->Pages()->Pages(0)));
    const std::string error = ErrorOf([&] { report->LoadFromXMLFile(file); });
    EXPECT_NE(error.find("EfrError"), std::string::npos) << error;
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    // A failed load leaves an empty report, never half of one.
    EXPECT_EQ(report->Pages()->Count(), 0);
  }
  auto report = MakeOwned<TfrReport>(nullptr);
  EXPECT_NE(ErrorOf([&] { report->LoadFromFile(dir.File("/missing.lrf")); }), "");
  EXPECT_NE(ErrorOf([&] { report->LoadFromFile(dir.File("/report.frf")); }), "");
}

// 300 damaged versions of AGood: cut at 150 places, then with one byte
// spoiled at 150 places (by the bytes of ASpoilers in turn).  ALoad loads
// one into a report and gives its error ("" when it loaded): an error is the
// engine's and leaves the report empty, never a crash; whatever loads
// prepares, or fails with the engine's error.  With ACutsFail every cut
// version must fail.  How many loaded and failed.
template <class F>
std::pair<int, int> LoadDamagedVersions(const std::string& AGood, const std::string& ASpoilers, bool ACutsFail,
                                        F&& ALoad) {
  int loaded = 0, failed = 0;
  for (int i = 0; i < 300; ++i) {
    std::string damaged;
    if (i < 150) {
      damaged = AGood.substr(0, AGood.size() * i / 150);
    } else {
      damaged = AGood;
      damaged[(damaged.size() * (i - 150)) / 150] = ASpoilers[i % ASpoilers.size()];
    }
    auto report = MakeOwned<TfrReport>(nullptr);
    const std::string error = ALoad(damaged, report.get());
    if (i < 150 && ACutsFail) {
      EXPECT_EQ(error.rfind("EfrError: Damaged report file", 0), 0u) << i << " " << error;
    }
    if (!error.empty()) {
      EXPECT_NE(error.find("EfrError"), std::string::npos) << error;
      EXPECT_EQ(report->Pages()->Count(), 0);
      ++failed;
      continue;
    }
    ++loaded;
    const std::string prepareError = ErrorOf([&] { report->PrepareReport(); });
    if (!prepareError.empty()) {
      EXPECT_NE(prepareError.find("EfrError"), std::string::npos) << prepareError;
    }
  }
  return {loaded, failed};
}

// The hand-written file cut and spoiled.
TEST(ReportFile, CutAndSpoiledFilesNeverCrash) {
  TTempDir dir;
  TPeopleTable table(6);
  const auto [loaded, failed] =
      LoadDamagedVersions(ReadFileBytes(kFixture), "\"<>9x-&\x01", false, [&](const std::string& ABytes, TfrReport* R) {
        const std::string file = dir.Write("/cut.lrf", ABytes);
        return ErrorOf([&] { R->LoadFromXMLFile(file); });
      });
  EXPECT_GT(failed, 150);
  EXPECT_GT(loaded, 0);
}

// The report saved in the binary form and read back: the same pages,
// bands and views (its XML text is the same), the same bytes when saved
// again, and the same prepared pages.
TEST(ReportBinaryFile, SavedReportReadsBackTheSame) {
  TTempDir dir;
  TPeopleTable table(9);
  auto report = PeopleReport();
  report->Subject = "Тема";
  report->DoublePass = true;
  TfrPage* page = report->Pages()->Pages(0);
  page->ColGap = 7;
  auto* pic = new TfrPictureView(page);
  pic->Name = "Logo";
  pic->PictureData = std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
  auto* child = new TfrBandView(page);
  child->Name = "Extra";
  child->BandType = btChild;
  child->y = 2000;
  dynamic_cast<TfrBandView*>(report->FindObject("MasterData1"))->Child = "Extra";
  auto* memo = dynamic_cast<TfrMemoView*>(report->FindObject("CityMemo"));
  memo->FrameWidth = 1.25;
  memo->Memo()->SetText("первая\nвторая\n");

  const std::string first = dir.File("/first.frf"), second = dir.File("/second.frf");
  report->SaveToFile(first);
  auto again = MakeOwned<TfrReport>(nullptr);
  again->LoadFromFile(first);
  EXPECT_EQ(again->FileName, first);
  again->SaveToFile(second);
  EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));
  report->SaveToXMLFile(dir.File("/first.lrf"));
  again->SaveToXMLFile(dir.File("/again.lrf"));
  EXPECT_EQ(ReadFileBytes(dir.File("/first.lrf")), ReadFileBytes(dir.File("/again.lrf")));
  EXPECT_EQ(again->Subject, "Тема");
  EXPECT_EQ(dynamic_cast<TfrBandView*>(again->FindObject("MasterData1"))->Child, "Extra");
  EXPECT_DOUBLE_EQ(dynamic_cast<TfrMemoView*>(again->FindObject("CityMemo"))->FrameWidth, 1.25);

  ASSERT_TRUE(report->PrepareReport());
  ASSERT_TRUE(again->PrepareReport());
  ASSERT_EQ(again->EMFPages()->Count(), report->EMFPages()->Count());
  for (int i = 0; i < report->EMFPages()->Count(); ++i) EXPECT_EQ(PageTexts(again.get(), i), PageTexts(report.get(), i));
}

// The bytes of a binary report file, put together value by value.
struct TFrfBytes {
  std::string B;
  TFrfBytes& Byte(int AValue) {
    B.push_back(static_cast<char>(AValue));
    return *this;
  }
  TFrfBytes& Int(std::int32_t AValue) {
    for (int i = 0; i < 4; ++i) B.push_back(static_cast<char>((static_cast<std::uint32_t>(AValue) >> (8 * i)) & 0xFF));
    return *this;
  }
  TFrfBytes& Str(const std::string& AValue) {
    Int(static_cast<std::int32_t>(AValue.size()));
    B += AValue;
    return *this;
  }
  TFrfBytes& Double(double AValue) {
    std::uint64_t q = 0;
    std::memcpy(&q, &AValue, 8);
    for (int i = 0; i < 8; ++i) B.push_back(static_cast<char>((q >> (8 * i)) & 0xFF));
    return *this;
  }
  // Version, the report's values, the page count.
  TFrfBytes& Head(int APages, int AVersion = 28) {
    return Byte(AVersion).Str("Отчёт").Str("").Str("").Str("").Byte(0).Int(APages);
  }
  // An A4 page's values and its object count.
  TFrfBytes& PageHead(int AObjects) {
    Str("Page1").Int(9).Int(0).Int(0).Byte(0);
    Int(20).Int(20).Int(20).Int(20).Byte(1).Int(1).Int(0).Int(0).Byte(0);
    return Int(AObjects);
  }
  // A view's values after its class name.
  TFrfBytes& View(const std::string& AName, int AY, double AFrameWidth = 1, int AVisible = 1) {
    Str(AName).Byte(AVisible).Int(0).Int(AY).Int(100).Int(20).Int(-1).Byte(0).Int(0).Byte(0).Double(AFrameWidth);
    return Int(0).Str("").Byte(0).Str("");
  }
  TFrfBytes& Band(const std::string& AName, int AY, int AType, int AChild, int AVisible = 1) {
    Str("TfrBandView").View(AName, AY, 1, AVisible);
    return Byte(AType).Str("").Str("").Int(AChild);
  }
  TFrfBytes& Memo(const std::string& AName, int AY) {
    Str("TfrMemoView").View(AName, AY);
    return Str("Sans").Int(10).Int(0).Int(0).Byte(0).Byte(0).Byte(1).Byte(0);
  }
};

TEST(ReportBinaryFile, DamagedFilesGiveClearErrors) {
  auto good = [] { return TFrfBytes().Head(1).PageHead(3).Band("Data", 0, btMasterData, 2).Memo("M", 5).Band("C", 40, btChild, -1); };
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Error;
  } cases[] = {
      {"empty", "", "the file ends too early (Version)"},
      {"XML text", "<CONFIG/>", "not a report file of version 28 to 31: 60"},
      {"other version", TFrfBytes().Head(0, 25).B, "version 28 to 31: 25"},
      {"cut in the title", TFrfBytes().Byte(28).Int(10).B + "От", "text of 10 bytes where 4 are left (Title)"},
      {"huge text", TFrfBytes().Byte(28).Int(-2).B, "text of 4294967294 bytes"},
      {"page count huge", TFrfBytes().Head(2000000000).B, "count out of range: 2000000000 (Pages/Count)"},
      {"page count negative", TFrfBytes().Head(-1).B, "count out of range: -1"},
      {"page count beyond the file", TFrfBytes().Head(3).PageHead(0).B, "count beyond the end of the file: 3"},
      {"page missing", TFrfBytes().Head(2).PageHead(0).Str(std::string(60, 'x')).B, "(Page2"},
      {"object count beyond the file", TFrfBytes().Head(1).PageHead(900).B,
       "count beyond the end of the file: 900 (Page1/Objects)"},
      {"object count too small", TFrfBytes().Head(1).PageHead(1).Memo("A", 0).Memo("B", 30).B,
       "data after the last page"},
      {"object count too big", TFrfBytes().Head(1).PageHead(2).Memo("A", 0).Str("TfrMemoView").B,
       "the file ends too early (Page1/Object2/"},
      {"unknown class", TFrfBytes().Head(1).PageHead(1).Str("TfrOleView").View("O", 0).B,
       "unknown object class \"TfrOleView\" (Page1/Object1/ClassName)"},
      {"no class", TFrfBytes().Head(1).PageHead(1).Str("").View("O", 0).B, "object without a class name"},
      {"band pointing past the objects", TFrfBytes().Head(1).PageHead(1).Band("D", 0, btMasterData, 5).B,
       "band points nowhere: object 5 (Page1/Object1/Child)"},
      {"band pointing at a memo", TFrfBytes().Head(1).PageHead(2).Band("D", 0, btMasterData, 1).Memo("M", 5).B,
       "band points nowhere: object 1"},
      {"band pointing far", TFrfBytes().Head(1).PageHead(1).Band("D", 0, btMasterData, -7).B,
       "band points nowhere: object -7"},
      {"band type unknown", TFrfBytes().Head(1).PageHead(1).Band("D", 0, 99, -1).B, "unknown band type 99"},
      {"Boolean of 2", TFrfBytes().Head(1).PageHead(1).Band("D", 0, btMasterData, -1, 2).B,
       "not a Boolean: 2 (Page1/Object1/Visible)"},
      {"frame width not a number", TFrfBytes().Head(1).PageHead(1).Str("TfrLineView").View("L", 0, NAN).B,
       "not a number (Page1/Object1/Frames/FrameWidth)"},
      {"negative width",
       TFrfBytes().Head(1).PageHead(1).Str("TfrLineView").Str("L").Byte(1).Int(0).Int(0).Int(-5).B,
       "value out of range: -5 (Page1/Object1/Size/Width)"},
      {"margins fill the page",
       TFrfBytes().Head(1).Str("P").Int(9).Int(0).Int(0).Byte(0).Int(0).Int(600).Int(0).Int(600).B + std::string(60, '\0'),
       "margins leave no room on the page (Page1/Margins)"},
      {"orientation unknown", TFrfBytes().Head(1).Str("P").Int(9).Int(0).Int(0).Byte(7).B + std::string(60, '\0'),
       "unknown value 7 (Page1/Orientation)"},
  };
  // The good file loads, its band's child by name.
  {
    auto report = MakeOwned<TfrReport>(nullptr);
    auto stream = MakeOwned<TMemoryStream>();
    const std::string bytes = good().B;
    stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    stream->SetPosition(0);
    report->LoadFromStream(stream.get());
    EXPECT_EQ(report->Title, "Отчёт");
    ASSERT_EQ(report->Pages()->Pages(0)->Count(), 3);
    EXPECT_EQ(dynamic_cast<TfrBandView*>(report->FindObject("Data"))->Child, "C");
    EXPECT_EQ(report->Pages()->Pages(0)->Margins->Left, 20);
  }
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.Write("/damaged.frf", c.Bytes);
    auto report = MakeOwned<TfrReport>(nullptr);
    new TfrMemoView((report->Pages()->Add(), report->Pages()->Pages(0)));
    const std::string error = ErrorOf([&] { report->LoadFromFile(file); });
    EXPECT_EQ(error.rfind("EfrError: Damaged report file \"" + file + "\": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    EXPECT_EQ(report->Pages()->Count(), 0);
  }
}

// The fixture saved in the binary form, cut and spoiled: every cut fails
// (each byte counts).
TEST(ReportBinaryFile, CutAndSpoiledFilesNeverCrash) {
  auto source = PeopleReport();
  auto saved = MakeOwned<TMemoryStream>();
  source->SaveToStream(saved.get());
  saved->SetPosition(0);
  TPeopleTable table(6);
  const auto [loaded, failed] = LoadDamagedVersions(
      StreamRemainder(saved.get()), std::string("\xff\x80\x7f\x02\x00\x10\x41\xfe", 8), true,
      [](const std::string& ABytes, TfrReport* R) {
        auto stream = MakeOwned<TMemoryStream>();
        if (!ABytes.empty()) stream->WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
        stream->SetPosition(0);
        return ErrorOf([&] { R->LoadFromStream(stream.get()); });
      });
  EXPECT_GE(failed, 150);
  EXPECT_GT(loaded, 0);
}

// Hyphenation: soft hyphens where the Russian and English patterns break
// words; a narrow memo with WordBreak breaks its words with a hyphen.
TEST(ReportHyphenation, WordsBreakWhereThePatternsAllow) {
  if (!std::filesystem::exists("/usr/share/hyphen/hyph_ru_RU.dic") ||
      !std::filesystem::exists("/usr/share/hyphen/hyph_en_US.dic"))
    GTEST_SKIP() << "hyphenation patterns missing";
  const std::string shy = "\xC2\xAD";
  auto marked = [&](const std::string& AText) {
    std::string t = vp_detail::frHyphenate(AText);
    for (std::size_t at; (at = t.find(shy)) != std::string::npos;) t.replace(at, shy.size(), "=");
    return t;
  };
  const struct {
    const char* Text;
    const char* Marked;
  } cases[] = {
      {"Электрификация", "Элек=три=фи=ка=ция"},
      {"hyphenation", "hy=phen=ation"},
      {"ПЕРЕНОС, словарь!", "ПЕ=РЕ=НОС, сло=варь!"},
      {"кот dog 12345", "кот dog 12345"},
      {"", ""},
      {"Ёлка\tёжик", "Ёл=ка\tёжик"},
  };
  for (const auto& c : cases) EXPECT_EQ(marked(c.Text), c.Marked) << c.Text;
  // Bytes that are not UTF-8 letters pass unchanged.
  const std::string odd("\xD0\xFF\xC2" "abc\xD1", 7);
  EXPECT_EQ(vp_detail::frHyphenate(odd), odd);

  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TTempDir dir;
  auto lines = [&](bool ABreak) {
    auto report = MakeOwned<TfrReport>(nullptr);
    TfrPage* page = AddPage(report.get());
    AddBand(page, btReportTitle, 40, 300);
    auto* memo = AddMemo(page, 40, 40, 110, 300, "Электрификация всей страны");
    memo->Font.Size = 12;
    memo->WordBreak = ABreak;
    report->PrepareReport();
    const std::string pdf = dir.File(ABreak ? "/break.pdf" : "/nobreak.pdf");
    report->ExportToPDF(pdf);
    return RunCommand("pdftotext " + ShellQuote(pdf) + " -");
  };
  const std::string broken = lines(true), plain = lines(false);
  // The line ends in the hyphen Pango shows for the soft one.
  EXPECT_NE(broken.find("Электрифи\xC2\xAD\n"), std::string::npos) << broken;
  EXPECT_EQ(plain.find("-\n"), std::string::npos) << plain;
}

// A page's objects by their IDs; its column and row steps only while it is
// prepared; its constructors' paper.
TEST(ReportPage, IdsColumnsAndConstructors) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  auto* a = new TfrMemoView(page);
  auto* b = new TfrMemoView(page);
  EXPECT_NE(a->ID, b->ID);
  EXPECT_EQ(page->FindObjectByID(b->ID), 1);
  EXPECT_EQ(page->FindObjectByID(a->ID), 0);
  EXPECT_EQ(page->FindObjectByID(-1), -1);
  EXPECT_EQ(page->FindRTObject("x"), nullptr);
  for (auto step : {+[](TfrPage* P) { P->NewColumn(nullptr); }, +[](TfrPage* P) { P->NextColumn(nullptr); },
                    +[](TfrPage* P) { P->StartColumn(); },
                    +[](TfrPage* P) { P->StartRowsLayoutNonDataBand(nullptr); },
                    +[](TfrPage* P) { P->AdvanceRow(nullptr); }})
    EXPECT_EQ(ErrorOf([&] { step(page); }), "EfrError: The page is not being prepared");
  EXPECT_FALSE(page->RowsLayout());
  page->ColCount = 2;
  page->LayoutOrder = loRows;
  EXPECT_TRUE(page->RowsLayout());
  page->Margins->Left = 3;
  page->InitPage(11, 0, 0, poLandscape);  // A5 turned
  EXPECT_EQ(page->pgSize, 11);
  EXPECT_GT(page->Width, page->Height);
  EXPECT_EQ(page->Margins->Left, 38);
  Prn()->PaperSize = 9;
  Prn()->Orientation = poPortrait;
  page->CreatePage();
  EXPECT_EQ(page->pgSize, 9);
  EXPECT_EQ(page->Width, 794);
}

TEST(ReportExpressions, StandardFunctionsAndOperators) {
  frVariables()->SetVariable("Город", Variant("Тверь"));
  frVariables()->SetVariable("Rate", Variant(1.5));
  const struct {
    const char* Expr;
    const char* Text;
  } cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 div 2", "3"},
      {"7 mod 4", "3"},
      {"10 / 4", "2.5"},
      {"-3 + 1", "-2"},
      {"'Привет, ' + 'мир'", "Привет, мир"},
      {"'It''s'", "It's"},
      {"'a' + 5", "a5"},
      {"2 > 1", "True"},
      {"(2 < 1) or not (3 = 3)", "False"},
      {"'abc' <> 'abd'", "True"},
      {"IF(2 > 1, 'да', 'нет')", "да"},
      {"if(0 > 1, 'да', 'нет')", "нет"},
      {"UPPERCASE('ёлка')", "ЁЛКА"},
      {"LOWERCASE('МИР')", "мир"},
      {"NAMECASE('иВАН')", "Иван"},
      {"TRIM('  x  ')", "x"},
      {"LENGTH('Тверь')", "5"},
      {"COPY('Ярославль', 2, 4)", "росл"},
      {"POS('сла', 'Ярославль')", "4"},
      {"STR(12)", "12"},
      {"INT(7.9)", "7"},
      {"FRAC(2.25)", "0.25"},
      {"ROUND(2.6)", "3"},
      {"FORMATFLOAT('0.00', 3.14159)", "3.14"},
      {"MAXNUM(3, 8)", "8"},
      {"MINNUM(3, 8)", "3"},
      {"[Город]", "Тверь"},
      {"Город + '!'", "Тверь!"},
      {"Rate * 2", "3"},
      {"Unknown", ""},
      {"True", "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expr);
    EXPECT_EQ(VarToStr(frParser()->Calc(c.Expr)), c.Text);
  }
  frVariables()->Clear();
}

TEST(ReportExpressions, BadExpressionsRaiseTheEngineError) {
  const struct {
    std::string Expr;
    const char* Error;
  } cases[] = {
      {"1 +", "operand missing"},
      {"(1 + 2", "\")\" missing"},
      {"'open", "unterminated string"},
      {"1 / 0", "Division by zero"},
      {"5 mod 0", "Division by zero"},
      {"NOSUCH(1)", "Unknown function NOSUCH"},
      {"ROUND(10000000000 * 10000000000)", "ROUND: 1E20 is out of the range of integers"},
      {"ROUND(-10000000000 * 1000000000)", "ROUND: -1E19 is out of the range of integers"},
      {"IF(1)", "wrong number of arguments"},
      {"1 2", "unexpected"},
      {"[Name", "\"[\" without \"]\""},
      {std::string(5000, '(') + "1", "nested too deeply"},
      {std::string(5000, '-') + "1", "nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expr.substr(0, 40));
    const std::string error = ErrorOf([&] { frParser()->Calc(c.Expr); });
    EXPECT_NE(error.find("EfrError"), std::string::npos) << error;
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
  }
}

TEST(ReportPrepare, DbfTableWithGroupsTotalsAndPageNumbers) {
  TPeopleTable table(60);
  auto report = PeopleReport();
  THandlers h;
  report->OnGetValue = TDetailEvent::Of<&THandlers::GetValue>(&h);
  ASSERT_TRUE(report->PrepareReport());
  const int pages = report->EMFPages()->Count();
  ASSERT_EQ(pages, 2);

  const auto first = PageTexts(report.get(), 0);
  EXPECT_EQ(first[0], "Список людей: по городам");
  EXPECT_TRUE(Contains(first, "Имя"));
  EXPECT_TRUE(Contains(first, "Город: Москва"));
  EXPECT_TRUE(Contains(first, "1. Анна 1"));
  EXPECT_TRUE(Contains(first, "10.00"));
  EXPECT_TRUE(Contains(first, "Страница 1 из 2"));
  // Moscow: rows 1-20 with amounts 10..29: 390.
  std::vector<std::string> all;
  for (int p = 0; p < pages; ++p)
    for (auto& t : PageTexts(report.get(), p)) all.push_back(t);
  EXPECT_TRUE(Contains(all, "Итого по городу: 390.00 (20 чел.)"));
  EXPECT_TRUE(Contains(all, "Итого по городу: 790.00 (20 чел.)"));
  EXPECT_TRUE(Contains(all, "Итого по городу: 1190.00 (20 чел.)"));
  EXPECT_TRUE(Contains(all, "Всего: 2370.00"));
  EXPECT_TRUE(Contains(all, "60. Дарья 60"));
  EXPECT_TRUE(Contains(PageTexts(report.get(), pages - 1), "Страница 2 из 2"));
  // Every page starts with its header (after the title on the first).
  EXPECT_EQ(PageTexts(report.get(), 1)[0], "Имя");
  // The check boxes follow their expression.
  int checked = 0, boxes = 0;
  for (int p = 0; p < pages; ++p)
    for (const auto& v : report->EMFPages()->Pages(p).Views)
      if (auto* cb = dynamic_cast<TfrCheckBoxView*>(v.get())) {
        ++boxes;
        checked += cb->Checked;
      }
  EXPECT_EQ(boxes, 60);
  EXPECT_EQ(checked, 49);  // amounts 21 .. 69
  // Every band stays within its page, above the footer.
  for (int p = 0; p < pages; ++p)
    for (const auto& v : report->EMFPages()->Pages(p).Views) EXPECT_LE(v->y + v->dy, 1123 - 38);
  EXPECT_TRUE(Contains(std::vector<std::string>(h.Asked.begin(), h.Asked.end()), "Heading"));
}

TEST(ReportPrepare, VariablesEventsAndUserFunctions) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btReportTitle, 10, 100);
  AddMemo(page, 0, 20, 400, 80, "[Клиент]\n[Heading]\n[TWICE(21)]\n[Other(1, 'a', 2+3)]\n[PAGE#]/[TOTALPAGES]");
  frVariables()->SetVariable("Клиент", Variant("ООО Ромашка"));
  THandlers h;
  report->OnGetValue = TDetailEvent::Of<&THandlers::GetValue>(&h);
  report->OnUserFunction = TFunctionEvent::Of<&THandlers::UserFunction>(&h);
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages()->Count(), 1);
  EXPECT_EQ(PageTexts(report.get(), 0)[0], "ООО Ромашка\nпо городам\n42\n\n1/1");
  EXPECT_EQ(h.Called, "OTHER(1|'a'|2+3)");
  Variant v;
  report->GetVariableValue("Клиент", v);
  EXPECT_EQ(VarToStr(v), "ООО Ромашка");
  frVariables()->Clear();
}

TEST(ReportPrepare, UserDatasetAndVirtualRecords) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  auto* band = AddBand(page, btMasterData, 10, 20, "Rows");
  AddMemo(page, 0, 10, 100, 20, "Строка [LINE#]");
  auto users = MakeOwned<TfrUserDataset>(nullptr);
  users->SetName("Rows");
  THandlers h;
  users->OnFirst = TNotifyEvent::Of<&THandlers::First>(&h);
  users->OnNext = TNotifyEvent::Of<&THandlers::Next>(&h);
  users->OnCheckEOF = TCheckEOFEvent::Of<&THandlers::CheckEOF>(&h);
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(PageTexts(report.get(), 0), (std::vector<std::string>{"Строка 1", "Строка 2", "Строка 3", "Строка 4"}));
  // A number as the dataset: that many records.
  band->DataSet = "2";
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(PageTexts(report.get(), 0), (std::vector<std::string>{"Строка 1", "Строка 2"}));
  // A dataset that does not exist is named in the error.
  band->DataSet = "Nowhere";
  EXPECT_NE(ErrorOf([&] { report->PrepareReport(); }).find("dataset \"Nowhere\" not found"), std::string::npos);
  // A band taller than the page is placed once per record, not endlessly.
  band->DataSet = "3";
  band->dy = 5000;
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(report->EMFPages()->Count(), 3);
}

// What an event handler does to the report being prepared cannot pull its
// pages away: changes are refused, the report and its dataset are kept.
struct TMeddler {
  TfrReport* Report = nullptr;
  std::vector<std::string> Errors;
  bool Kept = false;
  void GetValue(const AnsiString&, Variant&) {
    Kept = Report->OwnedElsewhere() && TfrDataset::Find("Rows")->OwnedElsewhere();
    for (auto* step : {+[](TfrReport* R) { R->Pages()->Delete(0); }, +[](TfrReport* R) { R->EMFPages()->Clear(); },
                       +[](TfrReport* R) { R->Pages()->Pages(0)->Clear(); }, +[](TfrReport* R) { R->Clear(); },
                       +[](TfrReport* R) { R->PrepareReport(); }})
      Errors.push_back(ErrorOf([&] { step(Report); }));
  }
};

TEST(ReportPrepare, HandlersCannotPullThePagesAway) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btMasterData, 0, 20, "Rows");
  auto* memo = AddMemo(page, 0, 0, 100, 20, "[Anything]");
  auto rows = MakeOwned<TfrUserDataset>(nullptr);
  rows->SetName("Rows");
  rows->RangeEnd = reCount;
  rows->RangeEndCount = 2;
  TMeddler m;
  m.Report = report.get();
  report->OnGetValue = TDetailEvent::Of<&TMeddler::GetValue>(&m);
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_TRUE(m.Kept);
  ASSERT_EQ(m.Errors.size(), 10u);
  for (const auto& e : m.Errors) EXPECT_NE(e.find("EfrError"), std::string::npos) << e;
  EXPECT_EQ(report->EMFPages()->Pages(0).Views.size(), 2u);
  // Owned parts are never the script's to free; the report is again after.
  EXPECT_FALSE(report->OwnedElsewhere());
  EXPECT_FALSE(rows->OwnedElsewhere());
  EXPECT_TRUE(report->Pages()->OwnedElsewhere() && page->OwnedElsewhere() && memo->OwnedElsewhere() &&
              memo->Memo()->OwnedElsewhere() && frVariables()->OwnedElsewhere());
  EXPECT_TRUE(report->EMFPages()->Pages(0).Views[0]->OwnedElsewhere());
}

TEST(ReportExport, PdfHasThePagesAndTheirTexts) {
  if (!HaveProgram("pdfinfo") || !HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TPeopleTable table(60);
  TTempDir dir;
  auto report = PeopleReport();
  ASSERT_TRUE(report->PrepareReport());
  const std::string pdf = dir.File("/people.pdf");
  report->ExportToPDF(pdf);
  const std::string info = RunCommand("pdfinfo " + ShellQuote(pdf));
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;  // A4 paper
  const std::string text = RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -");
  for (const char* s : {"Список людей", "Город: Москва", "1. Анна 1", "Итого по городу: 390.00 (20 чел.)",
                        "Всего: 2370.00", "Страница 1 из 2", "Страница 2 из 2", "Ярославль"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  if (const char* keep = std::getenv("VARNEL_KEEP_REPORT_PDF"))
    std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);

  auto empty = MakeOwned<TfrReport>(nullptr);
  EXPECT_NE(ErrorOf([&] { empty->ExportToPDF(pdf); }).find("no prepared pages"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { report->ExportToPDF(dir.File("/no/such/folder/x.pdf")); }), "");
}

// The text, CSV and HTML exports of a short report (two cities of three
// people) against the files kept beside the tests; the export is chosen by
// the file's extension.
TEST(ReportExport, TextCsvAndHtmlFiles) {
  TPeopleTable table(6);
  TTempDir dir;
  auto report = PeopleReport();
  report->Title = "Люди <и> города";
  THandlers h;
  report->OnGetValue = TDetailEvent::Of<&THandlers::GetValue>(&h);
  ASSERT_TRUE(report->PrepareReport());
  const std::string fixtures = std::string(TestDir()) + "/report/fixtures/";
  for (const char* ext : {"txt", "csv"}) {
    SCOPED_TRACE(ext);
    const std::string out = dir.File(std::string("/people.") + ext);
    report->ExportTo(out);
    const std::string got = ReadFileBytes(out);
    if (const char* keep = std::getenv("VARNEL_KEEP_REPORT_EXPORTS"))
      WriteFileBytes(std::string(keep) + "/people6." + ext, got);
    EXPECT_EQ(got, ReadFileBytes(fixtures + "people6." + ext));
  }
  const std::string html = dir.File("/people.html");
  report->ExportTo(html);
  const std::string page = ReadFileBytes(html);
  for (const char* s : {"<meta charset=\"utf-8\">", "<title>Люди &lt;и&gt; города</title>",
                        "Список людей: по городам", "Итого по городу: 25.00 (2 чел.)", "Всего: 75.00",
                        "id=\"page1\" style=\"width:794px;height:1123px\"", "font-weight:bold;", "border-bottom:1px solid #000000;"})
    EXPECT_NE(page.find(s), std::string::npos) << s;
  EXPECT_EQ(page.find("id=\"page2\""), std::string::npos);
  EXPECT_NE(ErrorOf([&] { report->ExportTo(dir.File("/people.doc")); }).find("No export filter"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { report->ExportTo(dir.File("/no/such/folder/x.txt")); }).find("Cannot create"),
            std::string::npos);
  auto empty = MakeOwned<TfrReport>(nullptr);
  EXPECT_NE(ErrorOf([&] { empty->ExportTo(dir.File("/e.csv")); }).find("no prepared pages"), std::string::npos);
  ASSERT_EQ(frExportFilters().size(), 4u);
  EXPECT_EQ(frFindExportFilter("A.HTML"), &frExportFilters()[1]);
  EXPECT_EQ(frFindExportFilter("a.htm"), &frExportFilters()[1]);
  EXPECT_EQ(frFindExportFilter("noext"), nullptr);
}

// Detail bands over a DBF table once per master record, with their header
// and a footer totalling the detail records; a child band right after the
// master band, stretched to hold its long text, pushes what follows down.
TEST(ReportPrepare, DetailChildAndStretchedBands) {
  TPeopleTable table(3);
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  auto band = [&](TfrBandType AType, Integer AY, const char* ADataSet, const char* AText) {
    TfrBandView* b = AddBand(page, AType, AY, 20, ADataSet);
    b->Name = BandTypeName(AType);
    return std::make_pair(b, AddMemo(page, 40, AY, 300, 20, AText));
  };
  auto master = band(btMasterData, 100, "2", "Заказ [LINE#]");
  master.first->Child = "Пояснение";
  auto child = band(btChild, 130, "", "Примечание к заказу [LINE#]: очень длинный текст, который не помещается "
                                      "в одну строку шириной в триста точек и растягивает полосу вниз");
  child.first->Name = "Пояснение";
  child.first->Stretched = true;
  child.second->Stretched = true;
  band(btDetailHeader, 160, "", "Позиции:");
  band(btDetailData, 190, "People", "[LINE#]. [NAME]");
  band(btDetailFooter, 220, "", "Итого позиций: [COUNT()] на [FORMATFLOAT('0.00', SUM([AMOUNT]))]");
  ASSERT_TRUE(report->PrepareReport());
  const auto texts = PageTexts(report.get(), 0);
  ASSERT_EQ(texts.size(), 14u);
  const std::vector<std::string> expected{"Заказ 1", "", "Позиции:", "1. Анна 1", "2. Борис 2", "3. Вера 3",
                                          "Итого позиций: 3 на 33.00", "Заказ 2"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i != 1) {
      EXPECT_EQ(texts[i], expected[i]) << i;
    }
  }
  EXPECT_EQ(texts[1].rfind("Примечание к заказу 1:", 0), 0u) << texts[1];
  EXPECT_EQ(texts[8].rfind("Примечание к заказу 2:", 0), 0u) << texts[8];
  EXPECT_EQ(texts[13], "Итого позиций: 3 на 33.00");
  // The child's memo grew to several lines, and the detail header moved
  // down by as much.
  const auto& views = report->EMFPages()->Pages(0).Views;
  const TfrView* note = views[1].get();
  const TfrView* header = views[2].get();
  EXPECT_GT(note->dy, 40);
  EXPECT_EQ(note->y, page->TopMargin() + 20);
  EXPECT_EQ(header->y, note->y + note->dy);
  // A child band that names itself is shown a bounded number of times.
  child.first->Child = "Пояснение";
  child.first->Stretched = false;
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_LT(PageTexts(report.get(), 0).size(), 60u);
}

// Master data bands in three columns: down each column, then on to the
// next and to a new page (loColumns), or across a row first (loRows); the
// band after the data starts below the lowest column.
TEST(ReportPrepare, DataBandsInColumns) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  page->ColCount = 3;
  page->ColGap = 10;
  AddBand(page, btMasterData, 100, 300, "10");
  AddMemo(page, 40, 100, 200, 20, "Ячейка [LINE#] в колонке [COLUMN#]");
  AddBand(page, btReportSummary, 500, 20);
  AddMemo(page, 40, 500, 200, 20, "Конец");
  const Integer top = page->TopMargin();
  const Integer step = (page->RightMargin() - page->LeftMargin() - 20) / 3 + 10;
  struct TPlace {
    std::string Text;
    Integer Page, X, Y;
  };
  auto places = [&] {
    std::vector<TPlace> out;
    for (int p = 0; p < report->EMFPages()->Count(); ++p)
      for (const auto& v : report->EMFPages()->Pages(p).Views)
        out.push_back({Trim(v->Memo()->Text()), p, v->x, v->y});
    return out;
  };

  ASSERT_TRUE(report->PrepareReport());
  auto got = places();
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(report->EMFPages()->Count(), 2);
  // Three bands of 300 fill a column of the page.
  EXPECT_EQ(got[0].Text, "Ячейка 1 в колонке 1");
  EXPECT_EQ(got[2].Y, top + 600);
  EXPECT_EQ(got[3].Text, "Ячейка 4 в колонке 2");
  EXPECT_EQ(got[3].X, 40 + step);
  EXPECT_EQ(got[3].Y, top);
  EXPECT_EQ(got[8].X, 40 + 2 * step);
  EXPECT_EQ(got[9].Text, "Ячейка 10 в колонке 1");
  EXPECT_EQ(got[9].Page, 1);
  EXPECT_EQ(got[9].Y, top);
  EXPECT_EQ(got[10].Text, "Конец");
  EXPECT_EQ(got[10].Y, top + 300);

  page->LayoutOrder = loRows;
  ASSERT_TRUE(report->PrepareReport());
  got = places();
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got[1].Text, "Ячейка 2 в колонке 2");
  EXPECT_EQ(got[1].Y, top);
  EXPECT_EQ(got[1].X, 40 + step);
  EXPECT_EQ(got[3].X, 40);
  EXPECT_EQ(got[3].Y, top + 300);
  EXPECT_EQ(got[9].Page, 1);
  EXPECT_EQ(got[10].Y, top + 300);
  // The columns go into the report file and come back.
  TTempDir dir;
  report->SaveToXMLFile(dir.File("/columns.lrf"));
  auto again = MakeOwned<TfrReport>(nullptr);
  again->LoadFromXMLFile(dir.File("/columns.lrf"));
  const TfrPage* read = again->Pages()->Pages(0);
  EXPECT_EQ(read->ColCount, 3);
  EXPECT_EQ(read->ColGap, 10);
  EXPECT_EQ(read->LayoutOrder, loRows);
}

// The prepared pages saved to a file of their own and read back into
// another report give the same pages; damaged files raise the engine's error
// and leave the pages that were there.
TEST(ReportFile, PreparedPagesSavedAndReadBack) {
  TPeopleTable table(60);
  TTempDir dir;
  auto report = PeopleReport();
  ASSERT_TRUE(report->PrepareReport());
  const std::string file = dir.File("/people.lrp");
  report->SavePreparedReport(file);
  auto again = MakeOwned<TfrReport>(nullptr);
  again->LoadPreparedReport(file);
  ASSERT_EQ(again->EMFPages()->Count(), report->EMFPages()->Count());
  for (int p = 0; p < report->EMFPages()->Count(); ++p) {
    const auto& a = report->EMFPages()->Pages(p);
    const auto& b = again->EMFPages()->Pages(p);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    ASSERT_EQ(a.Views.size(), b.Views.size());
    for (std::size_t v = 0; v < a.Views.size(); ++v) {
      EXPECT_EQ(a.Views[v]->ClassName(), std::string(b.Views[v]->ClassName()));
      EXPECT_EQ(a.Views[v]->x, b.Views[v]->x);
      EXPECT_EQ(a.Views[v]->y, b.Views[v]->y);
      EXPECT_EQ(a.Views[v]->Memo()->Text(), b.Views[v]->Memo()->Text());
      if (auto* cb = dynamic_cast<TfrCheckBoxView*>(a.Views[v].get())) {
        EXPECT_EQ(cb->Checked, dynamic_cast<TfrCheckBoxView*>(b.Views[v].get())->Checked);
      }
    }
  }
  EXPECT_TRUE(Contains(PageTexts(again.get(), 1), "Страница 2 из 2"));
  // The pages read back export like the prepared ones.
  again->ExportTo(dir.File("/again.txt"));
  report->ExportTo(dir.File("/first.txt"));
  EXPECT_EQ(ReadFileBytes(dir.File("/again.txt")), ReadFileBytes(dir.File("/first.txt")));

  const std::string text = ReadFileBytes(file);
  auto spoiled = [&](const std::string& AFrom, const std::string& ATo) {
    std::string t = text;
    const std::size_t at = t.find(AFrom);
    EXPECT_NE(at, std::string::npos) << AFrom;
    if (at != std::string::npos) t.replace(at, AFrom.size(), ATo);
    return dir.Write("spoiled.lrp", t);
  };
  const struct {
    std::string From, To, Error;
  } cases[] = {
      {"<Count Value=\"2\"/>", "<Count Value=\"3\"/>", "page missing"},
      {"<Count Value=\"2\"/>", "<Count Value=\"-5\"/>", "Count"},
      {"TfrMemoView", "TfrNoSuchView", "unknown object class"},
      {"<Width Value=\"794\"/>", "<Width Value=\"0\"/>", "Width"},
      {"</CONFIG>", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.From + " -> " + c.To);
    const std::string name = spoiled(c.From, c.To);
    const std::string error = ErrorOf([&] { again->LoadPreparedReport(name); });
    EXPECT_EQ(error.rfind("EfrError", 0), 0u) << error;
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    EXPECT_EQ(again->EMFPages()->Count(), 2);
  }
  EXPECT_NE(ErrorOf([&] { again->LoadPreparedReport(dir.File("/none.lrp")); }), "");
  EXPECT_NE(ErrorOf([&] { again->LoadPreparedReport(kFixture); }).find("not a prepared report file"),
            std::string::npos);
  // Every cut of the file is an error or a shorter report, never a crash.
  for (std::size_t cut = 0; cut < text.size(); cut += text.size() / 40 + 1) {
    const std::string name = dir.Write("cut.lrp", text.substr(0, cut));
    ErrorOf([&] { again->LoadPreparedReport(name); });
  }
}

// A report whose OnManualBuild lays the page out itself: bands by name and
// by type, a new sheet in between; outside preparing the page refuses.
struct TReportManualBuild {
  int Calls = 0;
  void Build(TfrPage* APage) {
    ++Calls;
    APage->ShowBandByName("Строка");
    APage->ShowBandByName("строка");
    APage->NewPage();
    APage->ShowBandByType(btReportSummary);
  }
};

TEST(ReportPrepare, ManualBuildByTheScript) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  auto band = [&](TfrBandType AType, const char* AName, Integer AY, const char* AText) {
    AddBand(page, AType, AY, 20, "5")->Name = AName;
    AddMemo(page, 0, AY, 200, 20, AText);
  };
  band(btPageHeader, "Шапка", 10, "Шапка [PAGE#]");
  band(btMasterData, "Строка", 40, "Строка");
  band(btReportSummary, "Итог", 70, "Итог");
  TReportManualBuild build;
  report->OnManualBuild = TManualBuildEvent::Of<&TReportManualBuild::Build>(&build);
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(build.Calls, 1);
  ASSERT_EQ(report->EMFPages()->Count(), 2);
  EXPECT_EQ(PageTexts(report.get(), 0), (std::vector<std::string>{"Шапка 1", "Строка", "Строка"}));
  EXPECT_EQ(PageTexts(report.get(), 1), (std::vector<std::string>{"Шапка 2", "Итог"}));
  EXPECT_NE(ErrorOf([&] { page->ShowBandByName("Строка"); }).find("not being prepared"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { page->NewPage(); }).find("not being prepared"), std::string::npos);
}

// Groups by city and, inside them, by fives of amounts over a DBF table:
// each footer names its own group by the fields of the group's last record
// and totals it; the master footer sees the last record.  The same after
// the report has gone through both file forms, and in the PDF.
TOwned<TfrReport> GroupReport() {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btGroupHeader, 10, 20)->Condition = "People.\"CITY\"";
  AddMemo(page, 0, 10, 400, 20, "Группа [People.\"CITY\"]");
  AddBand(page, btGroupHeader, 40, 20)->Condition = "INT([People.\"AMOUNT\"] / 5)";
  AddMemo(page, 0, 40, 400, 20, "Пятёрка с [NAME]");
  AddBand(page, btMasterData, 70, 20, "People");
  AddMemo(page, 20, 70, 400, 20, "[LINE#]. [NAME]");
  AddBand(page, btGroupFooter, 100, 20);
  AddMemo(page, 0, 100, 600, 20, "Пятёрка до [NAME] ([LINE#]): [FORMATFLOAT('0.00', SUM([AMOUNT]))]");
  AddBand(page, btGroupFooter, 130, 20);
  AddMemo(page, 0, 130, 600, 20,
          "Итого по группе [People.\"CITY\"]: [FORMATFLOAT('0.00', SUM([People.\"AMOUNT\"]))] ([COUNT()] поз.)");
  AddBand(page, btMasterFooter, 160, 20);
  AddMemo(page, 0, 160, 400, 20, "Последний: [NAME]");
  return report;
}

TEST(ReportPrepare, GroupFootersSeeTheLastRecordOfTheirGroup) {
  TPeopleTable table(60);
  const char* const names[] = {"Анна", "Борис", "Вера", "Глеб", "Дарья"};
  std::vector<std::string> expected;
  for (int five = 2; five <= 13; ++five) {
    const int last = 5 * five + 4 - 10;  // the row of amount 5 * five + 4
    expected.push_back(std::string("Пятёрка до ") + names[last % 5] + " " + std::to_string(last + 1) + " (" +
                       std::to_string(last + 1) + "): " + std::to_string(25 * five + 10) + ".00");
    if (five % 4 == 1) {
      const char* city = five == 5 ? "Москва" : five == 9 ? "Тверь" : "Ярославль";
      expected.push_back(std::string("Итого по группе ") + city + ": " +
                         (five == 5 ? "390.00" : five == 9 ? "790.00" : "1190.00") + " (20 поз.)");
    }
  }
  expected.push_back("Последний: Дарья 60");
  // The footers' texts of the prepared pages, in order.
  auto footers = [](TfrReport* AReport) {
    std::vector<std::string> out;
    for (int p = 0; p < AReport->EMFPages()->Count(); ++p)
      for (const auto& t : PageTexts(AReport, p))
        if (t.rfind("Пятёрка до", 0) == 0 || t.rfind("Итого", 0) == 0 || t.rfind("Последний", 0) == 0)
          out.push_back(t);
    return out;
  };
  auto report = GroupReport();
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(footers(report.get()), expected);
  EXPECT_TRUE(Contains(PageTexts(report.get(), 0), "Пятёрка с Анна 1"));
  for (const bool xml : {true, false}) {
    SCOPED_TRACE(xml ? "XML file" : "binary file");
    auto stream = MakeOwned<TMemoryStream>();
    xml ? report->SaveToXMLStream(stream.get()) : report->SaveToStream(stream.get());
    stream->SetPosition(0);
    auto loaded = MakeOwned<TfrReport>(nullptr);
    xml ? loaded->LoadFromXMLStream(stream.get()) : loaded->LoadFromStream(stream.get());
    ASSERT_TRUE(loaded->PrepareReport());
    EXPECT_EQ(footers(loaded.get()), expected);
  }
  if (HaveProgram("pdftotext")) {
    TTempDir dir;
    const std::string pdf = dir.File("/groups.pdf");
    report->ExportToPDF(pdf);
    const std::string text = RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -");
    std::size_t at = 0;
    for (const auto& line : expected) {
      const std::size_t found = text.find(line, at);
      EXPECT_NE(found, std::string::npos) << line;
      if (found != std::string::npos) at = found + line.size();
    }
  }
  // Virtual records: the footer's LINE# is the group's last.
  auto numbers = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(numbers.get());
  AddBand(page, btGroupHeader, 10, 20)->Condition = "([LINE#] - 1) div 3";
  AddMemo(page, 0, 10, 200, 20, "с [LINE#]");
  AddBand(page, btMasterData, 40, 20, "7");
  AddBand(page, btGroupFooter, 70, 20);
  AddMemo(page, 0, 70, 200, 20, "до [LINE#]");
  ASSERT_TRUE(numbers->PrepareReport());
  EXPECT_EQ(PageTexts(numbers.get(), 0),
            (std::vector<std::string>{"с 1", "до 3", "с 4", "до 6", "с 7", "до 7"}));
}

// A memo of a summary band far longer than a page: its band goes on over
// as many pages as it needs, each with the page header and footer; every
// line and word is there once and in order, none below the footer's top,
// a paragraph longer than a page too.
TEST(ReportPrepare, AStretchedBandTallerThanThePageGoesOnOverThePages) {
  TPeopleTable table(30);
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btPageHeader, 10, 20);
  AddMemo(page, 0, 10, 300, 20, "Шапка [PAGE#]");
  AddBand(page, btMasterData, 40, 20, "People");
  AddMemo(page, 0, 40, 300, 20, "[LINE#]. [NAME]");
  TfrBandView* summary = AddBand(page, btReportSummary, 70, 40);
  summary->Stretched = true;
  std::string words, text;
  for (int i = 1; i <= 600; ++i) words += "слово" + std::to_string(i) + (i < 600 ? " " : "");
  text = words;
  for (int i = 1; i <= 150; ++i) text += "\nСтрока " + std::to_string(i);
  AddMemo(page, 0, 70, 200, 20, "Начало итога")->Name = "Left";
  TfrMemoView* memo = AddMemo(page, 200, 75, 500, 30, text);
  memo->Name = "Long";
  memo->Stretched = true;
  memo->Frames = TfrFrameBorders{frbLeft, frbRight};
  AddBand(page, btPageFooter, 200, 30)->Name = "Footer";
  AddMemo(page, 0, 200, 300, 30, "Подвал [PAGE#]")->Name = "FooterText";
  ASSERT_TRUE(report->PrepareReport());
  const int pages = report->EMFPages()->Count();
  ASSERT_GE(pages, 5);
  const Integer footerTop = page->BottomMargin() - 30;
  std::string shown;
  for (int p = 0; p < pages; ++p) {
    SCOPED_TRACE(p);
    const auto texts = PageTexts(report.get(), p);
    EXPECT_EQ(texts.front(), "Шапка " + std::to_string(p + 1));
    EXPECT_EQ(texts.back(), "Подвал " + std::to_string(p + 1));
    for (const auto& v : report->EMFPages()->Pages(p).Views) {
      if (v->Name != "FooterText") {
        EXPECT_LE(v->y + v->dy, footerTop) << v->Name;
      }
      if (v->Name == "Long") shown += Trim(v->Memo()->Text()) + "\n";
    }
  }
  // The parts put together are the text (a line cut inside a paragraph
  // loses only the blank at the cut).
  auto normal = [](std::string AText) {
    for (char& c : AText)
      if (c == '\n') c = ' ';
    std::string out;
    for (char c : AText)
      if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return Trim(out);
  };
  EXPECT_EQ(normal(shown), normal(text));
  if (!HaveProgram("pdftotext")) return;
  TTempDir dir;
  const std::string pdf = dir.File("/long.pdf");
  report->ExportToPDF(pdf);
  if (const char* keep = std::getenv("VARNEL_KEEP_LONG_PDF"))
    std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
  // Every word's box from the PDF: the page's words, in order, and none of
  // the memo's below the footer's top (pixels of 1/96 inch are 0.75 pt).
  int pageNo = 0;
  std::vector<std::string> tokens;
  for (const TPdfWord& w : PdfWords(pdf, &pageNo)) {
    const std::string& word = w.Text;
    if (word.rfind("слово", 0) == 0 || word == "Строка" || std::isdigit(static_cast<unsigned char>(word[0]))) {
      if (w.X0 >= 200 * 0.75) {
        EXPECT_LE(w.Y1, footerTop * 0.75) << word << " on page " << w.Page;
        tokens.push_back(word);
      }
    }
  }
  EXPECT_EQ(pageNo, pages);
  std::vector<std::string> want;
  for (int i = 1; i <= 600; ++i) want.push_back("слово" + std::to_string(i));
  for (int i = 1; i <= 150; ++i) {
    want.push_back("Строка");
    want.push_back(std::to_string(i));
  }
  EXPECT_EQ(tokens, want);
}

}  // namespace
