// TIndexFile, keys and search: key expressions and the keys they build
// (character, ".mdx" decimal, single-key double), the keys of every tag kept
// in step with the records, search, ranges and movement on the selected tag.
#include "dbf/xdbf_idxfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_messages.h"
#include "platform/dbexpr/exprparser.h"
#include "platform/dbexpr/exprlists.h"
#include "platform/rtl/invariant.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TDbfIndexParser)

using vp_detail::IsDoubleKey;
using vp_detail::IsTextKey;
using vp_detail::RaiseInvalidIndex;

namespace {

Integer Sign(double A, double B) { return A > B ? 1 : A < B ? -1 : 0; }

// --- MDX decimal keys ----------------------------------------------------------

namespace DK = MdxDecimalKey;

bool DecimalIsNegative(const Byte* K) { return (K[DK::Shape] & DK::SignBit) != 0; }
// Zero carries no digit bytes.
bool DecimalIsZero(const Byte* K) { return (K[DK::Shape] & ~DK::SignBit) < 8; }
// The digit bytes a key holds.
Integer DecimalDigitBytes(const Byte* K) { return std::min((K[DK::Shape] & ~DK::SignBit) / 8, DK::MaxDigits / 2); }

Integer CompareDecimal(const Byte* A, const Byte* B) {
  const bool za = DecimalIsZero(A), zb = DecimalIsZero(B);
  if (za || zb) {
    if (za && zb) return 0;
    if (za) return DecimalIsNegative(B) ? 1 : -1;
    return DecimalIsNegative(A) ? -1 : 1;
  }
  const bool na = DecimalIsNegative(A), nb = DecimalIsNegative(B);
  if (na != nb) return na ? -1 : 1;
  Integer r = 0;
  if (A[DK::Exponent] != B[DK::Exponent]) {
    r = static_cast<Integer>(A[DK::Exponent]) - B[DK::Exponent];
  } else {
    for (Integer i = DK::Digits; i < DK::Digits + DK::MaxDigits / 2 && r == 0; ++i)
      r = static_cast<Integer>(A[i]) - B[i];
  }
  return na ? -r : r;
}

// Digits d1 d2 ... (text) with the value 0.d1d2... x 10^AExponent into the key.
void PutDecimal(Byte* AKey, const char* ADigits, Integer ACount, Integer AExponent, bool ANegative) {
  std::memset(AKey, 0, DK::Size);
  while (ACount > 0 && ADigits[ACount - 1] == '0') --ACount;
  if (ACount == 0 || AExponent < -DK::ExponentBias) {
    AKey[DK::Exponent] = DK::ExponentBias;
    AKey[DK::Shape] = 1;
    return;
  }
  if (AExponent > 255 - DK::ExponentBias) {  // beyond the form: the largest value
    static const char nines[] = "9999999999999999";
    static_assert(sizeof nines - 1 == DK::MaxDigits);
    ADigits = nines;
    ACount = DK::MaxDigits;
    AExponent = 255 - DK::ExponentBias;
  }
  ACount = std::min(ACount, DK::MaxDigits);
  AKey[DK::Exponent] = static_cast<Byte>(DK::ExponentBias + AExponent);
  AKey[DK::Shape] = static_cast<Byte>(((ACount + 1) / 2) * 8 + 1 + (ANegative ? DK::SignBit : 0));
  for (Integer i = 0; i < ACount; ++i) {
    const Byte digit = static_cast<Byte>(ADigits[i] - '0');
    AKey[DK::Digits + i / 2] |= static_cast<Byte>(i % 2 == 0 ? digit << 4 : digit);
  }
}

double DecodeDecimal(const Byte* AKey) {
  if (DecimalIsZero(AKey)) return 0;
  const Integer bytes = DecimalDigitBytes(AKey);
  double value = 0, scale = 0.1;
  for (Integer i = 0; i < bytes * 2; ++i) {
    const Byte b = AKey[DK::Digits + i / 2];
    value += (i % 2 == 0 ? b >> 4 : b & 0x0F) * scale;
    scale /= 10;
  }
  value *= std::pow(10.0, static_cast<double>(AKey[DK::Exponent]) - DK::ExponentBias);
  return DecimalIsNegative(AKey) ? -value : value;
}

// Words whose string arguments must be UTF-8 text: UPPER, LOWER and the
// comparisons of two strings that ignore case, match partially or order.
bool IsConvertingWord(TExprWord* AWord) {
  if (!AWord || !AWord->IsRoutine()) return false;
  if (CompareWordNames(AWord->Name(), "UPPERCASE") == 0 || CompareWordNames(AWord->Name(), "LOWERCASE") == 0)
    return true;
  auto in = [AWord](TExpressList* AList) { return AList->IndexOfItem(AWord) >= 0; };
  if (in(IgnoreCaseWords()) || in(IgnoreCaseExactWords()) || in(IgnoreCaseWildcardWords()) ||
      in(CaseWildcardWords()))
    return true;
  return in(CaseWords()) && AWord->Name() != "<>";
}

}  // namespace

// --- TDbfIndexParser -------------------------------------------------------------

void TDbfIndexParser::AfterParse(const AnsiString& AText) {
  bool converting = false;
  for (TExprNode* node = FirstNode(); node && !converting; node = node->Next)
    converting = IsConvertingWord(node->Word);
  SetTextMode(converting ? txConverted : txRaw);
  FKeyLength = ResultLength();
  if (FKeyLength < 0 && TableFile()) {
    // A variable length: the length of the key of a blank record.
    std::vector<Byte> blank(static_cast<std::size_t>(std::max(TableFile()->RecordSize(), 1)));
    TableFile()->InitRecord(blank.data());
    const char* text = reinterpret_cast<const char*>(EvaluateRecord(blank.data()));
    if (ResultType() == xtString) {
      std::vector<char> converted(std::strlen(text) + 1);
      FKeyLength = converting ? RecodeTableText(TableFile()->UseCodePage, text, converted.data(),
                                                static_cast<Integer>(converted.size()), true)
                              : static_cast<Integer>(std::strlen(text));
    } else {
      FKeyLength = 0;
    }
  }
  if (FKeyLength > MaxIndexKeyLength)
    RaiseNew<EDbfError>(Format(DbfMsg::SIndexResultTooLong, {AText, FKeyLength}));
}

// --- TRecordNumberSet -------------------------------------------------------------------

bool TRecordNumberSet::Insert(Integer ARecNo) {
  if (ARecNo < 0 || ARecNo > BitReach) return FFar.insert(ARecNo).second;
  const auto word = static_cast<std::size_t>(ARecNo) / 64;
  const std::uint64_t bit = std::uint64_t{1} << (ARecNo % 64);
  if (word >= FBits.size()) FBits.resize(std::max(word + 1, FBits.size() * 2), 0);
  if ((FBits[word] & bit) != 0) return false;
  FBits[word] |= bit;
  FInBits.push_back(ARecNo);
  return true;
}

bool TRecordNumberSet::Contains(Integer ARecNo) const {
  if (ARecNo < 0 || ARecNo > BitReach) return FFar.count(ARecNo) != 0;
  const auto word = static_cast<std::size_t>(ARecNo) / 64;
  return word < FBits.size() && (FBits[word] & (std::uint64_t{1} << (ARecNo % 64))) != 0;
}

void TRecordNumberSet::Clear() {
  for (Integer recNo : FInBits) FBits[static_cast<std::size_t>(recNo) / 64] = 0;
  FInBits.clear();
  if (!FFar.empty()) FFar.clear();
}

// --- Keys ---------------------------------------------------------------------------------

void TIndexFile::BuildKey(const Byte* ARecord, Byte* AKey) {
  TDbfIndexParser* parser = FTag->Parser;
  const auto keyLength = static_cast<std::size_t>(FTag->KeyLength);
  const Byte* value = parser->EvaluateRecord(ARecord);
  const TExprValueType type = parser->ResultType();
  if (!IsTextKey(FTag->KeyType) && !IsDoubleKey(IsMdx(), FTag->KeyType)) {
    EncodeNumericKey(value, type, AKey);
    return;
  }
  if (type != xtString) {
    // A double key, or a foreign tag whose key is the result's own bytes.
    if (IsDoubleKey(IsMdx(), FTag->KeyType)) {
      EncodeNumericKey(value, type, AKey);
      return;
    }
    std::memset(AKey, 0, keyLength);
    std::memcpy(AKey, value, std::min<std::size_t>(keyLength, parser->ResultLength() > 0 ? parser->ResultLength() : 0));
    return;
  }
  const char* text = reinterpret_cast<const char*>(value);
  std::size_t length;
  if (parser->TextMode() != txRaw) {
    // UTF-8 text goes back to the table's code page before it is cut or padded.
    const std::size_t utf8 = std::strlen(text);
    FTextBuf.resize(utf8 + 1);
    length = static_cast<std::size_t>(
        RecodeTableText(CodePage, text, FTextBuf.data(), static_cast<Integer>(FTextBuf.size()), true));
    text = FTextBuf.data();
  } else if (!parser->IsComplex()) {
    length = static_cast<std::size_t>(std::max(parser->ResultLength(), 0));
  } else {
    length = strnlen(text, keyLength);
  }
  length = std::min(length, keyLength);
  std::memcpy(AKey, text, length);
  std::memset(AKey + length, ' ', keyLength - length);
}

void TIndexFile::EncodeNumericKey(const void* AValue, TExprValueType AType, Byte* AKey) const {
  double number = 0;
  switch (AType) {
    case xtInteger: number = GetRaw<Integer>(AValue); break;
    case xtLargeInt: number = static_cast<double>(GetRaw<Int64>(AValue)); break;
    case xtFloat:
    case xtDateTime: number = GetRaw<double>(AValue); break;
    default: break;
  }
  if (!IsMdx() || (FTag && IsDoubleKey(true, FTag->KeyType))) {
    PutRaw(AKey, number);
    return;
  }
  char digits[32];
  Integer count = 0, exponent = 0;
  bool negative = false;
  if (AType == xtInteger || AType == xtLargeInt) {
    const Int64 v = AType == xtInteger ? GetRaw<Integer>(AValue) : GetRaw<Int64>(AValue);
    negative = v < 0;
    count = WriteDigits64(v, digits);
    exponent = count;
  } else if (std::isfinite(number) && number != 0) {
    negative = number < 0;
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(number));
    // d.dddddddddddddde+xx: the value is 0.dddd... x 10^(xx + 1).
    digits[count++] = text[0];
    for (const char* p = text + 2; *p >= '0' && *p <= '9'; ++p) digits[count++] = *p;
    exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  } else if (std::isinf(number)) {
    negative = number < 0;
    digits[count++] = '9';
    exponent = 1000;
  }
  PutDecimal(AKey, digits, count, exponent, negative);
}

Integer TIndexFile::CompareKeys(const Byte* A, const Byte* B) const {
  Integer result;
  if (IsTextKey(FTag->KeyType)) {
    result = CollateCompare(IsMdx() ? FCollation : BinaryCollation(), A, FTag->KeyLength, B, FTag->KeyLength) - 2;
  } else if (IsDoubleKey(IsMdx(), FTag->KeyType)) {
    result = Sign(GetRaw<double>(A), GetRaw<double>(B));
  } else {
    result = CompareDecimal(A, B);
  }
  return FTag->Descending ? -result : result;
}

// --- Key maintenance --------------------------------------------------------------------

// Whether the record belongs in the selected tag: primary tags leave deleted
// records out; primary-only maintenance touches primary tags alone.
bool TIndexFile::TagMaintained() const {
  return FUpdateMode && FTag && FTag->Valid && FTag->KeyLength > 0 && FTag->Parser &&
         (!FPrimaryOnly || FTag->UniqueMode == 2);
}

bool TIndexFile::RecordInTag(const Byte* ARecord) const {
  return !(FTag->UniqueMode == 2 && ARecord[0] == '*');
}

Integer TIndexFile::FindKey(bool AInsert) {
  if (IsShared()) ReloadTag();
  const Integer mode = FSearchRecNo;
  const Integer result = Descend(mode, AInsert);
  if (result == 0 || mode <= 0 || AInsert) return result;
  // Equal keys out of the order of their records (files of other programs
  // and of earlier versions, which kept equal keys in the order they came):
  // the record's entry is looked for among all entries of its key.
  Descend(-2, false);
  SkipPageEnd();
  while (OnEntry() && CompareKeys(Leaf()->EntryKey(), FSearchKey.data()) == 0) {
    if (Leaf()->EntryRecNo() == mode) return 0;
    if (!Leaf()->Next()) break;
  }
  return 1;
}

Integer TIndexFile::Descend(Integer AMode, bool AInsert) {
  TIndexPage* page = FTag->Root;
  Integer result = 1;
  for (;;) {
    result = page->FindNearest(AMode);
    const bool inner = page->IsInner();
    if (AInsert && page->EntryCount() >= page->MaxEntries() - (inner ? 1 : 0)) {
      page->Split();
      page->UpperPage()->FindNearest(AMode);  // shows the half where the key belongs
      result = page->FindNearest(AMode);
    }
    if (!page->IsInner()) break;
    if (page->AfterLast() || !page->LowerPage()) return 1;
    page = page->LowerPage();
  }
  return result;
}

Integer TIndexFile::ChildHolding(TIndexPage* APage, Integer AFrom, Integer ATo, Integer ARecNo) {
  Integer lo = AFrom, hi = ATo;
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (LastRecNoUnder(APage->LowerPageAt(mid)) < ARecNo)
      lo = mid + 1;
    else
      hi = mid;
  }
  return hi;
}

Integer TIndexFile::LastRecNoUnder(Integer APageNo) {
  if (!FProbe) FProbe = NewPage(FTag);
  FProbe->FTag = FTag;
  Integer page = APageNo;
  for (Integer depth = 0; depth < MaxIndexDepth; ++depth) {
    ReadTreePage(page, FProbe);
    const Integer count = FProbe->EntryCount();
    if (!FProbe->IsInner()) return count > 0 ? FProbe->RecNoAt(count - 1) : 0;
    page = FProbe->LowerPageAt(count);
  }
  RaiseInvalidIndex(FileName());
}

void TIndexFile::ReadTreePage(Integer APageNo, TIndexPage* AInto) {
  // An exclusive file's page objects keep their changes until they show
  // another page.
  for (TIndexPage* held = FTag->Root; held; held = held->LowerPage()) {
    if (held->Modified() && held->PageNo() == APageNo) {
      std::memcpy(AInto->Buffer(), held->Buffer(), static_cast<std::size_t>(PageBytes()));
      return;
    }
  }
  if (!IsTreePage(APageNo) || ReadRecord(APageNo, AInto->Buffer()) < PageBytes() || !AInto->CountFits())
    RaiseInvalidIndex(FileName());
}

bool TIndexFile::NextLeaf() {
  TIndexPage* leaf = Leaf();
  TIndexPage* up = leaf ? leaf->UpperPage() : nullptr;
  while (up && up->EntryNo() >= up->HighIndex()) up = up->UpperPage();
  if (!up) return false;
  up->SetEntryNo(up->EntryNo() + 1);
  if (up->LowerPage()) up->LowerPage()->GoFirst();
  return true;
}

bool TIndexFile::NamesRecord(Integer ARecNo) {
  if (ARecNo < 1) return false;
  if (!FDbfFile || !CheckRecordNumbers) return true;
  // A shared table may have grown since its size was last seen.
  return ARecNo <= FDbfFile->PageCountSeen() || ARecNo <= FDbfFile->PageCountNow();
}

void TIndexFile::CheckEntryKey() {
  // Under this open's own change the trees are ahead of the records.
  if (!CheckRecordNumbers || !FDbfFile || FHeaderLocks > 0 || !OnEntry()) return;
  const Integer recNo = Leaf()->EntryRecNo();
  FRecordBuf.resize(static_cast<std::size_t>(std::max(FDbfFile->RecordSize(), 1)));
  if (FDbfFile->ReadRecord(recNo, FRecordBuf.data()) < FDbfFile->RecordSize()) RaiseInvalidIndex(FileName());
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  std::array<Byte, MaxIndexKeyLength> key{};
  BuildKey(FRecordBuf.data(), key.data());
  if (CompareKeys(key.data(), Leaf()->EntryKey()) == 0) return;
  // Keys earlier versions built (text through UPPER/LOWER cut to the
  // field's size in UTF-8 bytes) still name their record.
  if (IsTextKey(FTag->KeyType) && FTag->Parser->TextMode() == txConverted) {
    FTag->Parser->SetCutConvertedText(true);
    try {
      BuildKey(FRecordBuf.data(), key.data());
    } catch (...) {
      FTag->Parser->SetCutConvertedText(false);
      throw;
    }
    FTag->Parser->SetCutConvertedText(false);
    if (std::memcmp(key.data(), Leaf()->EntryKey(), length) == 0) return;
  }
  RaiseInvalidIndex(FileName());
}

void TIndexFile::CheckListedOnce() {
  if (!CheckRecordNumbers || !OnEntry()) return;
  const TPosition at = NotePosition();
  // The entries of the key, the range's bounds lifted: the record's other
  // entry may lie on either side of this one.
  LiftRangeLimits();
  std::memcpy(FSearchKey.data(), at.Key.data(), static_cast<std::size_t>(FTag->KeyLength));
  FSearchRecNo = -2;
  FindKey(false);
  SkipPageEnd();
  Integer listed = 0;
  while (listed < 2 && OnEntry() && CompareKeys(Leaf()->EntryKey(), at.Key.data()) == 0) {
    listed += Leaf()->EntryRecNo() == at.RecNo;
    if (!Leaf()->Next()) break;
  }
  if (listed > 1) RaiseInvalidIndex(FileName());
  ApplyRange(false);
  GoTo(at);
}

bool TIndexFile::OnEntry() {
  TIndexPage* leaf = Leaf();
  return leaf && !leaf->BeforeFirst() && !leaf->AfterLast();
}

void TIndexFile::SkipPageEnd() {
  TIndexPage* leaf = Leaf();
  if (leaf && leaf->AfterLast()) NextLeaf();
}

void TIndexFile::PrepareKeyViolation(Integer AExistingRecNo) {
  if (!FKeyViolation.empty()) return;
  AnsiString keyText;
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  if (IsTextKey(FTag->KeyType)) {
    std::size_t n = length;
    while (n > 0 && FSearchKey[n - 1] < 33) --n;
    std::vector<char> utf8(n * 3 + 1);
    const Integer written = RecodeTableTextLen(CodePage, reinterpret_cast<const char*>(FSearchKey.data()),
                                               utf8.data(), static_cast<Integer>(utf8.size()), false,
                                               static_cast<Integer>(n));
    keyText.assign(utf8.data(), static_cast<std::size_t>(written));
  } else {
    const double value = IsDoubleKey(IsMdx(), FTag->KeyType) ? GetRaw<double>(FSearchKey.data())
                                                              : DecodeDecimal(FSearchKey.data());
    keyText = FloatToStr(value);
  }
  FKeyViolation = Format(DbfMsg::SKeyViolation, {FIndexName, AExistingRecNo, keyText});
}

void TIndexFile::RaiseKeyViolation() {
  AnsiString message = FKeyViolation;
  FKeyViolation.clear();
  RaiseNew<EDbfError>(message);
}

bool TIndexFile::InsertSearchedKey(Integer ARecNo) {
  const Byte unique = FTag->UniqueMode;
  // Equal keys go in the order of their records.
  FSearchRecNo = unique != 0 ? -2 : ARecNo;
  Integer result = FindKey(true);
  if (unique != 0 && result != 0 && Leaf()->AfterLast()) {
    // An equal key may open the next leaf: look there, then come back.
    if (NextLeaf() && CompareKeys(FSearchKey.data(), Leaf()->EntryKey()) == 0) {
      result = 0;
    } else {
      FindKey(true);
    }
  }
  if (result == 0 && unique != 0) {
    if (unique == 1) return true;
    PrepareKeyViolation(Leaf()->EntryRecNo());
    return false;
  }
  Leaf()->InsertEntry(ARecNo, FSearchKey.data(), 0);
  return true;
}

bool TIndexFile::DeleteSearchedEntry(Integer ARecNo) {
  // An exclusive file's path is the tree's: a leaf that stands on the
  // record's entry (the dataset's record under its own index) needs no
  // search.
  TIndexPage* leaf = Leaf();
  if (!IsShared() && OnEntry() && !leaf->IsInner() && leaf->EntryRecNo() == ARecNo &&
      CompareKeys(leaf->EntryKey(), FSearchKey.data()) == 0) {
    leaf->DeleteEntry();
    return true;
  }
  FSearchRecNo = ARecNo;
  // Only the entry that carries this record's number goes.
  if (FindKey(false) != 0 || Leaf()->EntryRecNo() != ARecNo) return false;
  Leaf()->DeleteEntry();
  VP_INVARIANT(Leaf()->EntryCount() > 0 || Leaf()->UnderEmptyChain(),
               "a delete leaves no empty page in a tree (but the root of an empty tag)");
  return true;
}

void TIndexFile::DeleteEntryOf(Integer ARecNo, const Byte* ARecord) {
  if (DeleteSearchedEntry(ARecNo) || !IsTextKey(FTag->KeyType) || FTag->Parser->TextMode() != txConverted) return;
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  std::array<Byte, MaxIndexKeyLength> key;
  std::memcpy(key.data(), FSearchKey.data(), length);
  FTag->Parser->SetCutConvertedText(true);
  try {
    BuildKey(ARecord, FSearchKey.data());
  } catch (...) {
    FTag->Parser->SetCutConvertedText(false);
    throw;
  }
  FTag->Parser->SetCutConvertedText(false);
  if (std::memcmp(key.data(), FSearchKey.data(), length) != 0) DeleteSearchedEntry(ARecNo);
  std::memcpy(FSearchKey.data(), key.data(), length);
}

bool TIndexFile::InsertCurrent(Integer ARecNo, const Byte* ARecord) {
  if (!TagMaintained() || !RecordInTag(ARecord)) return true;
  BuildKey(ARecord, FSearchKey.data());
  LiftRangeLimits();
  return InsertSearchedKey(ARecNo);
}

void TIndexFile::DeleteCurrent(Integer ARecNo, const Byte* ARecord) {
  if (!TagMaintained()) return;
  BuildKey(ARecord, FSearchKey.data());
  LiftRangeLimits();
  DeleteEntryOf(ARecNo, ARecord);
}

bool TIndexFile::UpdateCurrent(Integer ARecNo, const Byte* AOldRecord, const Byte* ANewRecord) {
  if (!TagMaintained()) return true;
  const bool oldIn = RecordInTag(AOldRecord), newIn = RecordInTag(ANewRecord);
  BuildKey(AOldRecord, FOldKey.data());
  BuildKey(ANewRecord, FSearchKey.data());
  if (oldIn == newIn && CompareKeys(FOldKey.data(), FSearchKey.data()) == 0) return true;
  LiftRangeLimits();
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  std::array<Byte, MaxIndexKeyLength> newKey;
  std::memcpy(newKey.data(), FSearchKey.data(), length);
  if (oldIn) {
    std::memcpy(FSearchKey.data(), FOldKey.data(), length);
    DeleteEntryOf(ARecNo, AOldRecord);
  }
  if (!newIn) return true;
  std::memcpy(FSearchKey.data(), newKey.data(), length);
  if (InsertSearchedKey(ARecNo)) return true;
  if (oldIn) {
    std::memcpy(FSearchKey.data(), FOldKey.data(), length);
    InsertSearchedKey(ARecNo);
  }
  return false;
}

void TIndexFile::RestoreSelection(Integer APrevious) {
  const Integer count = TagCount();
  for (Integer i = 0; i < count; ++i) {
    if (i == APrevious || !FTags[static_cast<std::size_t>(i)].RangeActive) continue;
    SelectTag(i);
    ApplyRange(false);
  }
  SelectTag(APrevious);
  ApplyRange(true);
}

bool TIndexFile::InsertKey(Integer ARecNo, const Byte* ARecord) {
  const Integer previous = FSelected;
  const Integer count = TagCount();
  bool ok = true;
  for (Integer i = 0; i < count && ok; ++i) {
    SelectTag(i);
    if (InsertCurrent(ARecNo, ARecord)) continue;
    ok = false;
    for (Integer j = i - 1; j >= 0; --j) {
      SelectTag(j);
      DeleteCurrent(ARecNo, ARecord);
    }
  }
  RestoreSelection(previous);
  return ok;
}

void TIndexFile::DeleteKey(Integer ARecNo, const Byte* ARecord) {
  const Integer previous = FSelected;
  const Integer count = TagCount();
  for (Integer i = 0; i < count; ++i) {
    SelectTag(i);
    DeleteCurrent(ARecNo, ARecord);
  }
  RestoreSelection(previous);
}

bool TIndexFile::UpdateKey(Integer ARecNo, const Byte* AOldRecord, const Byte* ANewRecord) {
  const Integer previous = FSelected;
  const Integer count = TagCount();
  bool ok = true;
  for (Integer i = 0; i < count && ok; ++i) {
    SelectTag(i);
    if (UpdateCurrent(ARecNo, AOldRecord, ANewRecord)) continue;
    ok = false;
    for (Integer j = i - 1; j >= 0; --j) {
      SelectTag(j);
      UpdateCurrent(ARecNo, ANewRecord, AOldRecord);
    }
  }
  RestoreSelection(previous);
  return ok;
}

bool TIndexFile::InsertIntoPrimaryTags(Integer ARecNo, const Byte* ARecord) {
  FPrimaryOnly = true;
  bool ok;
  try {
    ok = InsertKey(ARecNo, ARecord);
  } catch (...) {
    FPrimaryOnly = false;
    throw;
  }
  FPrimaryOnly = false;
  return ok;
}

void TIndexFile::DeleteFromPrimaryTags(Integer ARecNo, const Byte* ARecord) {
  FPrimaryOnly = true;
  try {
    DeleteKey(ARecNo, ARecord);
  } catch (...) {
    FPrimaryOnly = false;
    throw;
  }
  FPrimaryOnly = false;
}

// --- Search, ranges and movement ------------------------------------------------------

bool TIndexFile::SearchKey(const Byte* AKey, TSearchKeyType AType) {
  if (!FTag || !FTag->Valid) return false;
  TReadLock lock(this);
  EnsureTreeChecked();
  const Integer position = GetSequentialRecNo();
  std::memcpy(FSearchKey.data(), AKey, static_cast<std::size_t>(FTag->KeyLength));
  FSearchRecNo = -2;
  FindKey(false);
  SkipPageEnd();
  bool found = false;
  if (OnEntry()) {
    const Integer c = CompareKeys(FSearchKey.data(), Leaf()->EntryKey());
    switch (AType) {
      case stEqual: found = c == 0; break;
      case stGreaterEqual: found = true; break;
      case stGreater:
        found = c != 0;
        while (!found && Leaf()->Next())
          found = CompareKeys(FSearchKey.data(), Leaf()->EntryKey()) != 0;
        break;
    }
  }
  if (!found) SetSequentialRecNo(position);
  if (found && !NamesRecord(Leaf()->EntryRecNo())) RaiseInvalidIndex(FileName());
  if (found) CheckEntryKey();
  return found;
}

void TIndexFile::LiftRangeLimits() {
  for (TIndexPage* page = FTag ? FTag->Root : nullptr; page; page = page->LowerPage()) page->LiftRange();
}

void TIndexFile::SetRange(const Byte* ALowKey, const Byte* AHighKey) {
  if (!FTag || !FTag->Valid) return;
  TReadLock lock(this);
  EnsureTreeChecked();
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  std::memcpy(FTag->LowKey.data(), ALowKey, length);
  std::memcpy(FTag->HighKey.data(), AHighKey, length);
  FTag->RangeActive = true;
  FTag->CountKnown = false;
  ApplyRange(true);
}

bool TIndexFile::InRange(const Byte* ARecord) {
  if (!RangeActive() || !FTag->Valid) return true;
  std::array<Byte, MaxIndexKeyLength> key{};
  BuildKey(ARecord, key.data());
  return CompareKeys(key.data(), FTag->LowKey.data()) >= 0 && CompareKeys(key.data(), FTag->HighKey.data()) <= 0;
}

void TIndexFile::CancelRange() {
  if (!FTag) return;
  FTag->RangeActive = false;
  FTag->CountKnown = false;
  LiftRangeLimits();
}

void TIndexFile::ApplyRange(bool AKeepPosition) {
  if (!FTag || !FTag->RangeActive || !FTag->Valid) return;
  const Integer position = AKeepPosition ? GetSequentialRecNo() : 0;
  LiftRangeLimits();
  const auto length = static_cast<std::size_t>(FTag->KeyLength);
  struct TLevel {
    Integer Page, Entry;
  };
  std::vector<TLevel> start, end;
  auto note = [this](std::vector<TLevel>& AInto) {
    for (TIndexPage* page = FTag->Root; page; page = page->LowerPage())
      AInto.push_back({page->PageNo(), page->EntryNo()});
  };
  std::memcpy(FSearchKey.data(), FTag->LowKey.data(), length);
  FSearchRecNo = -2;
  FindKey(false);
  SkipPageEnd();
  note(start);
  // The end: the last key not above the high key.
  std::memcpy(FSearchKey.data(), FTag->HighKey.data(), length);
  FSearchRecNo = -3;
  FindKey(false);
  Leaf()->Prev();
  note(end);
  std::size_t level = 0;
  for (TIndexPage* page = FTag->Root; page; page = page->LowerPage(), ++level) {
    if (level < start.size()) page->SetRangeStart(start[level].Page, start[level].Entry);
    if (level < end.size()) page->SetRangeEnd(end[level].Page, end[level].Entry);
  }
  if (AKeepPosition) SetSequentialRecNo(position);
}

TIndexFile::TPosition TIndexFile::NotePosition() {
  TPosition at;
  TIndexPage* leaf = Leaf();
  at.BeforeFirst = !leaf || leaf->BeforeFirst();
  at.AfterLast = leaf && leaf->AfterLast();
  if (!at.BeforeFirst && !at.AfterLast) {
    at.RecNo = leaf->EntryRecNo();
    std::memcpy(at.Key.data(), leaf->EntryKey(), static_cast<std::size_t>(FTag->KeyLength));
  }
  return at;
}

void TIndexFile::Refind(const TPosition& AAt) {
  if (AAt.BeforeFirst || AAt.AfterLast || FTag->RangeActive) {
    ReloadTag();
    ApplyRange(false);
  }
  GoTo(AAt);
}

void TIndexFile::GoTo(const TPosition& AAt) {
  if (AAt.BeforeFirst) {
    FTag->Root->GoFirst();
    Leaf()->SetEntryNo(Leaf()->EntryNo() - 1);
  } else if (AAt.AfterLast) {
    FTag->Root->GoLast();
    Leaf()->SetEntryNo(Leaf()->HighIndex() + 1);
  } else {
    std::memcpy(FSearchKey.data(), AAt.Key.data(), static_cast<std::size_t>(FTag->KeyLength));
    FSearchRecNo = AAt.RecNo;
    if (FindKey(false) != 0 || Leaf()->EntryRecNo() != AAt.RecNo) SetPhysicalRecNo(AAt.RecNo);
  }
}

// In a shared file the leaf is read again: while it still holds the entry
// of the position and the step stays inside it, the pages above need no
// new reading.
bool TIndexFile::StepWithinLeaf(const TPosition& AAt, bool AForward) {
  if (AAt.BeforeFirst || AAt.AfterLast || FTag->RangeActive) return false;
  TIndexPage* leaf = Leaf();
  const Integer entry = leaf->EntryNo();
  leaf->LoadPage(leaf->PageNo(), true);
  if (leaf->IsInner() || entry > leaf->HighIndex() || leaf->RecNoAt(entry) != AAt.RecNo ||
      std::memcmp(leaf->KeyAt(entry), AAt.Key.data(), static_cast<std::size_t>(FTag->KeyLength)) != 0)
    return false;
  const Integer next = entry + (AForward ? 1 : -1);
  if (next < leaf->LowIndex() || next > leaf->HighIndex()) return false;
  leaf->SetEntryNo(next);
  return true;
}

bool TIndexFile::Step(bool AForward) {
  if (!FTag || !FTag->Valid) return false;
  TReadLock lock(this);
  EnsureTreeChecked();
  const TPosition at = NotePosition();
  const bool onEntry = !at.BeforeFirst && !at.AfterLast;
  const auto keyLength = static_cast<std::size_t>(FTag->KeyLength);
  const bool shared = IsShared();
  // A shared file that no open changed since this walk's last step holds
  // the pages its path shows: the step goes on from them.
  const bool reread = shared && !WalkUnchanged(at);
  std::array<Byte, MaxIndexKeyLength> from = at.Key;
  NoteWalk(at, AForward);
  bool moved;
  if (reread && StepWithinLeaf(at, AForward)) {
    moved = true;
  } else {
    if (reread) {
      Refind(at);
      // A record whose key another open changed was followed to its new
      // place: the step starts there.
      if (onEntry && OnEntry() && Leaf()->EntryRecNo() == at.RecNo)
        std::memcpy(from.data(), Leaf()->EntryKey(), keyLength);
    }
    // A shared walk finds its place again by key and record number: records
    // already shown under the key are stepped over, so every step makes
    // progress.  One of them listed twice under the key, or the record left
    // shown under another key than its own (a damaged number), raises.
    auto shown = [&] {
      if (!onEntry || !OnEntry()) return false;
      const Integer recNo = Leaf()->EntryRecNo();
      const bool underKey = std::memcmp(Leaf()->EntryKey(), at.Key.data(), keyLength) == 0;
      if (recNo != at.RecNo && !(shared && underKey && FWalk.Seen.Contains(recNo))) return false;
      if (underKey)
        CheckListedOnce();
      else
        CheckEntryKey();
      return true;
    };
    do {
      moved = AForward ? Leaf()->Next() : Leaf()->Prev();
    } while (moved && shown());
  }
  if (moved && OnEntry()) {
    // Leaf entries name records of the table; keys out of order could make
    // a walk go round for ever.
    if (!NamesRecord(Leaf()->EntryRecNo())) RaiseInvalidIndex(FileName());
    const Integer c = onEntry ? CompareKeys(Leaf()->EntryKey(), from.data()) : 0;
    if (AForward ? c < 0 : c > 0) RaiseInvalidIndex(FileName());
    CheckEntryKey();
    // A record shown again under the same key.
    if (FWalk.Seen.Contains(Leaf()->EntryRecNo()) && std::memcmp(Leaf()->EntryKey(), FWalk.Key.data(), keyLength) == 0)
      CheckListedOnce();
  }
  VP_INVARIANT(!moved || OnEntry(), "a step that moves ends on an entry, of a key and its record");
  FWalk.Forward = AForward;
  FWalk.At = NotePosition();
  // The file is as the read lock found it (this open changes nothing here).
  FWalk.StampKnown = shared && FReadStampKnown;
  FWalk.Stamp = FReadStamp;
  return moved;
}

bool TIndexFile::WalkUnchanged(const TPosition& AAt) {
  if (!FWalk.StampKnown || FWalk.Tag != FSelected || FWalk.At.BeforeFirst != AAt.BeforeFirst ||
      FWalk.At.AfterLast != AAt.AfterLast || FWalk.At.RecNo != AAt.RecNo ||
      std::memcmp(FWalk.At.Key.data(), AAt.Key.data(), static_cast<std::size_t>(FTag->KeyLength)) != 0)
    return false;
  return FReadStampKnown && FReadStamp == FWalk.Stamp;
}

void TIndexFile::NoteWalk(const TPosition& AAt, bool AForward) {
  const auto keyLength = static_cast<std::size_t>(FTag->KeyLength);
  const bool onEntry = !AAt.BeforeFirst && !AAt.AfterLast;
  // The records shown belong to this walk only while it goes on from where
  // its last step ended, in the same direction and under the same key.
  const bool goesOn = onEntry && FWalk.Tag == FSelected && FWalk.Forward == AForward &&
                      !FWalk.At.BeforeFirst && !FWalk.At.AfterLast && FWalk.At.RecNo == AAt.RecNo &&
                      std::memcmp(FWalk.At.Key.data(), AAt.Key.data(), keyLength) == 0;
  if (!goesOn || std::memcmp(FWalk.Key.data(), AAt.Key.data(), keyLength) != 0) FWalk.Seen.Clear();
  FWalk.Tag = FSelected;
  FWalk.Key = AAt.Key;
  if (onEntry) FWalk.Seen.Insert(AAt.RecNo);
}

void TIndexFile::Resync() {
  if (!IsShared() || !FTag || !FTag->Valid) return;
  ReloadTag();
  ApplyRange(false);
}

void TIndexFile::First() {
  if (!FTag || !FTag->Valid) return;
  TReadLock lock(this);
  EnsureTreeChecked();
  Resync();
  FTag->Root->GoFirst();
  Leaf()->SetEntryNo(Leaf()->EntryNo() - 1);
}

void TIndexFile::Last() {
  if (!FTag || !FTag->Valid) return;
  TReadLock lock(this);
  EnsureTreeChecked();
  Resync();
  FTag->Root->GoLast();
  Leaf()->SetEntryNo(Leaf()->HighIndex() + 1);
}

bool TIndexFile::Next() { return Step(true); }

bool TIndexFile::Prev() { return Step(false); }

Integer TIndexFile::GetPhysicalRecNo() {
  return OnEntry() ? Leaf()->EntryRecNo() : -1;
}

void TIndexFile::SetPhysicalRecNo(Integer ARecNo) {
  if (!FTag || !FTag->Valid || !FDbfFile || GetPhysicalRecNo() == ARecNo) return;
  TReadLock lock(this);
  EnsureTreeChecked();
  // The records the file holds now (a shared file may have grown since its
  // header was read).
  if (ARecNo < 1 || ARecNo > FDbfFile->PageCountNow()) return;
  FRecordBuf.resize(static_cast<std::size_t>(std::max(FDbfFile->RecordSize(), 1)));
  if (FDbfFile->ReadRecord(ARecNo, FRecordBuf.data()) < FDbfFile->RecordSize()) return;
  BuildKey(FRecordBuf.data(), FSearchKey.data());
  FSearchRecNo = ARecNo;
  FindKey(false);
}

Integer TIndexFile::GetSequentialRecNo() {
  TIndexPage* leaf = Leaf();
  if (!leaf || leaf->BeforeFirst()) return 0;
  if (leaf->AfterLast()) return std::numeric_limits<Integer>::max();
  Int64 sum = 1;
  for (TIndexPage* page = FTag->Root; page; page = page->LowerPage())
    sum += static_cast<Int64>(std::max(page->EntryNo(), 0)) * page->Weight();
  return static_cast<Integer>(std::min<Int64>(sum, std::numeric_limits<Integer>::max()));
}

void TIndexFile::SetSequentialRecNo(Integer ARecNo) {
  if (!FTag || !FTag->Valid) return;
  TReadLock lock(this);
  // A shared tree is read again from its root: pages shown before may have
  // left it since.
  Resync();
  Int64 rest = std::max<Int64>(static_cast<Int64>(ARecNo) - 1, 0);
  for (TIndexPage* page = FTag->Root; page; page = page->LowerPage()) {
    const Int64 entry = rest / page->Weight();
    rest %= page->Weight();
    if (entry <= page->HighIndex()) {
      page->SetEntryNo(std::max(static_cast<Integer>(entry), page->LowIndex()));
    } else if (page->UpperPage() && page->UpperPage()->EntryNo() < page->UpperPage()->HighIndex()) {
      page->UpperPage()->SetEntryNo(page->UpperPage()->EntryNo() + 1);
      page->SetEntryNo(page->LowIndex());
      rest = 0;
    } else {
      page->GoLast();
      return;
    }
    if (!page->IsInner() || page->AfterLast() || page->BeforeFirst()) return;
  }
}

bool TIndexFile::HoldsRecordsPast(Integer ALastRecNo) {
  TReadLock lock(this);
  const Integer previous = FSelected;
  // The entries past the records are what is looked for here.
  const bool check = CheckRecordNumbers;
  CheckRecordNumbers = false;
  bool past = false;
  try {
    for (Integer tag = 0; tag < TagCount() && !past; ++tag) {
      if (!FTags[static_cast<std::size_t>(tag)].Valid) continue;
      SelectTag(tag);
      First();
      while (!past && Next()) past = GetPhysicalRecNo() > ALastRecNo;
    }
  } catch (...) {
    SelectTag(previous);
    CheckRecordNumbers = check;
    throw;
  }
  SelectTag(previous);
  CheckRecordNumbers = check;
  return past;
}

// The entries of the selected tag inside its range, counted leaf by leaf
// (the pages are seldom full, so no product of the root's entries and
// weight gives it); the position is kept.  The count is kept with the tag
// until this open or another changes the file: a data grid asks for it at
// every move.
Integer TIndexFile::GetSequentialRecordCount() {
  if (!FTag || !FTag->Valid || !FTag->Root) return 0;
  TReadLock lock(this);
  EnsureTreeChecked();
  std::array<Int64, 4> stamp;
  const bool keep = CountStamp(stamp);
  if (keep && FTag->CountKnown && FTag->CountAt == stamp) return FTag->Count;
  const TPosition at = NotePosition();
  Resync();
  FTag->Root->GoFirst();
  Int64 count = 0;
  // A sound tree shows each leaf once; a damaged one that names pages again
  // could go on far longer.
  Int64 leaves = 0;
  const Int64 pages = (Stream() ? Stream()->Size() : 0) / IndexBlockSize + MaxAllocationLead + 1;
  do {
    TIndexPage* leaf = Leaf();
    if (leaf && !leaf->IsInner()) count += std::max(leaf->HighIndex() - leaf->LowIndex() + 1, 0);
    if (++leaves > pages) RaiseInvalidIndex(FileName());
  } while (NextLeaf());
  GoTo(at);
  const auto result = static_cast<Integer>(std::min<Int64>(count, std::numeric_limits<Integer>::max()));
  FTag->CountKnown = keep;
  FTag->Count = result;
  FTag->CountAt = stamp;
  return result;
}
