// The binary report files (.frf) and the report's binary stream
// (LoadFromStream, SaveToStream).  All numbers are little-endian:
//
//   Byte     version (28; 29 when a view has a script; 30 when a page goes
//            on on the page before it; 31 when the report has Options)
//   report   Title, Subject, KeyWords, ReportAutor (strings), DoublePass,
//            Options (version 31 only: a string of the options' names,
//            separated by commas)
//   DWord    number of pages, then each page:
//     page   Name, PgSize, Width, Height (tenths of a millimetre),
//            Orientation, Margins Left, Top, Right, Bottom, UseMargins,
//            ColCount, ColWidth, ColGap, LayoutOrder, PrintToPrevPage
//            (version 30 only)
//     DWord  number of objects, then each object: its class name (a
//            string) and its values in the order of the XML keys (its
//            Exchange; Script/Value in version 29 only): the view's, then
//            its kind's (the memo's, band's, picture's ...; last an add-in
//            view's own bytes, its SaveToStream).
//
// A string is a DWord length and the bytes; an Integer or a colour an
// Int32; a Boolean a byte 0 or 1; an enumeration a byte (its ordinal); the
// frame borders a byte of their bits; a floating value 8 bytes (IEEE
// double); a band's Child the position of that band among the page's
// objects (Int32, -1 for none).  Nothing follows the last page.
//
// A template file (LoadTemplate, SaveTemplate) holds before that the
// comment lines (a string: the lines' text), a byte 1 when a picture
// follows as a string of its image file (0: none), then the report.
//
// A stored report is outside input: a file cut short, a count beyond what
// the file holds, an unknown class, a value out of range or a band whose
// Child points at no band raises EfrError naming the file and the value,
// and leaves the report empty.
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/classes/streams.h"
#include "platform/report/addin.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"

namespace {

// Version 29 adds the views' scripts after their texts, version 30 the
// pages' PrintToPrevPage, version 31 the report's Options; a report is
// written in the lowest version that holds it.
constexpr Byte kVersion = 28;
constexpr Byte kScriptsVersion = 29;
constexpr Byte kPageFlowVersion = 30;
constexpr Byte kOptionsVersion = 31;

class TBinaryFields : public vp_detail::TfrFileFields {
 public:
  // Reading from AStream (AWriting false) or writing to it; ASource names
  // the file in errors.
  TBinaryFields(TStream* AStream, bool AWriting, AnsiString ASource)
      : S(AStream), FWriting(AWriting), FSource(std::move(ASource)) {
    if (!FWriting) FEnd = S->Size();
  }

  bool Reading() const override { return !FWriting; }
  bool HoldsScripts() const override { return FVersion >= kScriptsVersion; }
  bool HoldsPageFlow() const override { return FVersion >= kPageFlowVersion; }
  bool HoldsReportOptions() const override { return FVersion >= kOptionsVersion; }
  void SetVersion(Byte AValue) { FVersion = AValue; }
  void SetWhere(const AnsiString& AWhere) { FWhere = AWhere; }
  void SetPage(TfrPage* APage) { FPage = APage; }

  // The raw values.
  Byte GetByte(const char* P) {
    Byte b = 0;
    Get(P, &b, 1);
    return b;
  }
  Integer GetInt(const char* P) {
    DWord d = 0;
    Get(P, &d, 4);
    return static_cast<Integer>(d);
  }
  AnsiString GetStr(const char* P) {
    const DWord n = static_cast<DWord>(GetInt(P));
    if (n > Remaining()) Fail(P, Format("text of %d bytes where %d are left", {static_cast<Int64>(n), Remaining()}));
    AnsiString s(n, '\0');
    Get(P, s.data(), n);
    return s;
  }
  void PutByte(Byte AValue) { S->WriteByte(AValue); }
  void PutInt(Integer AValue) { S->WriteDWord(static_cast<DWord>(AValue)); }
  void PutStr(const AnsiString& AValue) {
    PutInt(static_cast<Integer>(AValue.size()));
    S->WriteBuffer(AValue.data(), static_cast<Int64>(AValue.size()));
  }
  Int64 Remaining() { return FEnd - S->Position(); }

  // A count of items of at least AMinSize bytes each, at most AMax.
  Integer GetCount(const char* P, Integer AMax, Integer AMinSize) {
    const Integer n = GetInt(P);
    if (n < 0 || n > AMax) Fail(P, "count out of range: " + IntToStr(n));
    if (static_cast<Int64>(n) * AMinSize > Remaining()) Fail(P, "count beyond the end of the file: " + IntToStr(n));
    return n;
  }

  void Str(const char* P, AnsiString& V, bool) override {
    if (FWriting)
      PutStr(V);
    else
      V = GetStr(P);
  }
  void Int(const char* P, Integer& V, Integer AMin, Integer AMax, bool) override {
    if (FWriting) return PutInt(V);
    const Integer v = GetInt(P);
    if (v < AMin || v > AMax) Fail(P, "value out of range: " + IntToStr(v));
    V = v;
  }
  void Bool(const char* P, bool& V, bool) override {
    if (FWriting) return PutByte(V ? 1 : 0);
    const Byte b = GetByte(P);
    if (b > 1) Fail(P, "not a Boolean: " + IntToStr(b));
    V = b == 1;
  }
  void Float(const char* P, double& V) override {
    if (FWriting) return S->WriteQWord(std::bit_cast<QWord>(V));
    QWord q = 0;
    Get(P, &q, 8);
    const double d = std::bit_cast<double>(q);
    if (!std::isfinite(d) || std::fabs(d) > vp_detail::kfrMaxCoordinate) Fail(P, "not a number");
    V = d;
  }
  void Color(const char* P, TColor& V) override {
    if (FWriting)
      PutInt(V);
    else
      V = GetInt(P);
  }
  void Enum(const char* P, Integer& V, const char* const*, Integer ACount, bool) override {
    if (FWriting) return PutByte(static_cast<Byte>(V));
    const Byte b = GetByte(P);
    if (b >= ACount) Fail(P, "unknown value " + IntToStr(b));
    V = b;
  }
  void Borders(const char* P, TfrFrameBorders& V) override {
    if (FWriting) return PutByte(static_cast<Byte>(V.Bits()));
    const Byte b = GetByte(P);
    if (b > 15) Fail(P, "unknown frame borders " + IntToStr(b));
    V = TfrFrameBorders::FromBits(b);
  }
  void BandType(const char* P, TfrBandType& V) override {
    if (FWriting) return PutByte(static_cast<Byte>(V));
    const Byte b = GetByte(P);
    if (b > btNone) Fail(P, "unknown band type " + IntToStr(b));
    V = static_cast<TfrBandType>(b);
  }
  void Bytes(const char* P, AnsiString& V) override { Str(P, V, false); }
  void Child(const char* P, AnsiString& AName) override {
    if (FWriting) {
      Integer at = -1;
      for (Integer i = 0; FPage && !AName.empty() && i < FPage->Count(); ++i)
        if (SameText(FPage->Objects(i)->Name, AName)) {
          at = i;
          break;
        }
      return PutInt(at);
    }
    const Integer at = GetInt(P);
    if (at < -1 || at >= vp_detail::kfrMaxObjects) Fail(P, "band points nowhere: object " + IntToStr(at));
    FChildren.push_back({&AName, at, FWhere + "/" + P});
  }
  void AddIn(TfrAddInView* AView) override {
    if (FWriting) return AView->SaveToStream(S);
    try {
      AView->LoadFromStream(S);
    } catch (RaisedException& e) {
      // Its values out of range, or the file cut within them.
      Fail(AView->ClassName(), e.Object()->Message());
    }
  }
  [[noreturn]] void Fail(const AnsiString& APath, const AnsiString& AWhat) const override {
    vp_detail::frFileDamaged(FSource, FWhere.empty() ? APath : FWhere + "/" + APath, AWhat);
  }

  // After a page's objects: the bands' Child positions become names.
  void ResolveChildren() {
    for (const TChild& c : FChildren) {
      if (c.At < 0) {
        c.Name->clear();
        continue;
      }
      const TfrBandView* band = c.At < FPage->Count() ? FPage->Objects(c.At)->AsBand() : nullptr;
      if (!band) vp_detail::frFileDamaged(FSource, c.Where, "band points nowhere: object " + IntToStr(c.At));
      *c.Name = band->Name;
    }
    FChildren.clear();
  }

 private:
  void Get(const char* P, void* ABuffer, Int64 ACount) {
    if (ACount > Remaining() || S->Read(ABuffer, ACount) != ACount) Fail(P, "the file ends too early");
  }

  struct TChild {
    AnsiString* Name;
    Integer At;
    AnsiString Where;
  };
  TStream* S;
  bool FWriting;
  AnsiString FSource, FWhere;
  Int64 FEnd = 0;
  Byte FVersion = kVersion;
  TfrPage* FPage = nullptr;
  std::vector<TChild> FChildren;
};

// The fewest bytes a page and an object take in a file.
constexpr Integer kMinPageBytes = 4 + 4 * 4 + 1 + 4 * 4 + 1 + 4 * 3 + 1 + 4;
constexpr Integer kMinObjectBytes = 4 + 4;

void ReadReport(TfrReport* AReport, TStream* AStream, const AnsiString& ASource) {
  TBinaryFields F(AStream, false, ASource);
  const Byte version = F.GetByte("Version");
  if (version < kVersion || version > kOptionsVersion)
    F.Fail("Version", "not a report file of version 28 to 31: " + IntToStr(version));
  F.SetVersion(version);
  AReport->Clear();
  AReport->Options = {};
  vp_detail::frExchangeReport(F, AReport);
  const Integer pages = F.GetCount("Pages/Count", vp_detail::kfrMaxPages, kMinPageBytes);
  for (Integer i = 0; i < pages; ++i) {
    const AnsiString where = "Page" + IntToStr(i + 1);
    F.SetWhere(where);
    AReport->Pages()->Add();
    TfrPage* page = AReport->Pages()->Pages(i);
    F.SetPage(page);
    vp_detail::frExchangePage(F, page);
    const Integer objects = F.GetCount("Objects", vp_detail::kfrMaxObjects, kMinObjectBytes);
    for (Integer n = 0; n < objects; ++n) {
      const AnsiString ow = where + "/Object" + IntToStr(n + 1);
      F.SetWhere(ow);
      const AnsiString cls = F.GetStr("ClassName");
      if (cls.empty()) F.Fail("ClassName", "object without a class name");
      TfrView* v = frCreateViewByName(cls, page);
      if (!v) F.Fail("ClassName", "unknown object class \"" + cls + "\"");
      v->Exchange(F);
    }
    F.ResolveChildren();
  }
  F.SetWhere("");
  if (F.Remaining() > 0) F.Fail("Pages", "data after the last page");
}

void WriteReport(TfrReport* AReport, TStream* AStream) {
  TBinaryFields F(AStream, true, "");
  bool scripts = false, flow = false;
  for (Integer i = 0; i < AReport->Pages()->Count(); ++i) {
    flow = flow || AReport->Pages()->Pages(i)->PrintToPrevPage;
    for (Integer n = 0; n < AReport->Pages()->Pages(i)->Count() && !scripts; ++n)
      scripts = !Trim(AReport->Pages()->Pages(i)->Objects(n)->Script()->Text()).empty();
  }
  const Byte version = !AReport->Options.Empty() ? kOptionsVersion
                       : flow                      ? kPageFlowVersion
                       : scripts                   ? kScriptsVersion
                                                   : kVersion;
  F.SetVersion(version);
  F.PutByte(version);
  vp_detail::frExchangeReport(F, AReport);
  TfrPages* pages = AReport->Pages();
  F.PutInt(pages->Count());
  for (Integer i = 0; i < pages->Count(); ++i) {
    TfrPage* page = pages->Pages(i);
    F.SetPage(page);
    vp_detail::frExchangePage(F, page);
    F.PutInt(page->Count());
    for (Integer n = 0; n < page->Count(); ++n) {
      TfrView* v = page->Objects(n);
      F.PutStr(v->ClassName());
      v->Exchange(F);
    }
  }
}

}  // namespace

void TfrReport::LoadFromStream(TStream* AStream) {
  if (!AStream) RaiseNew<EfrError>("No stream to read the report from");
  try {
    ReadReport(this, AStream, "stream");
  } catch (...) {
    Clear();
    throw;
  }
}

void TfrReport::SaveToStream(TStream* AStream) {
  if (!AStream) RaiseNew<EfrError>("No stream to write the report to");
  WriteReport(this, AStream);
}

void TfrReport::LoadFromBinaryFile(const AnsiString& AFileName) {
  auto stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  try {
    ReadReport(this, stream.get(), AFileName);
  } catch (...) {
    Clear();
    throw;
  }
  FileName = AFileName;
}

void TfrReport::SaveToBinaryFile(const AnsiString& AFileName) {
  // Written whole in memory first: a failure leaves no half-written file.
  auto memory = MakeOwned<TMemoryStream>();
  WriteReport(this, memory.get());
  memory->SaveToFile(AFileName);
  FileName = AFileName;
}

void TfrReport::SaveTemplate(const AnsiString& AFileName, TStrings* AComments, TGraphic* APicture) {
  auto memory = MakeOwned<TMemoryStream>();
  TBinaryFields F(memory.get(), true, "");
  F.PutStr(AComments ? AComments->Text() : AnsiString());
  const bool picture = APicture && !APicture->Empty();
  F.PutByte(picture ? 1 : 0);
  if (picture) F.PutStr(APicture->SaveToBytes());
  WriteReport(this, memory.get());
  memory->SaveToFile(AFileName);
}

void TfrReport::LoadTemplate(const AnsiString& AFileName, TStrings* AComments, TGraphic* APicture, bool ALoad) {
  auto stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  TBinaryFields F(stream.get(), false, AFileName);
  const AnsiString comments = F.GetStr("Comments");
  const Byte flag = F.GetByte("Picture");
  if (flag > 1) F.Fail("Picture", "not a picture flag: " + IntToStr(flag));
  const AnsiString picture = flag ? F.GetStr("Picture") : AnsiString();
  if (AComments) AComments->SetText(comments);
  if (APicture) {
    if (flag)
      APicture->LoadFromBytes(picture);
    else
      APicture->Clear();
  }
  if (!ALoad) return;
  try {
    ReadReport(this, stream.get(), AFileName);
  } catch (...) {
    Clear();
    throw;
  }
}
