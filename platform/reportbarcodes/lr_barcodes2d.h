// The 2-D barcode object of reports: a view that draws its text as a QR,
// Micro QR, Aztec, Aztec Rune or Data Matrix symbol (platform/barcode2d/
// barcode2d.h: the symbols, their quiet zones, their placement in the
// rectangle).  The object holds a symbol control of the kind BarType names;
// before each drawing the control takes the memo's text (every line followed
// by a line feed), or for Aztec Rune the number 0 to 999 that the text holds.
//
// What the control cannot make (a text past the symbol's capacity, an empty
// text, a rune over 255) is not drawn; the reason is in LastError.
//
// Stored: in the view stream BarType as a 32-bit ordinal after the engine's
// view data; in XML files the key BarCode2/BarType with the type's name (an
// empty or unknown name leaves BarType as it was).
#pragma once

#include <memory>

#include "platform/report/addin.h"

VP_ENUM(TBarcode2Type, bcQR, bcMicroQR, bcAztec, bcAztecRune, bcDataMatrix)

// The symbol control of one kind: its text, or the rune's value.
struct TBarcode2dControl {
  explicit TBarcode2dControl(TBarcode2Type AKind) : Kind(AKind) {}
  const TBarcode2Type Kind;
  AnsiString Text;  // the text kinds (UTF-8)
  Integer Value = 0;  // Aztec Rune (-1: the text is no rune's value)
  AnsiString LastError;  // why the last drawing showed nothing
  bool IsText() const { return Kind != bcAztecRune; }
  // Paints the symbol into the rectangle.
  void Paint(TfrCanvas& ACanvas, Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
};

class TfrCustomBarCode2dView : public TfrAddInView {
  VP_CLASS(TfrCustomBarCode2dView, TfrAddInView)
 public:
  explicit TfrCustomBarCode2dView(TfrPage* APage = nullptr);
  void AssignFrom(const TfrObject* AFrom) override;

  static constexpr const char* BaseName = "Bar";

  TBarcode2Type BarType() const { return FBarType; }
  void SetBarType(TBarcode2Type AValue);
  TBarcode2dControl* Control() const { return FControl.get(); }
  TfrMemoStrings* GetMemo() const { return Memo(); }
  void SetMemo(TfrMemoStrings* AValue) { Memo()->Assign(AValue); }

  // The control's content from the memo (the text, or the rune's number).
  void UpdateControl();

  void LoadFromXML(const TfrXMLKeys& AKeys) override;
  void SaveToXML(TfrXMLKeys& AKeys) const override;
  void LoadFromStream(TStream* AStream) override;
  void SaveToStream(TStream* AStream) const override;
  // The copy on a page being prepared; EfrError naming the view when its
  // text is one its kind cannot hold (an Aztec Rune's no value from 0 to
  // 255, a text too long for the kind).
  bool Prepare() override;
  void DrawOn(TfrCanvas& ACanvas) override;

 private:
  TBarcode2Type FBarType = bcQR;
  std::unique_ptr<TBarcode2dControl> FControl;
};

class TfrBarCode2dView : public TfrCustomBarCode2dView {
  VP_CLASS(TfrBarCode2dView, TfrCustomBarCode2dView)
 public:
  using TfrCustomBarCode2dView::TfrCustomBarCode2dView;
  static void Publish(TPublisher& P);
};

AnsiString Barcode2TypeName(TBarcode2Type AValue);
bool Barcode2TypeFromName(const AnsiString& AName, TBarcode2Type& AValue);
