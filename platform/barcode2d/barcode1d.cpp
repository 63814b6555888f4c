#include "platform/barcode2d/barcode1d.h"

#include <climits>
#include <cstring>
#include <memory>

#include "platform/barcode2d/zintlib.h"
#include "platform/rtl/unicode.h"

namespace {

struct TZint1dDeleter {
  void operator()(zint_symbol* ASymbol) const { ZBarcode_Delete(ASymbol); }
};

struct TKindSetUp {
  int Symbology;
  bool OptionalCheck;  // option_2 = 1 adds the check digit
};

TKindSetUp SetUpOf(TBarcode1dKind AKind) {
  switch (AKind) {
    case b1kCode25Interleaved: return {BARCODE_C25INTER, true};
    case b1kCode25Industrial: return {BARCODE_C25IND, true};
    case b1kCode25Matrix: return {BARCODE_C25STANDARD, true};
    case b1kCode39: return {BARCODE_CODE39, true};
    case b1kCode39Extended: return {BARCODE_EXCODE39, true};
    case b1kCode128A:
    case b1kCode128C: return {BARCODE_CODE128, false};
    case b1kCode128B: return {BARCODE_CODE128B, false};
    case b1kCode93:
    case b1kCode93Extended: return {BARCODE_CODE93, false};
    case b1kMSI: return {BARCODE_MSI_PLESSEY, true};
    case b1kPostNet: return {BARCODE_POSTNET, false};
    case b1kCodabar: return {BARCODE_CODABAR, false};
    case b1kEAN8:
    case b1kEAN13:
    case b1kUPCSupp2:
    case b1kUPCSupp5: return {BARCODE_EANX, false};
    case b1kUPCA: return {BARCODE_UPCA, false};
    case b1kUPCE0:
    case b1kUPCE1: return {BARCODE_UPCE, false};
    case b1kEAN128A:
    case b1kEAN128B:
    case b1kEAN128C: return {BARCODE_GS1_128, false};
  }
  return {0, false};
}

bool IsEanUpc(TBarcode1dKind AKind) {
  switch (AKind) {
    case b1kEAN8:
    case b1kEAN13:
    case b1kUPCA:
    case b1kUPCE0:
    case b1kUPCE1:
    case b1kUPCSupp2:
    case b1kUPCSupp5: return true;
    default: return false;
  }
}

// The digits each EAN/UPC kind accepts (with and without the check digit).
bool LengthFits(TBarcode1dKind AKind, std::size_t ALength) {
  switch (AKind) {
    case b1kEAN8: return ALength == 7 || ALength == 8;
    case b1kEAN13: return ALength == 12 || ALength == 13;
    case b1kUPCA: return ALength == 11 || ALength == 12;
    case b1kUPCSupp2: return ALength == 2;
    case b1kUPCSupp5: return ALength == 5;
    case b1kUPCE0:
    case b1kUPCE1: return ALength >= 6 && ALength <= 8;
    default: return true;
  }
}

// A full EAN/UPC text, its check digit included, goes to the encoder's form
// that verifies the digit (the plain EAN form would take 8 digits for a
// UPC-A of leading zeros).
int FullTextSymbology(TBarcode1dKind AKind, std::size_t ALength, int ASymbology) {
  switch (AKind) {
    case b1kEAN8: return ALength == 8 ? BARCODE_EANX_CHK : ASymbology;
    case b1kEAN13: return ALength == 13 ? BARCODE_EANX_CHK : ASymbology;
    case b1kUPCA: return ALength == 12 ? BARCODE_UPCA_CHK : ASymbology;
    case b1kUPCE0:
    case b1kUPCE1: return ALength == 8 ? BARCODE_UPCE_CHK : ASymbology;
    default: return ASymbology;
  }
}

// Code 128 carries the characters of ISO 8859-1: the text (UTF-8) as
// those bytes; false, with AError saying why, for a character outside.
bool Latin1Of(std::string_view AText, std::string& AOut, std::string& AError) {
  if (!IsValidUtf8(AText)) {
    AError = "the text is not UTF-8";
    return false;
  }
  AOut.clear();
  const char* p = AText.data();
  const char* const end = p + AText.size();
  while (p < end) {
    const char* at = p;
    const char32_t c = Utf8Decode(p, end);
    if (c > 0xFF) {
      AError = "invalid character in data (Code 128 carries ISO 8859-1 only): \"";
      AError.append(at, p);
      AError += '"';
      return false;
    }
    AOut += static_cast<char>(c);
  }
  return true;
}

}  // namespace

TBarcode1dSymbol EncodeBarcode1d(TBarcode1dKind AKind, std::string_view AText, bool ACheckSum) {
  TBarcode1dSymbol result;
  const TKindSetUp setUp = SetUpOf(AKind);
  if (setUp.Symbology == 0) {
    result.Error = "unknown kind of barcode";
    return result;
  }
  if (AText.empty()) {
    result.Error = "no data";
    return result;
  }
  if (AText.size() > 1000) {
    result.Error = "data too long";
    return result;
  }
  // EAN and UPC texts are digits: the encoder would read "+" as the start
  // of a supplement and draw another symbol.
  if (IsEanUpc(AKind) && AText.find_first_not_of("0123456789") != std::string_view::npos) {
    result.Error = "invalid character in data (EAN and UPC carry digits only)";
    return result;
  }
  if (!LengthFits(AKind, AText.size())) {
    result.Error = "wrong number of digits";
    return result;
  }
  // Code 39 has upper-case letters only; the encoder would turn the others
  // into them, and the symbol would read as another text.
  if (AKind == b1kCode39 &&
      AText.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%") != std::string_view::npos) {
    result.Error = "invalid character in data (Code 39 carries 0-9, A-Z, space and - . $ / + %)";
    return result;
  }
  std::string data(AText);
  if ((AKind == b1kCode128A || AKind == b1kCode128B || AKind == b1kCode128C) &&
      !Latin1Of(AText, data, result.Error))
    return result;
  // UPC-E1 is UPC-E of number system 1: seven digits starting with 1.
  if (AKind == b1kUPCE1 && data.size() == 6) data = "1" + data;
  if (AKind == b1kUPCE0 && data.size() >= 7 && data[0] != '0') {
    result.Error = "UPC-E0 is number system 0";
    return result;
  }
  if (AKind == b1kUPCE1 && data[0] != '1') {
    result.Error = "UPC-E1 is number system 1";
    return result;
  }
  std::unique_ptr<zint_symbol, TZint1dDeleter> symbol(ZBarcode_Create());
  if (!symbol) {
    result.Error = "out of memory";
    return result;
  }
  symbol->symbology = FullTextSymbology(AKind, data.size(), setUp.Symbology);
  // GS1 data name their application identifiers in brackets ("[01]...", as
  // a field brings them) or, as typed under the bars and in a report's text,
  // in parentheses ("(01)...").
  symbol->input_mode = setUp.Symbology != BARCODE_GS1_128 ? DATA_MODE
                       : data[0] == '('                   ? GS1_MODE | GS1PARENS_MODE
                                                          : GS1_MODE;
  if (setUp.OptionalCheck && ACheckSum) symbol->option_2 = 1;
  const int code =
      ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  // A symbol that breaks the symbology's rules (a GS1 check digit that is
  // not the data's) would read as other data: refused like an error.
  if (code >= ZINT_ERROR || code == ZINT_WARN_NONCOMPLIANT) {
    result.Error = symbol->errtxt;
    if (code < ZINT_ERROR && result.Error.compare(0, 7, "Warning") == 0) result.Error.replace(0, 7, "Error");
    return result;
  }
  result.Width = symbol->width;
  result.Rows = symbol->rows;
  result.Modules.resize(static_cast<std::size_t>(result.Width) * static_cast<std::size_t>(result.Rows));
  for (int y = 0; y < result.Rows; ++y)
    for (int x = 0; x < result.Width; ++x)
      result.Modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(result.Width) + x] =
          (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1;
  result.Text = reinterpret_cast<const char*>(symbol->text);
  return result;
}
