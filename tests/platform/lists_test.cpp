// TList, TStrings and TStringList against the outputs of the oracle programs
// in tests/oracle/lists/, plus the rules of our own (Unicode comparison,
// safety against scripts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "platform/rtl/exceptions.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "tests/platform/oracle_lines.h"

using namespace oracle_lines;

namespace {

// The objects of the oracle's lists are small numbers standing in for
// pointers; the lists never touch them unless they own them.
TObject* Num(PtrInt N) { return reinterpret_cast<TObject*>(N); }
PtrInt NumOf(TObject* AObject) { return reinterpret_cast<PtrInt>(AObject); }
void* P(PtrInt N) { return reinterpret_cast<void*>(N); }

// The format is "Class: message", as the operation steps print it. The sortedadd lines use a colon
// without the space, so that test builds its own text.
std::string ErrorText(const RaisedException& E) {
  return std::string(E.Object()->ClassName()) + ": " + E.Object()->Message();
}

// "count<TAB>item<TAB>item..." as the oracle prints a list.
std::string CountedItems(TStrings* L) {
  std::string r = std::to_string(L->Count());
  for (Integer i = 0; i < L->Count(); ++i) r += "\t" + Escape(L->Strings(i));
  return r;
}

// "count<TAB>item/object..." (strings_sorted).
std::string ItemsWithObjects(TStrings* L) {
  // The texts go in unescaped here, unlike in CountedItems. InsertionOrder can still split such an
  // item, because it cuts at the last slash.
  std::string r = std::to_string(L->Count());
  for (Integer i = 0; i < L->Count(); ++i)
    r += "\t" + L->Strings(i) + "/" + std::to_string(NumOf(L->Objects(i)));
  return r;
}

// Reads a "count<TAB>items" group starting at APos and moves past it.
std::vector<std::string> TakeItems(const std::vector<std::string>& F, std::size_t& APos) {
  // APos ends on the field after the last item, which is where the caller then expects the "=>".
  // With the fields "gettext 2 a b =>" and APos at 1, the count is 2, the items are fields 2 and
  // 3, and APos becomes 4. A truncated line makes at() throw rather than read past the end.
  std::size_t n = std::stoul(F.at(APos++));
  std::vector<std::string> items;
  for (std::size_t i = 0; i < n; ++i) items.push_back(Unescape(F.at(APos++)));
  return items;
}

// Items go in through Add, one by one, so on a list that is already sorted they would not keep the
// order given. The callers fill first and sort afterwards.
void Fill(TStrings* L, const std::vector<std::string>& AItems) {
  L->Clear();
  for (auto& s : AItems) L->Add(s);
}

// Copies the input half of an oracle line into the result, so a test can compare whole lines and a
// failure shows the case along with its outcome. The check on the arrow catches a wrong field
// count, but it is not fatal and the comparison still runs.
std::string Prefix(const std::vector<std::string>& F, std::size_t AArrow) {
  EXPECT_EQ(F.at(AArrow), "=>");
  return Join(std::vector<std::string>(F.begin(), F.begin() + AArrow)) + "\t=>\t";
}

// The items "string/number" of an oracle line, in the order their numbers
// (the order they were added in) say.
std::vector<std::string> InsertionOrder(const std::vector<std::string>& F, std::size_t APos) {
  // The oracle prints only the sorted result, so the input is rebuilt from the numbers: "3 b/2 c/3
  // a/1" gives a, b, c. The map orders by number, and rfind lets the text itself contain slashes.
  // The numbers have to be distinct, or a later item would replace an earlier one.
  std::size_t n = std::stoul(F.at(APos));
  std::map<long, std::string> byNumber;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& item = F.at(APos + 1 + i);
    std::size_t slash = item.rfind('/');
    byNumber[std::stol(item.substr(slash + 1))] = item.substr(0, slash);
  }
  std::vector<std::string> order;
  for (auto& [number, s] : byNumber) order.push_back(s);
  return order;
}

// Numbers start at 1, so the first item's object is not null and each number tells the position at
// which the item was added.
void AddNumbered(TStringList* L, const std::vector<std::string>& AItems) {
  for (std::size_t i = 0; i < AItems.size(); ++i)
    L->AddObject(AItems[i], Num(static_cast<PtrInt>(i + 1)));
}

// Two lists as the oracle prints them (items after "=>", "text/number")
// hold the same items in the same order except that a run of items whose
// texts compare equal may be in any order: the platform sorts string lists
// around a random pivot, so it leaves such runs in no fixed order (ours keep
// the order they had).
void ExpectSameUpToTies(const std::string& AGot, const std::string& AExpected, bool ACaseSensitive) {
  // Both lines are cut into fields and compared in two parts: the head exactly, the items run by
  // run. A failed ASSERT leaves only this helper, not the calling test, which goes on to its next
  // line.
  auto g = SplitTabs(AGot), e = SplitTabs(AExpected);
  ASSERT_EQ(g.size(), e.size()) << AExpected;
  // The key is the text without its "/number", folded to lower case byte by byte when case does
  // not count. Only ASCII letters are sure to fold this way, so other letters that differ in case
  // may form separate runs.
  auto key = [&](const std::string& AItem) {
    std::string k = AItem.substr(0, AItem.rfind('/'));
    if (!ACaseSensitive)
      for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
  };
  // Skips the arrow and the count after it, so everything up to and including the count has to
  // match exactly and only the items get the looser comparison.
  std::size_t start = std::find(e.begin(), e.end(), "=>") - e.begin() + 2;
  for (std::size_t i = 0; i < start; ++i) EXPECT_EQ(g[i], e[i]) << AExpected;
  for (std::size_t i = start; i < e.size();) {
    // The runs are taken from the expected line, and the same positions of the other line must
    // hold the same set. Expected "a/1 A/2 b/3" accepts "A/2 a/1 b/3" without case, but not "A/2
    // b/3 a/1". The numbers are part of the comparison, so an object that strayed from its text
    // still fails.
    std::size_t j = i;
    while (j < e.size() && key(e[j]) == key(e[i])) ++j;
    std::multiset<std::string> want(e.begin() + i, e.begin() + j), have(g.begin() + i, g.begin() + j);
    EXPECT_EQ(have, want) << AGot << "\nexpected " << AExpected;
    i = j;
  }
}

}  // namespace

// --- Text, CommaText, DelimitedText ------------------------------------------

TEST(StringListOracle, TextCommaTextAndDelimitedText) {
  auto lines = ReadLines("lists/strings_text.out");
  // Without this an empty or shortened oracle file would let the loop pass with little or nothing
  // checked.
  ASSERT_GT(lines.size(), 700u);
  for (const std::string& line : lines) {
    auto f = SplitTabs(line);
    const std::string& op = f[0];
    auto L = MakeOwned<TStringList>();
    std::string got;
    // Index of the first field after the settings. Operations with settings in the line move it
    // on, to 4 after delimiter, quote and strict flag, so that the code below reads its input from
    // the same variable in every case.
    std::size_t p = 1;
    if (op == "setdelim" || op == "getdelim") {
      L->SetDelimiter(Unescape(f[1])[0]);
      L->SetQuoteChar(f[2][0]);
      L->SetStrictDelimiter(f[3] == "1");
      p = 4;
    } else if (op == "settextlb" || op == "gettextlb") {
      L->SetLineBreak(Unescape(f[1]));
      p = 2;
    } else if (op == "getalwaysquote") {
      L->SetAlwaysQuote(true);
      L->SetStrictDelimiter(f[1] == "1");
      L->SetDelimiter(';');
      L->SetQuoteChar('\'');
      p = 2;
    }
    if (op == "settext" || op == "settextlb" || op == "setcomma" || op == "setdelim") {
      // The setters take their input as a single escaped field, so the arrow stands right after it
      // at p + 1. What is compared is the list that results from parsing it.
      std::string in = Unescape(f[p]);
      if (op == "setcomma")
        L->SetCommaText(in);
      else if (op == "setdelim")
        L->SetDelimitedText(in);
      else
        L->SetText(in);
      got = Prefix(f, p + 1) + CountedItems(L.get());
    } else if (op == "gettext" || op == "gettextlb" || op == "gettextskip" || op == "getcomma" ||
               op == "getdelim" || op == "getalwaysquote") {
      // TakeItems moves p to the arrow, so this has to run before Prefix uses p below.
      Fill(L.get(), TakeItems(f, p));
      L->SetSkipLastLineBreak(op == "gettextskip");
      got = Prefix(f, p);
      if (op == "getcomma")
        got += Escape(L->CommaText());
      else if (op == "getdelim")
        got += Escape(L->DelimitedText());
      else if (op == "getalwaysquote")
        got += Escape(L->DelimitedText()) + "\t" + Escape(L->CommaText());
      else
        got += Escape(L->Text());
    } else if (op == "setcomma-after-delim") {
      // CommaText takes ',' and '"' but keeps StrictDelimiter.
      L->SetDelimiter(';');
      L->SetQuoteChar('\'');
      L->SetStrictDelimiter(true);
      L->SetCommaText("a b,\"c d\";e");
      got = op + "\t" + CountedItems(L.get()) + "\t;\t'\tTRUE";
    } else if (op == "getcomma-after-delim") {
      L->SetStrictDelimiter(true);
      Fill(L.get(), {"a b", "c d", ";e"});
      got = op + "\t" + L->CommaText();
    } else {
      // Here got stays empty, so the comparison below fails as well and the line cannot slip
      // through.
      ADD_FAILURE() << "unknown oracle line " << line;
    }
    EXPECT_EQ(got, line);
  }
}

// --- Names and values --------------------------------------------------------

TEST(StringListOracle, NamesAndValues) {
  // The items seen so far in the current group of names lines. It outlives a single line, because
  // the values, setvalue and setvfi lines work on the list that the names lines before them built
  // up. The order of the lines in the oracle file therefore matters.
  std::vector<std::string> base;
  std::string baseKey;
  for (const std::string& line : ReadLines("lists/strings_names.out")) {
    auto f = SplitTabs(line);
    const std::string& op = f[0];
    auto L = MakeOwned<TStringList>();
    L->SetNameValueSeparator(f[1][0]);
    L->SetCaseSensitive(f[2] == "1");
    std::string got;
    if (op == "names") {
      // The list is the items of the names lines of one separator and case.
      if (f[1] + f[2] != baseKey) {
        base.clear();
        baseKey = f[1] + f[2];
      }
      // Each names line brings one more item and asks about that item, the last one. Refilling the
      // list from base each time gives the lookup the same predecessors the oracle had.
      base.push_back(Unescape(f[3]));
      Fill(L.get(), base);
      Integer i = static_cast<Integer>(base.size()) - 1;
      AnsiString name, value;
      // The name and the value are fetched twice, by Names and ValueFromIndex and by this one
      // call, and the oracle line holds both pairs. The two ways have to agree with the platform
      // separately.
      L->GetNameValue(i, name, value);
      got = Prefix(f, 4) + Escape(L->Names(i)) + "\t" + Escape(L->ValueFromIndex(i)) + "\t" +
            Escape(name) + "\t" + Escape(value);
    } else if (op == "values") {
      // The separator and the case rule come from this line's own fields, the items from the last
      // names group.
      Fill(L.get(), base);
      std::string q = Unescape(f[3]);
      got = Prefix(f, 4) + Escape(L->Values(q)) + "\t" + std::to_string(L->IndexOfName(q));
    } else if (op == "setvalue") {
      Fill(L.get(), base);
      L->SetValues(Unescape(f[3]), Unescape(f[4]));
      got = Prefix(f, 5) + CountedItems(L.get());
    } else if (op == "setvfi") {
      Fill(L.get(), base);
      Integer i = std::stoi(f[3]);
      L->SetValueFromIndex(i, Unescape(f[4]));
      got = Prefix(f, 5) + Escape(L->Strings(i));
    } else {
      ADD_FAILURE() << "unknown oracle line " << line;
    }
    EXPECT_EQ(got, line);
  }
}

// --- Lookups in place, as a program with the wide-string manager sees them ---

TEST(StringListOracle, LookupsAndSortWithUnicodeAndOtherBytes) {
  // The set mixes names where one begins with another (key1, key10), two long names that differ
  // only in their last byte, repeated names, an item with no separator, an empty name, and bytes
  // that are not valid UTF-8. The positions matter: the oracle's indexes for unsorted lists refer
  // to this order.
  const std::vector<std::string> base = {
      "key1=one", "key10=ten", "KEY2=two", "Ключ=значение", "ключ=второй", "ЁЖ=ёж",
      "\xC0\xFF=bytes", "a\xE9=latin1", "a long name of more than sixteen bytes=long",
      "a long name of more than sixteen bytez=longz", "dup=first", "dup=second", "noseparator",
      "=empty name", "e=f=g", "x:y", "k:=v", "sep\xA7value"};
  // Sixteen items, which is the count in the expected line for the sort without case below. Adding
  // one here means extending that line too.
  const std::vector<std::string> sortSet = {
      "line10", "line9", "Line1", "line0", "яблоко", "Апельсин", "ёж", "Жук", "zebra", "Zero",
      "a_b", "aB", "", " space", "a\xE9", "\xC0\xFF"};
  Integer lines = 0;
  for (const std::string& line : ReadLines("lists/strings_lookup.out")) {
    auto f = SplitTabs(line);
    auto L = MakeOwned<TStringList>();
    L->SetDuplicates(dupAccept);
    std::string got;
    if (f[0] == "lookup") {
      // The oracle writes the separator as a decimal code, not as a character, so any byte value
      // can stand in the field, including one that is no valid text by itself.
      L->SetNameValueSeparator(static_cast<char>(std::stoi(f[1])));
      L->SetCaseSensitive(f[2] == "1");
      for (const auto& s : base) L->Add(s);
      // Sorting goes on after the items are in, so both kinds of list start from the same sequence
      // of Add calls.
      L->SetSorted(f[3] == "1");
      const std::string q = Unescape(f[4]);
      Integer byName = L->IndexOfName(q), byItem = L->IndexOf(q);
      if (L->Sorted() && !L->CaseSensitive()) {
        // Our order without case puts "ЁЖ" after "ключ" (the lower-case
        // forms), the program's before it (the upper-case forms): the
        // indexes of a sorted list differ, the items found do not.
        auto found = [&](const std::string& AExpected, Integer AGot) { return (AExpected == "-1") == (AGot < 0); };
        // Only whether something was found has to agree with the oracle here. The two checks below
        // then make sure that the item at our index really matches the query.
        EXPECT_TRUE(found(f[7], byName) && found(f[8], byItem)) << line;
        if (byName >= 0) {
          EXPECT_EQ(AnsiCompareText(L->Names(byName), q), 0) << line;
        }
        if (byItem >= 0) {
          EXPECT_EQ(AnsiCompareText(L->Strings(byItem), q), 0) << line;
        }
        // With the position already checked in its own way, the oracle's indexes are put in place
        // of ours. The comparison of the whole line then tests just the text that Values returned.
        byName = std::stoi(f[7]);
        byItem = std::stoi(f[8]);
      }
      got = Prefix(f, 5) + Escape(L->Values(q)) + "\t" + std::to_string(byName) + "\t" + std::to_string(byItem);
      EXPECT_EQ(got, line);
      // An ASCII query once more in the list whose items with bytes above
      // 127 are put out of reach by ASCII ones (a list of ASCII items
      // only takes a shorter road).
      auto ascii = [](const std::string& S) {
        return std::all_of(S.begin(), S.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      };
      // In an unsorted list the oracle's index is also an index into base. A result of -1 counts
      // as reachable, since replacing items that did not match leaves nothing to find.
      auto reachable = [&](const std::string& AIndex) {
        Integer i = std::stoi(AIndex);
        return i < 0 || ascii(base[static_cast<std::size_t>(i)]);
      };
      // Sorted lists are left out because their indexes do not point into base. The query has to
      // be ASCII and both items it finds too, or the expected line would no longer apply after the
      // replacement.
      if (!L->Sorted() && ascii(q) && reachable(f[7]) && reachable(f[8])) {
        L->Clear();
        // Each item with a high byte gives way to a placeholder of the byte 7F and its index. That
        // keeps the number of items and the position of all others, so the same oracle line is
        // still the right answer.
        for (std::size_t i = 0; i < base.size(); ++i)
          L->Add(ascii(base[i]) ? base[i] : "\x7F" + std::to_string(i));
        EXPECT_EQ(Prefix(f, 5) + Escape(L->Values(q)) + "\t" + std::to_string(L->IndexOfName(q)) + "\t" +
                      std::to_string(L->IndexOf(q)),
                  line)
            << "ASCII items only";
      }
      ++lines;
      continue;
    }
    ASSERT_EQ(f[0], "sort") << line;
    L->SetCaseSensitive(f[1] == "1");
    for (const auto& s : sortSet) L->Add(s);
    L->Sort();
    got = Prefix(f, 2) + std::to_string(L->Count());
    for (Integer i = 0; i < L->Count(); ++i) got += "\t" + Escape(L->Strings(i));
    if (f[1] == "0") {
      // Ours: without case the lower-case forms are compared (as the
      // platform's library without the wide-string manager does for ASCII),
      // the program above compares the upper-case forms: "_" goes before
      // the letters, "ё" after "я".
      EXPECT_EQ(got, "sort\t0\t=>\t16\t\t space\ta_b\taB\ta\xE9\tline0\tLine1\tline10\tline9\tzebra\tZero\t"
                     "\xC0\xFF\tАпельсин\tЖук\tяблоко\tёж");
    } else {
      EXPECT_EQ(got, line);
    }
    ++lines;
  }
  // Lookup and sort lines both count. A shortened oracle file would otherwise pass, as the loop
  // checks only the lines it gets.
  EXPECT_EQ(lines, 386);
}

TEST(StringList, LookupsOfAsciiNamesAgreeWithTheComparison) {
  // Names of every length around the word of eight bytes, in a list with
  // and without a byte above 127, each looked up in another case.
  for (bool high : {false, true}) {
    auto L = MakeOwned<TStringList>();
    std::vector<std::string> names;
    // Twenty names, from "Z" to nineteen small a's and a "Z", so the lengths run from 1 to 20 and
    // cross both 8 and 16. Each item's value is the length of its name, which makes a hit on the
    // wrong name visible.
    for (int n = 0; n < 20; ++n) names.push_back(std::string(n, 'a') + "Z");
    for (const auto& n : names) L->Add(n + "=" + std::to_string(n.size()));
    // Two bytes that form one Cyrillic letter in UTF-8. They go in last, so the indexes of the
    // ASCII names are the same in both rounds.
    if (high) L->Add("\xD0\x96=high");
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string upper = names[i];
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(L->IndexOfName(upper), static_cast<Integer>(i)) << upper << " " << high;
      EXPECT_EQ(L->Values(upper), std::to_string(names[i].size()));
      EXPECT_EQ(L->IndexOf(upper + "=" + std::to_string(names[i].size())), static_cast<Integer>(i));
      // The first probe differs from the name only in its first letter and the second only by one
      // letter more at the end. They catch a comparison that skips the start or ignores the
      // length.
      EXPECT_EQ(L->IndexOfName("B" + upper.substr(1)), -1);
      EXPECT_EQ(L->IndexOfName(upper + "Z"), -1);
    }
    // Punctuation next to the letters folds to nothing else.
    L->Clear();
    // "@" and "`" differ only in the bit 0x20, just like "A" and "a", and so do "[" and "{".
    // Folding case by setting that bit without first checking for a letter would find "a`" at 0
    // instead of 1.
    L->Add("a@=1");
    L->Add("a`=2");
    L->Add("a[=3");
    L->Add("a{=4");
    EXPECT_EQ(L->IndexOfName("A@"), 0);
    EXPECT_EQ(L->IndexOfName("a`"), 1);
    EXPECT_EQ(L->IndexOfName("A["), 2);
    EXPECT_EQ(L->IndexOfName("a{"), 3);
    // The separator is not part of the name, so a query that includes it finds nothing. The next
    // line checks that the start of a name is not enough either.
    EXPECT_EQ(L->IndexOfName("a{="), -1);
    EXPECT_EQ(L->IndexOfName("a"), -1);
    // A letter as the separator: the name ends at its first small "x".
    L->Clear();
    L->SetNameValueSeparator('x');
    // The separator is matched exactly although names ignore case. This item splits into "aXb" and
    // "c", the next one into "a" and "Xbxc"; treating "X" as a separator too would make both names
    // "a".
    L->Add("aXbxc");
    L->Add("axXbxc");
    EXPECT_EQ(L->IndexOfName("AXB"), 0);
    EXPECT_EQ(L->IndexOfName("A"), 1);
    EXPECT_EQ(L->Values("a"), "Xbxc");
  }
}

// --- Sorted lists, Find, IndexOf ---------------------------------------------

TEST(StringListOracle, SortedAddFindAndSortOrder) {
  const std::map<std::string, TDuplicates> dups = {
      {"dupIgnore", dupIgnore}, {"dupAccept", dupAccept}, {"dupError", dupError}};
  // The list and findInput live across lines. A findlist line builds both, the find lines after it
  // query that list, the indexof lines refill from findInput, and sortedoff changes whatever list
  // the line before left. Reordering the oracle file would change the results.
  TOwned<TStringList> L;
  std::vector<std::string> findInput;
  for (const std::string& line : ReadLines("lists/strings_sorted.out")) {
    auto f = SplitTabs(line);
    const std::string& op = f[0];
    std::string got;
    if (op == "sortedadd") {
      L = MakeOwned<TStringList>();
      L->SetSorted(true);
      L->SetCaseSensitive(f[2] == "1");
      L->SetDuplicates(dups.at(f[1]));
      got = f[0] + "\t" + f[1] + "\t" + f[2];
      std::size_t k = 3;
      for (; f[k] != "=>"; ++k) {
        // A field has the form "text>result". Only the text is taken from it; the result is
        // produced anew by adding that text to the list.
        std::string s = f[k].substr(0, f[k].find('>'));
        std::string r;
        try {
          // The first item is field 3, so k - 2 numbers the items from 1. A refused or ignored
          // item uses up its number, which keeps the numbers of the later ones in step with the
          // oracle.
          r = std::to_string(L->AddObject(s, Num(static_cast<PtrInt>(k - 2))));
        } catch (const RaisedException& e) {
          // An error is recorded as the result of this one item and the loop goes on, so the line
          // also shows that the list stays usable after a refused duplicate.
          r = std::string(e.Object()->ClassName()) + ":" + e.Object()->Message();
        }
        got += "\t" + s + ">" + r;
      }
      got += "\t=>\t" + ItemsWithObjects(L.get());
    } else if (op == "findlist") {
      // The line holds only the sorted outcome, so the original order is recovered from its
      // numbers and played back. The copy is kept for the indexof lines that follow.
      findInput = InsertionOrder(f, 3);
      L = MakeOwned<TStringList>();
      L->SetCaseSensitive(f[1] == "1");
      L->SetDuplicates(dupAccept);
      AddNumbered(L.get(), findInput);
      L->SetSorted(true);
      got = Prefix(f, 2) + ItemsWithObjects(L.get());
    } else if (op == "find" || op == "findnodup") {
      const std::string& probe = op == "find" ? f[2] : f[1];
      // No list position is -7, so a Find that left the index unset would show up in the result.
      // When nothing is found the index is still compared with the oracle's.
      Integer index = -7;
      bool found = L->Find(probe, index);
      got = Prefix(f, op == "find" ? 3 : 2) + (found ? "1" : "0") + "\t" + std::to_string(index);
      if (op == "find") got += "\t" + std::to_string(L->IndexOf(probe));
    } else if (op == "indexof") {
      L = MakeOwned<TStringList>();
      L->SetCaseSensitive(f[1] == "1");
      // This list stays unsorted, in the order the items were first added, with one "A" more at
      // the end, so the index checked is a position in that order.
      Fill(L.get(), findInput);
      L->Add("A");
      got = Prefix(f, 3) + std::to_string(L->IndexOf(f[2]));
    } else if (op == "sort") {
      L = MakeOwned<TStringList>();
      L->SetCaseSensitive(f[1] == "1");
      AddNumbered(L.get(), InsertionOrder(f, 3));
      L->Sort();
      got = Prefix(f, 2) + ItemsWithObjects(L.get());
    } else if (op == "sortedon") {
      // Turning Sorted on keeps the duplicates, whatever Duplicates says.
      L = MakeOwned<TStringList>();
      L->SetCaseSensitive(true);
      L->SetDuplicates(dupError);
      AddNumbered(L.get(), InsertionOrder(f, 2));
      L->SetSorted(true);
      got = Prefix(f, 1) + ItemsWithObjects(L.get());
    } else if (op == "casechange") {
      // Sorted is on before the items arrive, so each goes to its place by the comparison with
      // case. Case sensitivity is then switched off on the sorted list, and the line records the
      // order after that.
      L = MakeOwned<TStringList>();
      L->SetCaseSensitive(true);
      L->SetSorted(true);
      AddNumbered(L.get(), InsertionOrder(f, 2));
      L->SetCaseSensitive(false);
      got = Prefix(f, 1) + ItemsWithObjects(L.get());
    } else if (op == "sortedoff") {
      L->SetSorted(false);
      L->Add("0");
      got = Prefix(f, 1) + ItemsWithObjects(L.get());
    } else {
      ADD_FAILURE() << "unknown oracle line " << line;
    }
    // These two lines sort items that may hold equal texts, so ties are compared as sets. The
    // others, plain sort among them, have to match to the letter.
    if (op == "findlist" || op == "sortedon")
      ExpectSameUpToTies(got, line, L->CaseSensitive());
    else
      EXPECT_EQ(got, line);
  }
}

TEST(ListOracle, SortWithTies) {
  // The inputs come from the oracle's linear congruential sequence.
  std::uint32_t seed = 42;
  auto rnd = [&](std::uint32_t N) {
    // The product relies on unsigned 32-bit wraparound. From 42 the first call makes the seed
    // 3397979675, its upper half is 51849, and 51849 % 40 is 9, so the first list gets 10 items.
    // Each call moves the sequence on, so an extra or reordered call would change all later
    // inputs.
    seed = seed * 1103515245u + 12345u;
    return static_cast<PtrInt>((seed >> 16) % N);
  };
  auto lines = ReadLines("lists/list_sort.out");
  // Two lines for each of the 30 rounds: the pointer list's at 2 * t and the string list's right
  // after it.
  ASSERT_EQ(lines.size(), 60u);
  for (std::size_t t = 0; t < 30; ++t) {
    auto n = rnd(40) + 1;
    auto L = MakeOwned<TList>();
    auto S = MakeOwned<TStringList>();
    for (PtrInt i = 0; i < n; ++i) {
      L->Add(P(rnd(60)));
      // The string list gets the same numbers as text. Its objects hold the position at which each
      // was added, which the check of the ties below needs.
      S->AddObject(std::to_string(reinterpret_cast<PtrInt>(L->Items(static_cast<Integer>(i)))),
                   Num(i + 1));
    }
    // Only the tens are compared, so 31 and 38 count as equal. That creates many ties among values
    // below 60.
    L->Sort([](void* A, void* B) {
      return static_cast<Integer>(reinterpret_cast<PtrInt>(A) / 10 - reinterpret_cast<PtrInt>(B) / 10);
    });
    S->CustomSort([](TStringList* AList, Integer A, Integer B) {
      return std::stoi(AList->Strings(A)) / 10 - std::stoi(AList->Strings(B)) / 10;
    });
    std::string l = "L", s = "S";
    for (Integer i = 0; i < L->Count(); ++i) {
      l += " " + std::to_string(reinterpret_cast<PtrInt>(L->Items(i)));
      s += " " + S->Strings(i);
    }
    // The pointer list has to match exactly, ties included, so its sort must leave equal elements
    // in the same order as the platform's. A different algorithm, even a correct or a stable one,
    // could fail here.
    EXPECT_EQ(l, lines[2 * t]);
    // Equal tens may come in any order from the platform; ours keep the
    // order they had.
    auto tens = [](const std::string& ALine) {
      // Drops the leading letter and keeps only the tens: "S 31 38 7" becomes 3, 3, 0. Lines that
      // differ just within ties become equal.
      std::vector<int> r;
      std::istringstream in(ALine.substr(1));
      for (int v; in >> v;) r.push_back(v / 10);
      return r;
    };
    EXPECT_EQ(tens(s), tens(lines[2 * t + 1]));
    // Comparing neighbours is enough to prove the sort stable: within a run of equal tens the
    // numbers have to rise from each item to the next.
    for (Integer i = 1; i < S->Count(); ++i) {
      if (std::stoi(S->Strings(i)) / 10 == std::stoi(S->Strings(i - 1)) / 10) {
        EXPECT_LT(NumOf(S->Objects(i - 1)), NumOf(S->Objects(i)));
      }
    }
  }
}

// --- Operations, events, errors and owned objects ------------------------------

namespace {

// An item that reports its own destruction, so that a test can see which objects an owning list
// frees and in which order. The log is only pointed to and has to outlive the item.
class TListsItem : public TObject {
  VP_CLASS(TListsItem, TObject)
 public:
  TListsItem(int AN, std::string* ALog) : N(AN), Log(ALog) {}
  void BeforeDestruction() override { *Log += "free" + std::to_string(N) + " "; }
  int N;
  std::string* Log;
};
VP_IMPLEMENT_CLASS(TListsItem)

std::string TrimListText(const std::string& S) {
  // Events are logged with a blank before or after them, and the oracle lines have none at either
  // end. Blanks between events stay; a text of blanks alone becomes empty.
  std::size_t b = S.find_first_not_of(' '), e = S.find_last_not_of(' ');
  return b == std::string::npos ? "" : S.substr(b, e - b + 1);
}

// Mirrors strings_misc.pas: each step prints its result, the events it
// fired and the list afterwards.
class TMiscRun {
 public:
  // M is the source for the addstrings and assign steps, its second item carrying the object 5.
  // Member initialisers run before this body, so the list already exists.
  TMiscRun() {
    M->SetCommaText("m1,m2");
    M->SetObjects(1, Num(5));
  }

  void Changing(TObject*) { Log += '<'; }
  void Change(TObject*) { Log += '>'; }

  // In an owning list each object is read as a TListsItem to get its number. Such a list may
  // therefore hold nothing but TListsItem objects or null here, while in other lists the pointer
  // itself is the number.
  std::string Show() {
    std::string r = std::to_string(L->Count()) + " [";
    for (Integer i = 0; i < L->Count(); ++i) {
      if (i > 0) r += ' ';
      r += Escape(L->Strings(i));
      if (TObject* o = L->Objects(i))
        r += "/" + std::to_string(L->OwnsObjects() ? static_cast<TListsItem*>(o)->N : NumOf(o));
    }
    return r + "]";
  }

  // The handlers are taken off first so the setup fires no events, and sorting is turned off so
  // the items keep the order given. "a,b,c" becomes a/1 b/2 c/3. OwnsObjects is left as it is, so
  // a non-empty fill must not follow an owned step: the numbers are no real objects.
  void Fill(const std::string& S) {
    L->OnChange = nullptr;
    L->OnChanging = nullptr;
    L->SetSorted(false);
    L->Clear();
    L->SetCommaText(S);
    for (Integer i = 0; i < L->Count(); ++i) L->SetObjects(i, Num(i + 1));
    L->OnChange = MakeMethod<&TMiscRun::Change>(this);
    L->OnChanging = MakeMethod<&TMiscRun::Changing>(this);
    Log.clear();
  }

  void FillOwned() {
    Fill("");
    L->SetOwnsObjects(true);
    L->AddObject("a", new TListsItem(1, &Log));
    L->AddObject("b", new TListsItem(2, &Log));
    L->AddObject("c=d", new TListsItem(3, &Log));
    // Fill has attached the handlers again, so the AddObject calls above have logged events. They
    // belong to the setup and are dropped.
    Log.clear();
  }

  // Builds one oracle line: the step, its result or error text, the events in braces and the list
  // afterwards. A failing "move 0 count" gives the error, then {<>}, then 3 [a/1 b/2 c/3]. The log
  // is cleared for the next step, since "-" steps call no Fill.
  std::string Run(const std::string& AStep, const std::function<std::string()>& AAction) {
    std::string r;
    try {
      r = AAction();
    } catch (const RaisedException& e) {
      r = ErrorText(e);
    }
    std::string line = AStep + "\t=>\t" + r + "\t{" + TrimListText(Log) + "}\t" + Show();
    Log.clear();
    return line;
  }

  TOwned<TStringList> L = MakeOwned<TStringList>();
  TOwned<TStringList> M = MakeOwned<TStringList>();
  // Owned items write here when they are freed, and as the last member this is destroyed before
  // the lists. The list may hold no such items by then; the final step sees to that by replacing
  // it.
  std::string Log;
};

}  // namespace

TEST(StringListOracle, OperationsEventsErrorsAndOwnedObjects) {
  TMiscRun t;
  // These adapters turn an action without a result, or with a numeric one, into the function
  // returning text that Step wants. They copy the action, whose references to the test's variables
  // remain valid through the loop.
  auto none = [](auto AAction) {
    return [AAction] {
      AAction();
      return std::string();
    };
  };
  auto num = [](auto AAction) { return [AAction] { return std::to_string(AAction()); }; };
  struct Step {
    std::string Fill;  // "-": keep the list, "owned": the list of owned items
    std::string Name;
    std::function<std::string()> Action;
  };
  auto& l = t.L;  // the "owned free" step replaces the list
  // The order is that of the oracle file, as step i is compared with line i. Steps marked "-" also
  // depend on the ones before them, and the owned steps come last because Fill does not turn
  // ownership off.
  const std::vector<Step> steps = {
      {"a,b,c", "add", num([&] { return l->Add("x"); })},
      {"a,b,c", "addobject", num([&] { return l->AddObject("o", Num(7)); })},
      {"a,b,c", "append", none([&] { l->Append("app"); })},
      {"a,b,c", "addpair", none([&] { l->AddPair("n", "v"); })},
      {"a,b,c", "addtext", none([&] { l->AddText("t1\r\nt2"); })},
      {"a,b,c", "insert 1", none([&] { l->Insert(1, "x"); })},
      {"a,b,c", "insertobject 0", none([&] { l->InsertObject(0, "o", Num(8)); })},
      {"a,b,c", "insert count", none([&] { l->Insert(l->Count(), "x"); })},
      {"a,b,c", "insert count+1", none([&] { l->Insert(l->Count() + 1, "x"); })},
      {"a,b,c", "insert -1", none([&] { l->Insert(-1, "x"); })},
      {"a,b,c", "delete 1", none([&] { l->Delete(1); })},
      {"a,b,c", "delete count", none([&] { l->Delete(l->Count()); })},
      {"a,b,c", "put 1", none([&] { l->SetStrings(1, "x"); })},
      {"a,b,c", "put same", none([&] { l->SetStrings(1, l->Strings(1)); })},
      {"a,b,c", "put count", none([&] { l->SetStrings(l->Count(), "x"); })},
      {"a,b,c", "get count", [&] { return l->Strings(l->Count()); }},
      {"a,b,c", "get -1", [&] { return l->Strings(-1); }},
      {"a,b,c", "putobject 1", none([&] { l->SetObjects(1, Num(9)); })},
      {"a,b,c", "getobject count", num([&] { return NumOf(l->Objects(l->Count())); })},
      {"a,b,c", "putobject count", none([&] { l->SetObjects(l->Count(), nullptr); })},
      {"a,b,c", "exchange 0 2", none([&] { l->Exchange(0, 2); })},
      {"a,b,c", "exchange 1 1", none([&] { l->Exchange(1, 1); })},
      {"a,b,c", "exchange 0 count", none([&] { l->Exchange(0, l->Count()); })},
      {"a,b,c", "exchange -1 0", none([&] { l->Exchange(-1, 0); })},
      {"a,b,c", "move 0 2", none([&] { l->Move(0, 2); })},
      {"a,b,c", "move 2 0", none([&] { l->Move(2, 0); })},
      {"a,b,c", "move 1 1", none([&] { l->Move(1, 1); })},
      {"a,b,c", "move count 0", none([&] { l->Move(l->Count(), 0); })},
      {"a,b,c", "move 0 count", none([&] { l->Move(0, l->Count()); })},
      {"a,b,c", "clear", none([&] { l->Clear(); })},
      {"", "clear empty", none([&] { l->Clear(); })},
      {"a,b,c", "settext", none([&] { l->SetText("p\nq"); })},
      {"a,b,c", "settext same", none([&] { l->SetText(l->Text()); })},
      {"a,b,c", "setcomma", none([&] { l->SetCommaText("p,q"); })},
      {"a,b=1,c", "setvalue", none([&] { l->SetValues("b", "v"); })},
      {"a,b,c", "addstrings", none([&] { l->AddStrings(t.M.get()); })},
      {"a,b,c", "assign", none([&] { l->Assign(t.M.get()); })},
      {"c,a,b", "sort", none([&] { l->Sort(); })},
      {"c,a,b", "sorted on", none([&] { l->SetSorted(true); })},
      {"-", "sorted add", num([&] { return l->Add("bb"); })},
      {"-", "sorted add dup", num([&] {
         // The list holds "b" by now, so this shows what Add returns for a duplicate that is
         // ignored.
         l->SetDuplicates(dupIgnore);
         return l->Add("b");
       })},
      {"-", "sorted insert", none([&] { l->Insert(0, "x"); })},
      {"-", "sorted put", none([&] { l->SetStrings(0, "x"); })},
      {"-", "sorted exchange", none([&] { l->Exchange(0, 1); })},
      {"-", "sorted sort", none([&] { l->Sort(); })},
      {"-", "sorted off", none([&] { l->SetSorted(false); })},
      {"-", "unsorted find", [&] {
         Integer i;
         return std::string(l->Find("b", i) ? "True" : "False");
       }},
      {"a,b,c", "update", none([&] {
         // One update nested in another, with an addition and a deletion inside, to see how often
         // the events fire.
         l->BeginUpdate();
         l->Add("x");
         l->BeginUpdate();
         l->Delete(0);
         l->EndUpdate();
         // Marks the point between the inner and the outer EndUpdate, so the log tells which of
         // the two fired the change event.
         t.Log += '|';
         l->EndUpdate();
       })},
      {"a,b,c", "empty update", none([&] {
         l->BeginUpdate();
         l->EndUpdate();
       })},
      {"a,b,c", "indexofobject", [&] {
         return std::to_string(l->IndexOfObject(Num(2))) + " " +
                std::to_string(l->IndexOfObject(nullptr));
       }},
      {"a,b,c", "capacity 1", num([&] {
         // The list holds three items, so the capacity asked for is below the count.
         l->SetCapacity(1);
         return l->Capacity();
       })},
      {"a,b,c", "capacity -1", none([&] { l->SetCapacity(-1); })},
      {"owned", "owned delete", none([&] { l->Delete(0); })},
      {"owned", "owned putobject", none([&] { l->SetObjects(0, new TListsItem(5, &t.Log)); })},
      {"owned", "owned put", none([&] { l->SetStrings(0, "r"); })},
      {"owned", "owned exchange", none([&] { l->Exchange(0, 1); })},
      {"owned", "owned move", none([&] { l->Move(0, 1); })},
      {"owned", "owned clear", none([&] { l->Clear(); })},
      {"owned", "owned settext", none([&] { l->SetText("z"); })},
      {"owned", "owned setvaluefromindex", none([&] { l->SetValueFromIndex(0, ""); })},
      {"owned", "owned assign", none([&] {
         // M's second object is the plain number 5. It has to go before an owning list takes it
         // over, because Show would read it as a TListsItem and the list might free it.
         t.M->SetObjects(1, nullptr);
         l->Assign(t.M.get());
       })},
      {"owned", "owned free", none([&] { l = MakeOwned<TStringList>(); })},
  };
  // Where we differ on purpose: a failed Move leaves the list as it was
  // (the platform has already deleted the item when the new index fails).
  const std::map<std::string, std::string> deviations = {
      {"move 0 count",
       "move 0 count\t=>\tEStringListError: List index (3) out of bounds\t{<>}\t3 [a/1 b/2 c/3]"}};
  auto lines = ReadLines("lists/strings_misc.out");
  // Fatal, because the loop below indexes the oracle lines by step.
  ASSERT_EQ(lines.size(), steps.size());
  std::vector<TObject*> leftovers;  // owned items replaced through Objects[] are not freed
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.Fill == "owned")
      t.FillOwned();
    else if (s.Fill != "-")
      t.Fill(s.Fill);
    // Remembered before the step runs, as the list no longer refers to it afterwards.
    TObject* replaced = s.Name == "owned putobject" ? l->Objects(0) : nullptr;
    std::string line = t.Run(s.Name, s.Action);
    if (replaced) leftovers.push_back(replaced);
    auto dev = deviations.find(s.Name);
    EXPECT_EQ(line, dev != deviations.end() ? dev->second : lines[i]);
    if (s.Name == "owned assign") l->SetOwnsObjects(false);
  }
  // The objects write "free" to the log of t as they go, so this has to happen while t still
  // exists.
  for (TObject* o : leftovers) o->Free();
}

// --- TList ---------------------------------------------------------------------

namespace {

// Records each notification the list sends, in order. Log has to be set before the first item is
// added, because Notify writes through it without a check.
class TLogList : public TList {
  VP_CLASS(TLogList, TList)
 public:
  std::string* Log = nullptr;

 protected:
  void Notify(void* AItem, TListNotification AAction) override {
    // Indexed by the enumeration's value, so the order of these names has to follow that of
    // TListNotification.
    static const char* const names[] = {"added", "extracted", "deleted"};
    *Log += std::string(" ") + names[AAction] + ":" + std::to_string(reinterpret_cast<PtrInt>(AItem));
  }
};
VP_IMPLEMENT_CLASS(TLogList)

std::string Show(TList* L) {
  std::string r = std::to_string(L->Count()) + " [";
  for (Integer i = 0; i < L->Count(); ++i) {
    if (i > 0) r += ' ';
    r += std::to_string(reinterpret_cast<PtrInt>(L->Items(i)));
  }
  return r + "]";
}

// Both the Clear and the Add calls notify, which is why the fill helper of the test empties the
// log afterwards.
void FillList(TList* L, std::initializer_list<PtrInt> AValues) {
  L->Clear();
  for (PtrInt v : AValues) L->Add(P(v));
}

}  // namespace

TEST(ListOracle, OperationsNotificationsAndErrors) {
  std::string log;
  auto* L = new TLogList();
  // Owns the list, while L stays a plain pointer for the lambdas. The log is declared earlier and
  // so outlives the list, which still notifies when it is destroyed.
  TOwned<TLogList> release(L);
  L->Log = &log;
  auto A = MakeOwned<TList>(), B = MakeOwned<TList>();
  std::vector<std::string> got;
  auto fill = [&](std::initializer_list<PtrInt> AValues) {
    FillList(L, AValues);
    log.clear();
  };
  // Every call appends one line in the oracle's form, and the comparison waits until the end. The
  // number and order of the run calls therefore have to match the oracle file.
  auto run = [&](const std::string& AStep, const std::function<std::string()>& AAction) {
    std::string r;
    try {
      r = AAction();
    } catch (const RaisedException& e) {
      r = ErrorText(e);
    }
    got.push_back(AStep + "\t=>\t" + r + "\t{" + TrimListText(log) + "}\t" + Show(L));
    log.clear();
  };
  auto none = [](auto AAction) {
    return [AAction] {
      AAction();
      return std::string();
    };
  };
  auto str = [](PtrInt N) { return std::to_string(N); };
  auto ptr = [](void* p) { return std::to_string(reinterpret_cast<PtrInt>(p)); };

  // A fill starts a fresh group, and the runs up to the next fill build on each other. After the
  // first four here the list is 8 1 2 3 7 0 9, where 0 is the nil pointer, and the refused insert
  // has to leave it so.
  fill({1, 2, 3});
  run("add", [&] { return str(L->Add(P(7))); });
  run("add nil", [&] { return str(L->Add(nullptr)); });
  run("insert 0", none([&] { L->Insert(0, P(8)); }));
  run("insert count", none([&] { L->Insert(L->Count(), P(9)); }));
  run("insert count+1", none([&] { L->Insert(L->Count() + 1, P(9)); }));
  fill({1, 2, 3, 4});
  run("delete 1", none([&] { L->Delete(1); }));
  run("delete -1", none([&] { L->Delete(-1); }));
  run("delete count", none([&] { L->Delete(L->Count()); }));
  fill({1, 2, 3, 2});
  run("remove 2", [&] { return str(L->Remove(P(2))); });
  run("remove 5", [&] { return str(L->Remove(P(5))); });
  fill({1, 2, 3, 2});
  run("extract 2", [&] { return ptr(L->Extract(P(2))); });
  run("extract 5", [&] { return ptr(L->Extract(P(5))); });
  fill({1, 2, 3, 2});
  run("indexof 2", [&] { return str(L->IndexOf(P(2))); });
  run("indexof 5", [&] { return str(L->IndexOf(P(5))); });
  fill({1, 2, 3, 4});
  run("exchange 0 2", none([&] { L->Exchange(0, 2); }));
  run("exchange 0 count", none([&] { L->Exchange(0, L->Count()); }));
  fill({1, 2, 3, 4});
  run("move 0 2", none([&] { L->Move(0, 2); }));
  fill({1, 2, 3, 4});
  run("move 3 1", none([&] { L->Move(3, 1); }));
  run("move count 0", none([&] { L->Move(L->Count(), 0); }));
  run("move 0 count", none([&] { L->Move(0, L->Count()); }));
  fill({1, 2, 3});
  run("put 1", none([&] { L->SetItems(1, P(6)); }));
  run("put same", none([&] { L->SetItems(1, L->Items(1)); }));
  run("put count", none([&] { L->SetItems(L->Count(), P(6)); }));
  run("get count", [&] { return ptr(L->Items(L->Count())); });
  run("get -1", [&] { return ptr(L->Items(-1)); });
  fill({1, 2, 3});
  // Growing to 5 adds nil items and shrinking to 1 leaves only the first. The step after that
  // starts from this one item, which is why its expected line ends in "1 [1]".
  run("count 5", none([&] { L->SetCount(5); }));
  run("count 1", none([&] { L->SetCount(1); }));
  run("count -1", none([&] { L->SetCount(-1); }));
  fill({1, 2, 3});
  run("capacity 1", [&] {
    L->SetCapacity(1);
    return str(L->Capacity());
  });
  run("capacity -1", none([&] { L->SetCapacity(-1); }));
  // Zeros are nil pointers, at the start, in the middle and at the end, so packing has to close
  // gaps in all three places.
  fill({0, 1, 0, 2, 0});
  run("pack", none([&] { L->Pack(); }));
  fill({3, 1, 2});
  run("first last", [&] { return ptr(L->First()) + " " + ptr(L->Last()); });
  run("sort", none([&] {
    L->Sort([](void* a, void* b) {
      return static_cast<Integer>(reinterpret_cast<PtrInt>(b) - reinterpret_cast<PtrInt>(a));
    });
  }));
  run("clear", none([&] { L->Clear(); }));
  run("first last empty", [&] { return ptr(L->First()) + " " + ptr(L->Last()); });
  run("pack empty", none([&] { L->Pack(); }));
  run("expand", none([&] { L->Expand(); }));
  const std::pair<TListAssignOp, const char*> ops[] = {
      {laCopy, "copy"}, {laAnd, "and"},           {laOr, "or"},
      {laXor, "xor"},   {laSrcUnique, "srcunique"}, {laDestUnique, "destunique"}};
  for (bool withB : {false, true})
    for (const auto& [opEntry, name] : ops) {
      // Before C++20 a lambda cannot capture a structured binding, so it gets an ordinary copy.
      const TListAssignOp op = opEntry;
      fill({1, 2, 3, 2});
      // The inputs overlap on purpose: 2 is in both the list and A, 1 in the list and B, 5 in A
      // and B, and 2 and 4 occur twice. All three lists are refilled for each operation, since the
      // one before may have changed them.
      FillList(A.get(), {2, 4, 4, 5});
      FillList(B.get(), {5, 1, 6});
      std::string step = std::string("assign ") + name + (withB ? " B" : "");
      run(step, none([&] { L->Assign(A.get(), op, withB ? B.get() : nullptr); }));
    }
  fill({1, 2});
  // After this L points to a destroyed object. The last line is therefore put together by hand
  // from the log alone, without run, which would show the list.
  release.reset();
  got.push_back("free\t=>\t\t{" + TrimListText(log) + "}");

  // Where we differ on purpose: a negative Count is refused before any
  // item is deleted (the platform empties the list, then raises).
  const std::map<std::string, std::string> deviations = {
      {"count -1", "count -1\t=>\tEListError: List index (-1) out of bounds\t{}\t1 [1]"}};
  auto lines = ReadLines("lists/pointer_list.out");
  ASSERT_EQ(got.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string step = lines[i].substr(0, lines[i].find('\t'));
    auto dev = deviations.find(step);
    EXPECT_EQ(got[i], dev != deviations.end() ? dev->second : lines[i]);
  }
}

TEST(List, CapacityGrowsAsThePlatformsAndIsBounded) {
  auto L = MakeOwned<TList>();
  std::vector<Integer> seen;
  for (int i = 0; i < 300; ++i) {
    L->Add(nullptr);
    // Notes a capacity only when it differs from the last one, so the vector is the sequence of
    // growth steps.
    if (seen.empty() || seen.back() != L->Capacity()) seen.push_back(L->Capacity());
  }
  // The steps are 4 up to 12, then 16 up to 140, then a quarter of the capacity rounded down: 140
  // + 35 is 175, 175 + 43 is 218, 218 + 54 is 272, and 272 + 68 is 340, which holds the 300 items.
  EXPECT_EQ(seen, (std::vector<Integer>{4, 8, 12, 28, 44, 60, 76, 92, 108, 124, 140, 175, 218,
                                        272, 340}));
  try {
    L->SetCapacity(MaxListSize + 1);
    FAIL();
  } catch (const RaisedException& e) {
    EXPECT_EQ(ErrorText(e), "EListError: List capacity (134217728) exceeded.");
  }
  try {
    L->SetCount(MaxListSize + 1);
    FAIL();
  } catch (const RaisedException& e) {
    EXPECT_EQ(ErrorText(e), "EListError: List count (134217728) out of bounds.");
  }
  // Both refused calls have to leave the items in place.
  EXPECT_EQ(L->Count(), 300);
}

// --- Our own rules -------------------------------------------------------------

TEST(StringList, CapacityGrowsAsThePlatformsAndIsBounded) {
  auto L = MakeOwned<TStringList>();
  std::vector<Integer> seen;
  for (int i = 0; i < 1000; ++i) {
    L->Add("");
    if (seen.empty() || seen.back() != L->Capacity()) seen.push_back(L->Capacity());
  }
  // String lists grow by their own rule: fourfold up to 256, then by a quarter rounded down, so
  // 625 + 156 is 781 and 976 + 244 is 1220, the first capacity that holds 1000 items.
  EXPECT_EQ(seen, (std::vector<Integer>{4, 16, 64, 256, 320, 400, 500, 625, 781, 976, 1220}));
  L->Clear();
  EXPECT_EQ(L->Capacity(), 0);
  // The platform accepts any size here; we keep the pointer list's bound.
  EXPECT_THROW(L->SetCapacity(MaxListSize + 1), RaisedException);
}

TEST(StringList, UnicodeCaseInsensitiveMatchingAndOrder) {
  auto L = MakeOwned<TStringList>();
  L->SetCommaText("Яблоко,ёж,Ёлка,апельсин,Äpfel,zebra,Öl");
  EXPECT_EQ(L->IndexOf("яблоко"), 0);
  EXPECT_EQ(L->IndexOf("ЁЖ"), 1);
  EXPECT_EQ(L->IndexOf("äPFEL"), 4);
  L->SetCaseSensitive(true);
  EXPECT_EQ(L->IndexOf("яблоко"), -1);
  EXPECT_EQ(L->IndexOf("Яблоко"), 0);
  L->SetCaseSensitive(false);
  // Lower-cased code point order: Latin, then Latin-1 letters, then
  // Cyrillic (а..я), then ё.
  L->Sort();
  EXPECT_EQ(L->CommaText(), "zebra,Äpfel,Öl,апельсин,Яблоко,ёж,Ёлка");
  L->SetSorted(true);
  Integer i = -1;
  EXPECT_TRUE(L->Find("ЯБЛОКО", i));
  // Counting from 0 the sorted order is zebra, Äpfel, Öl, апельсин, Яблоко.
  EXPECT_EQ(i, 4);
  L->SetDuplicates(dupError);
  EXPECT_THROW(L->Add("ёлка"), RaisedException);
  // Names and values compare the same way.
  L->SetSorted(false);
  L->SetText("Ключ=значение\nkey=value");
  EXPECT_EQ(L->Values("КЛЮЧ"), "значение");
  EXPECT_EQ(L->IndexOfName("KEY"), 1);
  // Bytes that are not UTF-8 compare as themselves.
  L->SetText(std::string("a\xC3") + "\nA\xC3");
  // C3 opens a two-byte UTF-8 sequence that never comes. The letter before it still folds, so the
  // first item matches although the query has a capital A.
  EXPECT_EQ(L->IndexOf(std::string("A\xC3")), 0);
}

TEST(StringList, OwnedObjectsFreedElsewhereAreNotFreedTwice) {
  // Taken before the first object is created, so that after the list is gone the count shows
  // neither a leak nor an object counted down twice.
  std::size_t before = LiveObjectCount();
  std::string log;
  auto L = MakeOwned<TStringList>();
  L->SetOwnsObjects(true);
  auto* a = new TListsItem(1, &log);
  L->AddObject("a", a);
  L->AddObject("b", new TListsItem(2, &log));
  a->Free();  // a script may free an object the list still holds
  L->Delete(0);
  L.reset();
  // "free1" comes from the direct Free and must not come again from Delete, which still finds the
  // dead object in the list. "free2" comes from destroying the list.
  EXPECT_EQ(log, "free1 free2 ");
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(StringList, EventHandlersThatChangeTheListCannotBreakIt) {
  auto L = MakeOwned<TStringList>();
  L->SetCommaText("a,b,c");
  // OnChanging empties the list before each change goes ahead.
  struct TClearer {
    TStringList* List;
    void Changing(TObject*) {
      // The handler takes itself off first, otherwise the Clear below would call it again.
      List->OnChanging = nullptr;
      List->Clear();
    }
  } clearer{L.get()};
  using Action = std::function<void()>;
  // Every index here is valid for three items and invalid for an empty list. An operation that
  // checked its index only before calling OnChanging would go on with a position that no longer
  // exists.
  const std::pair<const char*, Action> actions[] = {
      {"delete", [&] { L->Delete(2); }},
      {"put", [&] { L->SetStrings(2, "x"); }},
      {"putobject", [&] { L->SetObjects(2, nullptr); }},
      {"exchange", [&] { L->Exchange(0, 2); }},
      {"insert", [&] { L->Insert(3, "x"); }},
      {"move", [&] { L->Move(0, 2); }},
  };
  for (auto& [name, action] : actions) {
    // The handler has to be off during the refill, or it would run during the setup instead of in
    // the action under test.
    L->OnChanging = nullptr;
    L->SetCommaText("a,b,c");
    L->OnChanging = MakeMethod<&TClearer::Changing>(&clearer);
    EXPECT_THROW(action(), RaisedException) << name;
    EXPECT_EQ(L->Count(), 0) << name;
  }
}

TEST(StringList, CustomSortSurvivesABadComparison) {
  auto L = MakeOwned<TStringList>();
  // 7919 and 200 have no common factor, so the numbers 0 to 199 each appear once, in scattered
  // order: 0, 119, 38 and so on.
  for (int i = 0; i < 200; ++i) L->Add(std::to_string(i * 7919 % 200));
  // Not an order at all.
  int calls = 0;
  // Returns 0, 1, -1 in turn whatever the items are. No particular order can be expected, only
  // that the sort ends and no item gets lost.
  L->CustomSort([&](TStringList*, Integer, Integer) { return (++calls % 3) - 1; });
  EXPECT_EQ(L->Count(), 200);
  // A comparison that raises leaves the list as it was.
  std::string before = L->CommaText();
  EXPECT_THROW(L->CustomSort([](TStringList* AList, Integer, Integer) -> Integer {
    // Index -1 is out of range, so the exception leaves from inside the comparison, in the middle
    // of the sort.
    return AList->Strings(-1).empty();
  }),
               RaisedException);
  EXPECT_EQ(L->CommaText(), before);
  // And a sane one sorts by it.
  L->SetCommaText("3,1,2");
  L->CustomSort([](TStringList* AList, Integer A, Integer B) {
    return std::stoi(AList->Strings(B)) - std::stoi(AList->Strings(A));
  });
  EXPECT_EQ(L->CommaText(), "3,2,1");
}

TEST(StringList, AssignCopiesTextSettingsButNotOrderingOnes) {
  auto S = MakeOwned<TStringList>();
  S->SetDelimiter(';');
  S->SetQuoteChar('\'');
  S->SetNameValueSeparator(':');
  S->SetStrictDelimiter(true);
  S->SetAlwaysQuote(true);
  S->SetLineBreak("|");
  S->SetSkipLastLineBreak(true);
  S->SetWriteBOM(true);
  S->SetCaseSensitive(true);
  S->SetSorted(true);
  S->AddObject("b", Num(2));
  S->AddObject("a", Num(1));
  auto T = MakeOwned<TStringList>();
  T->SetSorted(true);
  T->Add("z");
  T->Assign(S.get());
  EXPECT_EQ(T->Delimiter(), ';');
  EXPECT_EQ(T->QuoteChar(), '\'');
  EXPECT_EQ(T->NameValueSeparator(), ':');
  EXPECT_TRUE(T->StrictDelimiter());
  // AlwaysQuote stays off although the source had it on, and so does CaseSensitive further down,
  // while the delimiter, quote, separator and line break settings are taken over.
  EXPECT_FALSE(T->AlwaysQuote());
  EXPECT_EQ(T->LineBreak(), "|");
  EXPECT_TRUE(T->SkipLastLineBreak());
  EXPECT_TRUE(T->WriteBOM());
  EXPECT_FALSE(T->CaseSensitive());
  // The source was sorted, so "b" and "a" were stored as a, b. The copied line break "|" joins
  // them, the copied SkipLastLineBreak leaves none at the end, and the old "z" is gone.
  EXPECT_EQ(T->Text(), "a|b");
  EXPECT_EQ(NumOf(T->Objects(1)), 2);
}

TEST(StringList, LoadsUtf16TextAsUtf8AndSavesItBack) {
  // Little-endian UTF-16 after its byte order mark: two Cyrillic letters, a line feed and one
  // character written as a surrogate pair. The length is given because the text contains zero
  // bytes, at which a plain C string would end.
  auto in = MakeOwned<TStringStream>(std::string("\xFF\xFE\x1F\x04\x40\x04\n\x00\x3D\xD8\x00\xDE", 12));
  auto L = MakeOwned<TStringList>();
  L->LoadFromStream(in.get());
  EXPECT_EQ(L->Text(), "Пр\n\xF0\x9F\x98\x80\n");
  auto out = MakeOwned<TStringStream>();
  L->SaveToStream(out.get());
  // Saving names no encoding, so the list has to remember the one it loaded. The output is two
  // bytes longer than the input because the last line now ends in a line break as well.
  EXPECT_EQ(out->DataString(),
            std::string("\xFF\xFE\x1F\x04\x40\x04\n\x00\x3D\xD8\x00\xDE\n\x00", 14));
}

namespace {
// The least a TStrings descendant provides; everything else comes from
// TStrings itself.
class TPlainStrings : public TStrings {
  VP_CLASS(TPlainStrings, TStrings)
 public:
  void Insert(Integer AIndex, const AnsiString& S) override {
    // An index equal to the count is allowed and appends, unlike in Check. IndexError has to
    // raise, since the next line uses the index without another test.
    if (AIndex < 0 || AIndex > Count()) IndexError(AIndex);
    FItems.insert(FItems.begin() + AIndex, {S, nullptr});
  }
  void Delete(Integer AIndex) override {
    Check(AIndex);
    FItems.erase(FItems.begin() + AIndex);
  }
  void Clear() override { FItems.clear(); }

 protected:
  Integer GetCount() const override { return static_cast<Integer>(FItems.size()); }
  AnsiString Get(Integer AIndex) const override {
    Check(AIndex);
    return FItems[AIndex].first;
  }
  TObject* GetObject(Integer AIndex) const override {
    Check(AIndex);
    return FItems[AIndex].second;
  }
  void PutObject(Integer AIndex, TObject* AObject) override {
    Check(AIndex);
    FItems[AIndex].second = AObject;
  }

 private:
  // Used where an existing item is needed, so the count itself is already out of range here.
  void Check(Integer AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
  }
  std::vector<std::pair<AnsiString, TObject*>> FItems;
};
VP_IMPLEMENT_CLASS(TPlainStrings)
}  // namespace

TEST(Strings, DescendantsGetTheGeneralOperations) {
  auto L = MakeOwned<TPlainStrings>();
  L->SetText("a=1\nb=2\nc=3");
  L->SetObjects(0, Num(1));
  L->SetStrings(0, "A=9");  // replaced through Delete and Insert, object kept
  EXPECT_EQ(NumOf(L->Objects(0)), 1);
  // From A=9, b=2, c=3 the exchange makes c=3, b=2, A=9, and the move then makes b=2, c=3, A=9.
  // The object 1 travels with its text from index 0 to 2.
  L->Exchange(0, 2);
  L->Move(0, 1);
  EXPECT_EQ(L->CommaText(), "b=2,c=3,A=9");
  EXPECT_EQ(NumOf(L->Objects(2)), 1);
  EXPECT_EQ(L->Values("a"), "9");
  L->SetValues("b", "x");
  EXPECT_EQ(L->IndexOf("B=X"), 0);
  EXPECT_THROW(L->Exchange(0, 3), RaisedException);
  auto S = MakeOwned<TStringList>();
  S->Assign(L.get());
  EXPECT_EQ(S->Text(), "b=x\nc=3\nA=9\n");
}

TEST(Strings, AssignFromAnythingButStringsRaises) {
  auto L = MakeOwned<TStringList>();
  // This local hides the helper function P for the rest of the test.
  auto P = MakeOwned<TPersistent>();
  try {
    L->Assign(P.get());
    FAIL();
  } catch (const RaisedException& e) {
    EXPECT_EQ(ErrorText(e), "EConvertError: Cannot assign a TPersistent to a TStringList.");
  }
  try {
    L->Assign(nullptr);
    FAIL();
  } catch (const RaisedException& e) {
    EXPECT_EQ(ErrorText(e), "EConvertError: Cannot assign a Nil to a TStringList.");
  }
  L->Add("kept");
  // Assigning a list to itself has to keep its items; clearing the target before reading the
  // source would lose them.
  L->Assign(L.get());
  EXPECT_EQ(L->Text(), "kept\n");
}
