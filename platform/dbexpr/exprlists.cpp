#include "platform/dbexpr/exprlists.h"

VP_IMPLEMENT_CLASS(TOCollection)
VP_IMPLEMENT_CLASS(TNoOwnerCollection)
VP_IMPLEMENT_CLASS(TSortedCollection)

void TOCollection::BeforeDestruction() {
  DisposeAll();
  inherited::BeforeDestruction();
}

void TOCollection::DisposeItem(void* AItem) { FreeObject(static_cast<TObject*>(AItem)); }

void TOCollection::DisposeAll() {
  try {
    for (Integer i = 0; i < Count(); ++i) DisposeItem(Items(i));
  } catch (...) {
    SetCount(0);
    throw;
  }
  SetCount(0);
}

void TOCollection::DisposeAt(Integer AIndex) {
  void* item = Items(AIndex);
  Delete(AIndex);
  DisposeItem(item);
}

void TOCollection::Discard(void* AItem) { DisposeAt(IndexOf(AItem)); }

bool TSortedCollection::FindKey(const void* AKey, Integer& AIndex) {
  Integer lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    Integer mid = (lo + hi) / 2;
    Integer c = CompareKeys(KeyOfItem(Items(mid)), AKey);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      found = c == 0;
    }
  }
  AIndex = lo;
  return found;
}

Integer TSortedCollection::IndexOfItem(void* AItem) {
  Integer i;
  if (!FindKey(KeyOfItem(AItem), i)) return -1;
  while (i < Count() && Items(i) != AItem) ++i;
  return i < Count() ? i : -1;
}

void TSortedCollection::AddSorted(void* AItem) {
  Integer i;
  FindKey(KeyOfItem(AItem), i);
  Insert(i, AItem);
}

void TSortedCollection::ReplaceOrAdd(void* AItem) {
  Integer i;
  if (FindKey(KeyOfItem(AItem), i)) Delete(i);
  AddSorted(AItem);
}

void TSortedCollection::AddRange(TList* ASource, Integer AFrom, Integer ATo) {
  for (Integer i = AFrom; i <= ATo; ++i) AddSorted(ASource->Items(i));
}

namespace {

// The lowest digits of the magnitude, least significant first, at most
// AMax of them; the count collected.
Integer CollectDigits(Int64 AValue, char* ADigits, Integer AMax) {
  // Negated into unsigned arithmetic, so the most negative value keeps its
  // true digits.
  QWord magnitude = AValue < 0 ? 0 - static_cast<QWord>(AValue) : static_cast<QWord>(AValue);
  Integer n = 0;
  do {
    ADigits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && n < AMax);
  return n;
}

}  // namespace

Integer WriteDigits64(Int64 AValue, char* ADest) {
  char digits[20];
  Integer n = CollectDigits(AValue, digits, 20);
  for (Integer i = 0; i < n; ++i) ADest[i] = digits[n - 1 - i];
  return n;
}

Integer WriteDigits(Integer AValue, char* ADest) { return WriteDigits64(AValue, ADest); }

void WriteNumberPadded64(Int64 AValue, Integer AWidth, char* ADest, char APad) {
  if (AWidth <= 0) return;
  char digits[20];
  Integer n = CollectDigits(AValue, digits, AWidth < 20 ? AWidth : 20);
  Integer j = AWidth - n;
  for (Integer i = 0; i < j; ++i) ADest[i] = APad;
  Integer pos = j;
  if (AValue < 0) {
    if (j == 0) {
      ADest[0] = '-';
      pos = 1;
      --n;  // the most significant collected digit gives way to the sign
    } else {
      ADest[APad == '0' ? 0 : j - 1] = '-';
    }
  }
  for (Integer i = n - 1; i >= 0; --i) ADest[pos++] = digits[i];
}

void WriteNumberPadded(Integer AValue, Integer AWidth, char* ADest, char APad) {
  WriteNumberPadded64(AValue, AWidth, ADest, APad);
}
