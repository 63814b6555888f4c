// The PDF417 barcode object of reports: a view whose text (typed in, or a
// data field or expression in brackets) is encoded by the PDF417 encoder
// (platform/pdf417/pdf417.h) and drawn as black and white modules scaled
// into the view's rectangle.
//
// The symbol picture (one pixel a module) is rebuilt from the memo by the
// setters, by every drawing and by every load.  It is drawn with whole
// numbers of pixels a module across and down (the two scales independent),
// from the rectangle's top-left corner; a rectangle narrower than the symbol
// or not taller than its rows is only filled white.
//
// Stored: in the view stream 21 bytes after the engine's view data
// (FixedColumn, FixedRow, ErrorLevel as 32-bit integers, Options as a 32-bit
// bit set, VerticalView as one byte, TextEncode as a 32-bit ordinal, all
// little-endian); in XML files the keys PDF417/FixedColumn, FixedRow,
// ErrorLevel, Options, VerticalView and TextEncode.  An XML value that does
// not convert is passed over and leaves the property as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/report/addin.h"

VP_ENUM(TPDF417Option, poAutoErrorLevel, poFixedColumn, poFixedRow)
using TPDF417Options = TSet<TPDF417Option>;
VP_SET_TYPE(TPDF417Options, TPDF417Option)
VP_ENUM(TPDF417Encode, peUTF8, peCP1250, peCP1251, peCP1252, peCP1253, peCP1254, peCP1255, peCP1256, peCP1257,
        peCP1258, peCP437, peCP850, peCP852, peCP866, peCP874, peCP932, peCP936, peCP949, peCP950)

class TfrCustomPDF417View : public TfrAddInView {
  VP_CLASS(TfrCustomPDF417View, TfrAddInView)
 public:
  explicit TfrCustomPDF417View(TfrPage* APage = nullptr);
  void AssignFrom(const TfrObject* AFrom) override;

  // The designer's name prefix of new objects.
  static constexpr const char* BaseName = "BarPDF417";

  Integer FixedColumn() const { return FFixedColumn; }
  void SetFixedColumn(Integer AValue);
  Integer FixedRow() const { return FFixedRow; }
  void SetFixedRow(Integer AValue);
  Integer ErrorLevel() const { return FErrorLevel; }
  void SetErrorLevel(Integer AValue);
  TPDF417Options Options() const { return FOptions; }
  void SetOptions(TPDF417Options AValue);
  bool VerticalView() const { return FVerticalView; }
  void SetVerticalView(bool AValue);
  TPDF417Encode TextEncode() const { return FTextEncode; }
  void SetTextEncode(TPDF417Encode AValue);
  TfrMemoStrings* GetMemo() const { return Memo(); }
  void SetMemo(TfrMemoStrings* AValue) { Memo()->Assign(AValue); }

  // The symbol picture from the memo; raises "The text is too big" when the
  // text does not fit a symbol (the picture then stays as it was).
  void RebuildSymbol();
  // The picture: width x height pixels, row by row, 1 for black.
  Integer PictureWidth() const { return FPictureWidth; }
  Integer PictureHeight() const { return FPictureHeight; }
  bool PictureBlack(Integer AX, Integer AY) const {
    return FPicture[static_cast<std::size_t>(AY) * static_cast<std::size_t>(FPictureWidth) +
                    static_cast<std::size_t>(AX)] != 0;
  }
  // The picture into a rectangle of the canvas.
  void DrawSymbol(TfrCanvas& ACanvas, Integer ALeft, Integer ATop, Integer ADX, Integer ADY) const;

  void LoadFromXML(const TfrXMLKeys& AKeys) override;
  void SaveToXML(TfrXMLKeys& AKeys) const override;
  void LoadFromStream(TStream* AStream) override;
  void SaveToStream(TStream* AStream) const override;
  void DrawOn(TfrCanvas& ACanvas) override;

 private:
  std::vector<std::uint8_t> FPicture;
  Integer FPictureWidth = 0, FPictureHeight = 0;
  TPDF417Options FOptions{poAutoErrorLevel};
  Integer FFixedColumn = 0;
  Integer FFixedRow = 0;
  Integer FErrorLevel = 3;
  bool FVerticalView = false;
  TPDF417Encode FTextEncode = peUTF8;
};

class TfrPDF417View : public TfrCustomPDF417View {
  VP_CLASS(TfrPDF417View, TfrCustomPDF417View)
 public:
  using TfrCustomPDF417View::TfrCustomPDF417View;
  static void Publish(TPublisher& P);
};

// The names of the options and encodings as the files write them.
AnsiString PDF417OptionsToText(TPDF417Options AValue);
bool PDF417OptionsFromText(const AnsiString& AText, TPDF417Options& AValue);
AnsiString PDF417EncodeName(TPDF417Encode AValue);
bool PDF417EncodeFromName(const AnsiString& AName, TPDF417Encode& AValue);
