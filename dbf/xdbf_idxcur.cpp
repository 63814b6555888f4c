#include "dbf/xdbf_idxcur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dbf/xdbf_common.h"
#include "platform/dbexpr/exprparser.h"

VP_IMPLEMENT_CLASS(TIndexCursor)

void TIndexCursor::NumberToKey(double AValue, Byte* AKey) const {
  FIndexFile->EncodeNumericKey(&AValue, xtFloat, AKey);
}

Integer TIndexCursor::TextToKey(std::string_view AText, Byte* AKey) const {
  const auto keyLength = static_cast<std::size_t>(FIndexFile->KeyLen());
  // A tag that folds its keys is searched with keys folded alike.
  const Integer fold = FIndexFile->KeyFold();
  std::string source = fold != 0 ? FoldExprText(AText, fold > 0) : std::string(AText);
  std::vector<char> converted(source.size() + 1);
  const auto length = static_cast<std::size_t>(RecodeTableText(
      FIndexFile->CodePage, source.c_str(), converted.data(), static_cast<Integer>(converted.size()), true));
  const std::size_t used = std::min(length, keyLength);
  std::memcpy(AKey, converted.data(), used);
  std::memset(AKey + used, ' ', keyLength - used);
  return static_cast<Integer>(used);
}

Integer TIndexCursor::VariantToKey(const Variant& AValue, Byte* AKey, Integer* ATextLength) const {
  if (FIndexFile->KeyType() == 'N') {
    NumberToKey(AValue.AsDouble(), AKey);
    if (ATextLength) *ATextLength = 0;
    return 0;
  }
  const Integer length = TextToKey(VarToStr(AValue), AKey);
  if (ATextLength) *ATextLength = length;
  return 1;
}
