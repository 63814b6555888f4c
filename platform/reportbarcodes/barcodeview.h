// The 1-D barcode view of reports (TfrBarCodeView): its text (the first
// line's data fields and expressions in brackets calculated while the
// report is prepared), without the blanks and control characters at its
// ends, drawn as a linear symbol (platform/barcode2d/barcode1d.h).
//
// Sizing, fixed once:
// - A module (the narrowest bar) is Zoom pixels wide, rounded, at least 1;
//   when the symbol with its quiet zones (10 modules each side) is longer
//   than the rectangle, the module shrinks to the widest whole number of
//   pixels that fits.  A rectangle too short for one pixel a module draws
//   nothing.
// - The symbol starts at the rectangle's start (left for Angle 0) with its
//   quiet zone; the bars take the whole thickness of the rectangle, less a
//   line of text below them when ShowText is set (Angle 0 only: the turned
//   symbols show no text).
// - Angle turns the symbol counter-clockwise by 0, 90, 180 or 270 degrees.
// - A text the symbology cannot carry draws nothing; LastError tells why.
//   A report being prepared refuses such a view (EfrError naming it).
//
// Stored in XML files as the keys BarCode/BarType (the type's name),
// BarCode/CheckSum, BarCode/ShowText (True or False), BarCode/Zoom and
// BarCode/Angle (numbers); a value that does not fit raises EfrError.  In
// the view stream: the type (DWord), CheckSum and ShowText (a byte each),
// Zoom and Angle (8-byte doubles).
#pragma once

#include "platform/report/addin.h"

VP_ENUM(TBarcodeType, bcCode_2_5_interleaved, bcCode_2_5_industrial, bcCode_2_5_matrix, bcCode39, bcCode39Extended,
        bcCode128A, bcCode128B, bcCode128C, bcCode93, bcCode93Extended, bcCodeMSI, bcCodePostNet, bcCodeCodabar,
        bcCodeEAN8, bcCodeEAN13, bcCodeUPC_A, bcCodeUPC_E0, bcCodeUPC_E1, bcCodeUPC_Supp2, bcCodeUPC_Supp5,
        bcCodeEAN128A, bcCodeEAN128B, bcCodeEAN128C)

// The component that brings the barcode view into a project (nothing more).
class TfrBarCodeObject : public TComponent {
  VP_CLASS(TfrBarCodeObject, TComponent)
 public:
  using TComponent::TComponent;
};

class TfrBarCodeView : public TfrAddInView {
  VP_CLASS(TfrBarCodeView, TfrAddInView)
 public:
  explicit TfrBarCodeView(TfrPage* APage = nullptr);
  static void Publish(TPublisher& P);
  void AssignFrom(const TfrObject* AFrom) override;

  TBarcodeType BarType = bcCode39;
  bool CheckSum = true;
  bool ShowText = true;
  double Zoom = 1;
  double Angle = 0;
  TfrFont Font;  // of the text under the bars
  AnsiString LastError;

  TfrMemoStrings* GetMemo() const { return Memo(); }
  void SetMemo(TfrMemoStrings* AValue) { Memo()->Assign(AValue); }

  void LoadFromXML(const TfrXMLKeys& AKeys) override;
  void SaveToXML(TfrXMLKeys& AKeys) const override;
  void LoadFromStream(TStream* AStream) override;
  void SaveToStream(TStream* AStream) const override;
  // The copy on a page being prepared; EfrError naming the view when it
  // cannot be drawn.
  bool Prepare() override;
  void DrawOn(TfrCanvas& ACanvas) override;
};

AnsiString BarcodeTypeName(TBarcodeType AValue);
bool BarcodeTypeFromName(const AnsiString& AName, TBarcodeType& AValue);
