// Support pieces of the expression machinery: owning, non-owning and sorted
// lists, and decimal text of integers written into byte buffers.
#pragma once

#include "platform/classes/lists.h"
#include "platform/rtl/types.h"

// A list that owns its items: they are disposed of when removed or when the
// list is freed.
class TOCollection : public TList {
  VP_CLASS(TOCollection, TList)
 public:
  void BeforeDestruction() override;
  // Frees the item as an object (nothing for nil).
  virtual void DisposeItem(void* AItem);
  // Disposes of every item, first to last; the list is empty afterwards even
  // when disposing raises.
  void DisposeAll();
  void DisposeAt(Integer AIndex);
  // Disposes of the item, which must be in the list (else the list's index
  // error).
  void Discard(void* AItem);
};

class TNoOwnerCollection : public TOCollection {
  VP_CLASS(TNoOwnerCollection, TOCollection)
 public:
  void DisposeItem(void* AItem) override {}
};

// Items in ascending key order; an added item goes before the items of an
// equal key already there.
class TSortedCollection : public TOCollection {
  VP_CLASS(TSortedCollection, TOCollection)
 public:
  virtual Integer CompareKeys(const void* AKey1, const void* AKey2) = 0;
  // Position of that very item, or -1.
  virtual Integer IndexOfItem(void* AItem);
  virtual void AddSorted(void* AItem);
  // Takes the first item of an equal key out (without disposing of it), then
  // adds the item.
  virtual void ReplaceOrAdd(void* AItem);
  virtual const void* KeyOfItem(void* AItem) { return AItem; }
  // Whether an item of the key exists; AIndex is the position of the first
  // item whose key is not less than the key (Count when none is).
  virtual bool FindKey(const void* AKey, Integer& AIndex);
  // AddSorted for the source's items AFrom..ATo in that order.
  void AddRange(TList* ASource, Integer AFrom, Integer ATo);
};

// Decimal digits of the magnitude (no sign) into ADest; the count written.
Integer WriteDigits(Integer AValue, char* ADest);
Integer WriteDigits64(Int64 AValue, char* ADest);
// Exactly AWidth characters: the number right-aligned, padded with APad; a
// negative number carries '-' (in front of the padding for '0'); when it does
// not fit, only the lowest digits are kept and a sign takes the place of the
// most significant one.
void WriteNumberPadded(Integer AValue, Integer AWidth, char* ADest, char APad);
void WriteNumberPadded64(Int64 AValue, Integer AWidth, char* ADest, char APad);
