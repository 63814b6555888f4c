// The 2-D symbols of the reports' second barcode object: QR, Micro QR,
// Aztec, Aztec Rune and Data Matrix, made by libzint (opened at the first
// symbol) and handed over as a module bitmap, with the rule that places a
// symbol in a rectangle and the painting of its dark modules.
//
// Use: EncodeBarcode2d(kind, text) (or EncodeAztecRune(value)); when Error
// is b2eNone, PlaceBarcode2d(symbol, rectangle) gives the module size and
// the corner, PaintBarcode2d fills the dark modules through the caller's
// rectangle filler.
//
// Fixed choices, the same for every symbol:
// - The text's bytes are encoded as they are (UTF-8 as the report gives it,
//   or any other bytes), in the symbology's byte mode where it needs one,
//   without an ECI header; the symbol holds exactly those bytes.
// - QR uses error-correction level M, Micro QR level L (M1 has only error
//   detection), Aztec its 23% plus three codewords, Data Matrix ECC 200 in
//   square sizes only; each takes the smallest size the data fit.
// - Aztec Rune carries a value from 0 to 255 (the runes there are).
// - The quiet zone, white space the symbol needs on every side, is 4
//   modules for QR, 2 for Micro QR, 1 for Data Matrix and none for Aztec
//   and Aztec Rune.  It is kept inside the rectangle and left unpainted.
// - A symbol is drawn with square modules of a whole number of pixels, the
//   largest for which the symbol with its quiet zone fits the rectangle,
//   from the rectangle's top-left corner; what is left at the right and the
//   bottom stays as it was.  A rectangle too small for one pixel a module
//   draws nothing, nor does one reaching past the largest coordinate, nor
//   a symbol that could not be made.
//
// Thread-safe: every call works on a symbol of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The kinds, in the order of the report object's symbol types.
enum TBarcode2dKind : std::int32_t { b2kQR, b2kMicroQR, b2kAztec, b2kAztecRune, b2kDataMatrix };

// Why a symbol could not be made.
enum TBarcode2dError : std::int32_t {
  b2eNone,         // made
  b2eEmpty,        // no data: an empty text
  b2eTooLong,      // more data than the largest symbol of the kind holds
  b2eInvalidData,  // data the kind cannot carry (a rune out of 0..255, a bad kind)
  b2eFailed,       // the encoder failed otherwise
};

inline constexpr std::int32_t Barcode2dMaxRuneValue = 255;

struct TBarcode2dSymbol {
  TBarcode2dKind Kind = b2kQR;
  // The symbol's size in modules, without the quiet zone; 0 after an error.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Modules of white the symbol needs on every side.
  std::int32_t QuietZone = 0;
  // Width x Height modules, row by row from the top, 1 for a dark module.
  std::vector<std::uint8_t> Modules;
  TBarcode2dError Error = b2eNone;
  // The encoder's own words on the error, empty when made.
  std::string ErrorText;

  bool Ok() const { return Error == b2eNone; }
  bool Dark(std::int32_t AX, std::int32_t AY) const {
    return Modules[static_cast<std::size_t>(AY) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(AX)] != 0;
  }
};

// The quiet zone of a kind in modules (0 for a bad kind).
std::int32_t Barcode2dQuietZone(TBarcode2dKind AKind);

// Encodes the bytes of AText as a symbol of AKind (not Aztec Rune, whose
// text is a number: EncodeAztecRune).  Fails with b2eEmpty for an empty
// text, b2eTooLong past the kind's capacity.
TBarcode2dSymbol EncodeBarcode2d(TBarcode2dKind AKind, std::string_view AText);

// The Aztec Rune of AValue, 0 to 255; b2eInvalidData otherwise.
TBarcode2dSymbol EncodeAztecRune(std::int32_t AValue);

// Where a symbol goes in a rectangle: its top-left dark-module corner (the
// quiet zone already stepped over) and the side of a module in pixels; a
// ModuleSize of 0 means nothing is drawn.
struct TBarcode2dPlacement {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t ModuleSize = 0;
};

TBarcode2dPlacement PlaceBarcode2d(const TBarcode2dSymbol& ASymbol, std::int32_t ALeft, std::int32_t ATop,
                                   std::int32_t AWidth, std::int32_t AHeight);

// Fills the dark modules, each run of dark modules in a row as one call of
// AFillDark(left, top, right, bottom) with the right and bottom edges
// excluded.  Draws nothing for a failed symbol or a placement of size 0.
void PaintBarcode2d(const TBarcode2dSymbol& ASymbol, const TBarcode2dPlacement& APlacement,
                    const std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>& AFillDark);
