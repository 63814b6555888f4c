// The 1-D symbols of the report's barcode view, made by libzint (opened at
// the first symbol) and handed over as rows of bars.
//
// Fixed choices, the same for every symbol:
// - Code 128 A and C and the EAN-128 kinds let the encoder choose the code
//   sets it needs; Code 128 B keeps to set B.  The EAN-128 kinds are GS1-128:
//   the text holds the application identifiers in brackets ("[01]...") or,
//   when it starts with "(", in parentheses ("(01)...(10)...").
// - Code 39 carries 0-9, A-Z, space and - . $ / + %: any other character
//   (a small letter too) is an error, not turned into another.  Code 128
//   carries the characters of ISO 8859-1 (the UTF-8 text goes as those
//   bytes): any other is an error, never its bytes read as Latin-1.
// - What the encoder warns breaks the symbology's rules (a GS1 check digit
//   that is not the data's) is an error, as a wrong EAN check digit is.
// - Code 93 is always the full-ASCII form, so Code 93 and Code 93 Extended
//   are one symbol.
// - The check digit that a symbology leaves optional (Code 39, Code 39
//   Extended, the 2 of 5 codes, MSI) is added when the caller asks for it;
//   the others carry theirs always.
// - EAN-8 takes 7 digits (or 8 with the check digit), EAN-13 12 (or 13),
//   UPC-A 11 (or 12), UPC-E 6 or 7 digits (number system 0 for E0, 1 for
//   E1; 8 with the check digit), the supplements 2 or 5 digits, Postnet 5,
//   9 or 11 digits.  A text with its check digit is drawn as that symbol
//   when the digit is right and refused when it is wrong; EAN and UPC
//   texts hold digits only.
// - A quiet zone of 10 modules belongs to every symbol on the left and the
//   right; it is white.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kinds, in the order of the report view's barcode types.
enum TBarcode1dKind : std::int32_t {
  b1kCode25Interleaved,
  b1kCode25Industrial,
  b1kCode25Matrix,
  b1kCode39,
  b1kCode39Extended,
  b1kCode128A,
  b1kCode128B,
  b1kCode128C,
  b1kCode93,
  b1kCode93Extended,
  b1kMSI,
  b1kPostNet,
  b1kCodabar,
  b1kEAN8,
  b1kEAN13,
  b1kUPCA,
  b1kUPCE0,
  b1kUPCE1,
  b1kUPCSupp2,
  b1kUPCSupp5,
  b1kEAN128A,
  b1kEAN128B,
  b1kEAN128C,
};
inline constexpr std::int32_t Barcode1dKindCount = 23;
inline constexpr std::int32_t Barcode1dQuietZone = 10;

struct TBarcode1dSymbol {
  // Modules across and rows of bars (Postnet: 2, the tall part above the
  // short one); 0 after an error.
  std::int32_t Width = 0;
  std::int32_t Rows = 0;
  // Width x Rows modules, row by row from the top, 1 for a bar.
  std::vector<std::uint8_t> Modules;
  // The human-readable text (UTF-8), check digits included.
  std::string Text;
  // The encoder's words on why the symbol could not be made; empty when made.
  std::string Error;

  bool Ok() const { return Error.empty(); }
  bool Bar(std::int32_t AX, std::int32_t ARow) const {
    return Modules[static_cast<std::size_t>(ARow) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(AX)] != 0;
  }
};

// Encodes AText as a symbol of AKind: its bytes, except for Code 128,
// which takes the UTF-8 text as ISO 8859-1 characters.
TBarcode1dSymbol EncodeBarcode1d(TBarcode1dKind AKind, std::string_view AText, bool ACheckSum);
