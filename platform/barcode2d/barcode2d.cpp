#include "platform/barcode2d/barcode2d.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/barcode2d/zintlib.h"

namespace {

struct TZintSymbolDeleter {
  void operator()(zint_symbol* ASymbol) const { ZBarcode_Delete(ASymbol); }
};

// The symbology and options of a kind.
bool SetUpZint(zint_symbol& ASymbol, TBarcode2dKind AKind) {
  ASymbol.input_mode = DATA_MODE;
  switch (AKind) {
    case b2kQR:
      ASymbol.symbology = BARCODE_QRCODE;
      ASymbol.option_1 = 2;  // level M
      return true;
    case b2kMicroQR:
      ASymbol.symbology = BARCODE_MICROQR;
      ASymbol.option_1 = 1;  // level L
      return true;
    case b2kAztec:
      ASymbol.symbology = BARCODE_AZTEC;
      return true;
    case b2kAztecRune:
      ASymbol.symbology = BARCODE_AZRUNE;
      return true;
    case b2kDataMatrix:
      ASymbol.symbology = BARCODE_DATAMATRIX;
      ASymbol.option_3 = DM_SQUARE;
      return true;
  }
  return false;
}

TBarcode2dSymbol Failed(TBarcode2dKind AKind, TBarcode2dError AError, std::string AText) {
  TBarcode2dSymbol result;
  result.Kind = AKind;
  result.QuietZone = Barcode2dQuietZone(AKind);
  result.Error = AError;
  result.ErrorText = std::move(AText);
  return result;
}

TBarcode2dSymbol Encode(TBarcode2dKind AKind, std::string_view AData) {
  std::unique_ptr<zint_symbol, TZintSymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) return Failed(AKind, b2eFailed, "out of memory");
  if (!SetUpZint(*symbol, AKind)) return Failed(AKind, b2eInvalidData, "unknown kind of symbol");
  if (AData.size() > static_cast<std::size_t>(INT_MAX)) return Failed(AKind, b2eTooLong, "data too long");
  const int code = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(AData.data()),
                                   static_cast<int>(AData.size()));
  if (code >= ZINT_ERROR) {
    const TBarcode2dError error = code == ZINT_ERROR_TOO_LONG       ? b2eTooLong
                                  : code == ZINT_ERROR_INVALID_DATA ? b2eInvalidData
                                                                    : b2eFailed;
    return Failed(AKind, error, symbol->errtxt);
  }
  TBarcode2dSymbol result;
  result.Kind = AKind;
  result.QuietZone = Barcode2dQuietZone(AKind);
  result.Width = symbol->width;
  result.Height = symbol->rows;
  result.Modules.resize(static_cast<std::size_t>(result.Width) * static_cast<std::size_t>(result.Height));
  // A row's modules are bits from the lowest of its first byte on.
  for (int y = 0; y < result.Height; ++y)
    for (int x = 0; x < result.Width; ++x)
      result.Modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(result.Width) + x] =
          (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1;
  return result;
}

}  // namespace

std::int32_t Barcode2dQuietZone(TBarcode2dKind AKind) {
  switch (AKind) {
    case b2kQR: return 4;
    case b2kMicroQR: return 2;
    case b2kDataMatrix: return 1;
    case b2kAztec:
    case b2kAztecRune: return 0;
  }
  return 0;
}

TBarcode2dSymbol EncodeBarcode2d(TBarcode2dKind AKind, std::string_view AText) {
  if (AKind == b2kAztecRune || AKind < b2kQR || AKind > b2kDataMatrix)
    return Failed(AKind, b2eInvalidData, "unknown kind of symbol for a text");
  if (AText.empty()) return Failed(AKind, b2eEmpty, "no data");
  return Encode(AKind, AText);
}

TBarcode2dSymbol EncodeAztecRune(std::int32_t AValue) {
  if (AValue < 0 || AValue > Barcode2dMaxRuneValue)
    return Failed(b2kAztecRune, b2eInvalidData, "an Aztec Rune carries a value from 0 to 255");
  return Encode(b2kAztecRune, std::to_string(AValue));
}

TBarcode2dPlacement PlaceBarcode2d(const TBarcode2dSymbol& ASymbol, std::int32_t ALeft, std::int32_t ATop,
                                   std::int32_t AWidth, std::int32_t AHeight) {
  TBarcode2dPlacement placement;
  if (!ASymbol.Ok() || ASymbol.Width <= 0 || ASymbol.Height <= 0 || AWidth <= 0 || AHeight <= 0) return placement;
  // A rectangle reaching past the coordinates there are draws nothing: every
  // edge painted must be a coordinate.
  if (std::int64_t{ALeft} + AWidth > INT32_MAX || std::int64_t{ATop} + AHeight > INT32_MAX) return placement;
  const std::int64_t across = std::int64_t{ASymbol.Width} + 2 * std::int64_t{ASymbol.QuietZone};
  const std::int64_t down = std::int64_t{ASymbol.Height} + 2 * std::int64_t{ASymbol.QuietZone};
  const std::int64_t size = std::min(AWidth / across, AHeight / down);
  if (size <= 0) return placement;
  placement.ModuleSize = static_cast<std::int32_t>(size);
  placement.Left = static_cast<std::int32_t>(ALeft + size * ASymbol.QuietZone);
  placement.Top = static_cast<std::int32_t>(ATop + size * ASymbol.QuietZone);
  return placement;
}

void PaintBarcode2d(const TBarcode2dSymbol& ASymbol, const TBarcode2dPlacement& APlacement,
                    const std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>& AFillDark) {
  if (!ASymbol.Ok() || APlacement.ModuleSize <= 0) return;
  const std::int32_t s = APlacement.ModuleSize;
  for (std::int32_t y = 0; y < ASymbol.Height; ++y) {
    std::int32_t x = 0;
    while (x < ASymbol.Width) {
      if (!ASymbol.Dark(x, y)) {
        ++x;
        continue;
      }
      const std::int32_t start = x;
      while (x < ASymbol.Width && ASymbol.Dark(x, y)) ++x;
      AFillDark(APlacement.Left + start * s, APlacement.Top + y * s, APlacement.Left + x * s,
                APlacement.Top + (y + 1) * s);
    }
  }
}
