// Lists of the platform: TList of untyped pointers, the abstract string list
// TStrings and its working kind TStringList.
//
// They behave as the platform's run-time library does (texts of errors,
// Text/CommaText/DelimitedText rules, name=value access, sorting and
// duplicates).  Strings compare with AnsiCompareText, or AnsiCompareStr
// when CaseSensitive (Unicode-aware on UTF-8 text).  Events may do anything
// to the list: indexes are checked again after OnChanging has run.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/encoding.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

class TStream;
class TStringList;

inline constexpr Integer MaxListSize = 134217727;

// --- TList -------------------------------------------------------------------

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
enum TListAssignOp { laCopy, laAnd, laOr, laXor, laSrcUnique, laDestUnique };
using TListSortCompare = std::function<Integer(void* AItem1, void* AItem2)>;

class TList : public TObject {
  VP_CLASS(TList, TObject)
 public:
  TList() = default;
  // Empties the list from the end, notifying each item.
  void BeforeDestruction() override;

  Integer Add(void* AItem);
  void Insert(Integer AIndex, void* AItem);
  void Delete(Integer AIndex);
  // Deletes the first occurrence; its former index or -1.
  Integer Remove(void* AItem);
  // Takes the first occurrence out without deleting it; the item or nil.
  void* Extract(void* AItem);
  Integer IndexOf(void* AItem) const;
  void Exchange(Integer AIndex1, Integer AIndex2);
  void Move(Integer ACurIndex, Integer ANewIndex);
  // Deletes from the end (notifying each item) and frees the room.
  void Clear();
  // Removes the nil items.
  void Pack();
  // Makes room for one more item when the list is full.
  TList* Expand();
  // nil for an empty list.
  void* First() const;
  void* Last() const;
  // The platform's quicksort: items that compare equal end up where the
  // platform puts them.
  void Sort(const TListSortCompare& ACompare);
  // ListB absent: this list combined with ListA; given: this list becomes
  // ListA combined with ListB.  laCopy copies, laAnd keeps the common items,
  // laOr adds the missing ones, laXor keeps what is in one list only,
  // laSrcUnique what only the first list has, laDestUnique what only the
  // second one has.
  void Assign(TList* AListA, TListAssignOp AOperator = laCopy, TList* AListB = nullptr);

  Integer Count() const { return static_cast<Integer>(FList.size()); }
  // Growing adds nils; shrinking deletes from the end.  A negative count
  // raises before anything is deleted.
  void SetCount(Integer ANewCount);
  Integer Capacity() const { return FCapacity; }
  void SetCapacity(Integer ANewCapacity);
  void* Items(Integer AIndex) const;
  void SetItems(Integer AIndex, void* AItem);

 protected:
  // Called after a non-nil item has been added and after one has left the
  // list (replacing through SetItems reports both).
  virtual void Notify(void* AItem, TListNotification AAction) {}

 private:
  void CheckIndex(Integer AIndex, Integer ACount) const;
  void Grow();
  void InsertItem(Integer AIndex, void* AItem);
  void DeleteFromEnd(Integer ANewCount);
  // Applies AOperator with ASource to AItems, notifying when ANotify is set.
  void Combine(std::vector<void*>& AItems, const std::vector<void*>& ASource,
               TListAssignOp AOperator, bool ANotify);

  std::vector<void*> FList;
  Integer FCapacity = 0;
};

// --- TStrings ----------------------------------------------------------------

enum TDuplicates { dupIgnore, dupAccept, dupError };
using TStringListSortCompare =
    std::function<Integer(TStringList* AList, Integer AIndex1, Integer AIndex2)>;

// The abstract list of strings with objects.  A descendant provides GetCount,
// Get, Insert, Delete and Clear, and usually the object and capacity hooks.
class TStrings : public TPersistent {
  VP_CLASS(TStrings, TPersistent)
 public:
  Integer Count() const { return GetCount(); }
  AnsiString Strings(Integer AIndex) const { return Get(AIndex); }
  void SetStrings(Integer AIndex, const AnsiString& S) { Put(AIndex, S); }
  TObject* Objects(Integer AIndex) const { return GetObject(AIndex); }
  void SetObjects(Integer AIndex, TObject* AObject) { PutObject(AIndex, AObject); }
  Integer Capacity() const { return GetCapacity(); }
  void SetCapacity(Integer ANewCapacity) { DoSetCapacity(ANewCapacity); }

  virtual Integer Add(const AnsiString& S);
  // Add, then set the object of the new (or, when a sorted list ignores
  // the duplicate, the existing) item.
  virtual Integer AddObject(const AnsiString& S, TObject* AObject);
  void Append(const AnsiString& S) { Add(S); }
  // Adds "Name<separator>Value".
  void AddPair(const AnsiString& AName, const AnsiString& AValue, TObject* AObject = nullptr);
  // Adds the lines of a text (split as Text does).
  void AddText(const AnsiString& S);
  void AddStrings(TStrings* AStrings, bool AClearFirst = false);
  // From another TStrings: copies the strings, objects and the text
  // settings (delimiter, quote character, name-value separator, strict
  // delimiter, line break, skip of the last line break, BOM flag).  Other
  // sources raise EConvertError as TPersistent does.
  void Assign(TPersistent* ASource) override;
  virtual void Insert(Integer AIndex, const AnsiString& S) = 0;
  void InsertObject(Integer AIndex, const AnsiString& S, TObject* AObject);
  virtual void Delete(Integer AIndex) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(Integer AIndex1, Integer AIndex2);
  virtual void Move(Integer ACurIndex, Integer ANewIndex);
  virtual Integer IndexOf(const AnsiString& S) const;
  // The first item whose name (the part before the first NameValueSeparator)
  // compares equal to AName; -1 for none.  Linear in every list, sorted too.
  virtual Integer IndexOfName(const AnsiString& AName) const;
  Integer IndexOfObject(TObject* AObject) const;

  // Updates nest; the outermost BeginUpdate/EndUpdate pair reports the
  // change once.
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }

  // Each string followed by LineBreak (the last one too, unless
  // SkipLastLineBreak).  Setting splits at CR, LF and CR LF when LineBreak
  // is the platform's LF, else at LineBreak exactly; a break at the very end
  // adds no empty line.
  AnsiString Text() const;
  void SetText(const AnsiString& AValue);
  // DelimitedText with ',' and '"' (StrictDelimiter is ignored when
  // reading, kept when writing).
  AnsiString CommaText() const;
  void SetCommaText(const AnsiString& AValue);
  AnsiString DelimitedText() const;
  void SetDelimitedText(const AnsiString& AValue);

  // Name=value items.  Names is '' for an item without the separator, and
  // ValueFromIndex is then the whole item.  Setting a value replaces the
  // item of that name (or adds one); an empty value is stored as
  // "Name<separator>".  Setting ValueFromIndex to '' deletes the item.
  AnsiString Names(Integer AIndex) const;
  AnsiString Values(const AnsiString& AName) const;
  void SetValues(const AnsiString& AName, const AnsiString& AValue);
  AnsiString ValueFromIndex(Integer AIndex) const;
  void SetValueFromIndex(Integer AIndex, const AnsiString& AValue);
  void GetNameValue(Integer AIndex, AnsiString& AName, AnsiString& AValue) const;
  AnsiString ExtractName(const AnsiString& S) const;

  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char C) { FDelimiter = C; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char C) { FQuoteChar = C; }
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char C) { FNameValueSeparator = C; }
  // When set, only the delimiter separates items (no blank splitting and
  // no trimming) and only items holding the delimiter or quote are quoted.
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool AValue) { FStrictDelimiter = AValue; }
  bool AlwaysQuote() const { return FAlwaysQuote; }
  void SetAlwaysQuote(bool AValue) { FAlwaysQuote = AValue; }
  const AnsiString& LineBreak() const { return FLineBreak; }
  void SetLineBreak(const AnsiString& AValue) { FLineBreak = AValue; }
  bool SkipLastLineBreak() const { return FSkipLastLineBreak; }
  void SetSkipLastLineBreak(bool AValue) { FSkipLastLineBreak = AValue; }
  // Loading sets it when the text had a byte order mark; saving writes the
  // mark again only then (the text is saved in the encoding it was loaded
  // in: UTF-8, or UTF-16 when it had a UTF-16 mark).
  bool WriteBOM() const { return FWriteBOM; }
  void SetWriteBOM(bool AValue) { FWriteBOM = AValue; }
  // The encoding the text was last loaded in (nil before any load);
  // saving uses it, else DefaultEncoding.  The list owns both objects (a
  // standard encoding stays the platform's): setting keeps a copy.
  TEncoding* Encoding() const { return FEncoding; }
  // The encoding of a text loaded without a byte order mark; the platform's
  // default (UTF-8) while none is set.
  TEncoding* DefaultEncoding() const { return FDefaultEncoding ? FDefaultEncoding : TEncoding::Default(); }
  void SetDefaultEncoding(TEncoding* AValue);
  void BeforeDestruction() override;

  // The rest of the stream from its position, as Text; a UTF-8 mark is
  // dropped, UTF-16 text (with its mark) is converted, and text without a
  // mark is read in DefaultEncoding.
  void LoadFromStream(TStream* AStream);
  void LoadFromFile(const AnsiString& AFileName);
  // Text at the stream's position.
  void SaveToStream(TStream* AStream) const;
  void SaveToFile(const AnsiString& AFileName) const;

 protected:
  // Stored as "Strings = ( 'a' 'b' )"; reading replaces the strings.
  void DefineProperties(TFiler* AFiler) override;
  virtual Integer GetCount() const = 0;
  virtual AnsiString Get(Integer AIndex) const = 0;
  // By default: delete and insert again, keeping the object.
  virtual void Put(Integer AIndex, const AnsiString& S);
  virtual TObject* GetObject(Integer AIndex) const { return nullptr; }
  virtual void PutObject(Integer AIndex, TObject* AObject) {}
  virtual Integer GetCapacity() const { return Count(); }
  virtual void DoSetCapacity(Integer ANewCapacity) {}
  // Called by the outermost BeginUpdate (true) and EndUpdate (false).
  virtual void SetUpdateState(bool AUpdating) {}
  // Compares two strings for IndexOf, IndexOfName and Values.
  virtual Integer CompareStrings(std::string_view S1, std::string_view S2) const;
  // Raises EStringListError "List index (AIndex) out of bounds".
  [[noreturn]] static void IndexError(Integer AIndex);

 private:
  AnsiString JoinDelimited(char ADelimiter, char AQuote, bool AStrict) const;
  void SplitDelimited(const AnsiString& AValue, char ADelimiter, char AQuote);

  void SetEncoding(TEncoding* AValue);

  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
  bool FStrictDelimiter = false;
  bool FAlwaysQuote = false;
  bool FSkipLastLineBreak = false;
  bool FWriteBOM = false;
  AnsiString FLineBreak = "\n";
  Integer FUpdateCount = 0;
  TEncoding* FEncoding = nullptr;
  TEncoding* FDefaultEncoding = nullptr;
};

// --- TStringList -------------------------------------------------------------

class TStringList : public TStrings {
  VP_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  ~TStringList() override;
  // Frees the owned objects; no events.
  void BeforeDestruction() override;

  Integer Add(const AnsiString& S) override;
  void Insert(Integer AIndex, const AnsiString& S) override;
  void Delete(Integer AIndex) override;
  void Clear() override;
  // Allowed on a sorted list too (it may leave it out of order).
  void Exchange(Integer AIndex1, Integer AIndex2) override;
  void Move(Integer ACurIndex, Integer ANewIndex) override;
  // Unsorted lists scan the items in place (the plain comparisons of ASCII
  // texts take a few instructions an item); sorted ones search.
  Integer IndexOf(const AnsiString& S) const override;
  Integer IndexOfName(const AnsiString& AName) const override;
  // Binary search of a sorted list: true when found, AIndex the first
  // match (or the place where S would go).  Raises EListError on an
  // unsorted list.
  bool Find(const AnsiString& S, Integer& AIndex) const;
  // Do nothing on a sorted list.  N log N comparisons of the items in
  // place.  Items that compare equal keep their order: the platform's
  // quicksort takes a random pivot, so its order of equal items depends on
  // the state of the program's random generator (which Randomize and every
  // Random call change) and cannot be told in advance; a stable order is
  // the one a program can rely on.
  void Sort();
  void CustomSort(const TStringListSortCompare& ACompare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValue);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates AValue) { FDuplicates = AValue; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // Sorts a sorted list again.
  void SetCaseSensitive(bool AValue);
  // Owned objects are freed when their item is deleted or cleared and with
  // the list (not when replaced through Objects[]).
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue) { FOwnsObjects = AValue; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  Integer GetCount() const override { return static_cast<Integer>(FList.size()); }
  AnsiString Get(Integer AIndex) const override;
  void Put(Integer AIndex, const AnsiString& S) override;
  TObject* GetObject(Integer AIndex) const override;
  void PutObject(Integer AIndex, TObject* AObject) override;
  Integer GetCapacity() const override { return FCapacity; }
  // Below Count, the items past the new capacity are dropped.
  void DoSetCapacity(Integer ANewCapacity) override;
  void SetUpdateState(bool AUpdating) override;
  // Final: the scans and the sort call it directly.
  Integer CompareStrings(std::string_view S1, std::string_view S2) const final;
  virtual void Changing();
  virtual void Changed();

 private:
  struct TStringItem {
    AnsiString FString;
    TObject* FObject = nullptr;
  };
  void CheckIndex(Integer AIndex) const;
  void InsertItem(Integer AIndex, const AnsiString& S, TObject* AObject);
  void SortItems(const TStringListSortCompare& ACompare);
  // Sorts by CompareStrings (stable).
  void SortByText();
  void FreeOwned(TObject* AObject) const;
  // Deletes the items (AItems is left empty), freeing the owned objects.
  void FreeItems(std::vector<TStringItem*>& AItems) const;
  // Keeps FHighItems: AString joins (ADelta 1) or leaves (-1) the list.
  void CountHighBytes(const AnsiString& AString, Integer ADelta);

  // Each item on the heap: an insert or a delete moves the pointers after
  // it as one block, so a sorted list of many thousands of items stays
  // cheap to add to.
  std::vector<TStringItem*> FList;
  Integer FCapacity = 0;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
  // The number of items holding a byte above 127: while there are none, a
  // case-insensitive scan for an ASCII text compares words of bytes.
  Integer FHighItems = 0;
};
