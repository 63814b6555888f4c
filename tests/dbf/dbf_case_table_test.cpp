// The case table of text indexes: every table level in both Cyrillic code
// pages, every kind of text tag, names of one letter, of half and of the
// whole field's width, at one, two and ten index pages.  Per case: the keys
// the command-line driver lists (the whole name, folded as the tag folds),
// its check of every tag, RecordCount against a walk, SearchKey of the full
// key, and Locate with and without loCaseInsensitive.  One process builds
// every table; the driver runs once per table for its keys and once for its
// check.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_messages.h"
#include "tests/dbf/dbf_test_util.h"

// Named, not anonymous: the tests are compiled in batches, and the helpers
// of other files have the same names.
namespace dbf_case_table {

constexpr Integer kWidth = 14;

// The 33 letters in both cases, so that the test knows both forms of a name
// without folding text itself.
const std::vector<std::string> kUpper{"А", "Б", "В", "Г", "Д", "Е", "Ё", "Ж", "З", "И", "Й",
                                      "К", "Л", "М", "Н", "О", "П", "Р", "С", "Т", "У", "Ф",
                                      "Х", "Ц", "Ч", "Ш", "Щ", "Ъ", "Ы", "Ь", "Э", "Ю", "Я"};
const std::vector<std::string> kLower{"а", "б", "в", "г", "д", "е", "ё", "ж", "з", "и", "й",
                                      "к", "л", "м", "н", "о", "п", "р", "с", "т", "у", "ф",
                                      "х", "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я"};
// "Константин": names of half and whole width differ only past it.
const std::vector<int> kStem{11, 15, 14, 18, 19, 0, 14, 19, 9, 14};

// A name as letters; Shape 0 capitalised, 1 lower case, 2 upper case.
struct TName {
  std::vector<int> Letters;
  int Shape = 0;
  std::string Text(int AShape) const {
    std::string s;
    for (std::size_t i = 0; i < Letters.size(); ++i) {
      const bool upper = AShape == 2 || (AShape == 0 && i == 0);
      s += (upper ? kUpper : kLower)[static_cast<std::size_t>(Letters[i])];
    }
    return s;
  }
  std::string AsStored() const { return Text(Shape); }
  std::string Upper() const { return Text(2); }
  std::string Lower() const { return Text(1); }
  // Another case of the same letters (a name of one letter in its other case).
  std::string OtherCase() const { return Text(Shape == 2 ? 1 : 2); }
};

// Record i (from 0): one letter, half the width or the whole width, in turn.
TName NameOf(int AIndex) {
  const int group = AIndex / 3;
  TName name;
  name.Shape = group % 3;
  switch (AIndex % 3) {
    case 0: name.Letters = {group % 33}; break;
    case 1: name.Letters = {kStem[0], kStem[1], kStem[2], kStem[3], kStem[4], group / 33 % 33, group % 33}; break;
    default:
      name.Letters = kStem;
      for (int d : {group / 1089 % 33, group / 33 % 33, group % 33, (group * 7) % 33}) name.Letters.push_back(d);
  }
  return name;
}

std::string Padded(std::string AText, std::size_t ALetters) {
  for (std::size_t n = ALetters; n < static_cast<std::size_t>(kWidth); ++n) AText += ' ';
  return AText;
}

enum TTagKind { tkPlain, tkUpper, tkLower, tkCaseInsensitive, tkUnique };
struct TTagCase {
  TTagKind Kind;
  const char* Name;
  const char* Expression;
  TIndexOptions Options;
};
const std::vector<TTagCase> kTags{{tkPlain, "TPLAIN", "NAME", {}},
                                  {tkUpper, "TUPPER", "UPPER(NAME)", {}},
                                  {tkLower, "TLOWER", "LOWER(NAME)", {}},
                                  {tkCaseInsensitive, "TCI", "NAME", {ixCaseInsensitive}},
                                  {tkUnique, "TUNIQ", "NAME", {ixUnique}}};

// The key a tag holds for the name, in UTF-8 with the blanks of the field.
std::string KeyOf(TTagKind AKind, const TName& AName) {
  const std::string text = AKind == tkUpper || AKind == tkCaseInsensitive ? AName.Upper()
                           : AKind == tkLower                          ? AName.Lower()
                                                                       : AName.AsStored();
  return Padded(text, AName.Letters.size());
}

// The entries a tag must hold, as the driver lists them ("key<TAB>recno"):
// every record, or the first of each name for the unique tag.
std::multiset<std::string> Entries(TTagKind AKind, const std::vector<TName>& ANames) {
  std::multiset<std::string> entries;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < ANames.size(); ++i) {
    const std::string key = KeyOf(AKind, ANames[i]);
    if (AKind == tkUnique && !seen.insert(key).second) continue;
    entries.insert(key + "\t" + std::to_string(i + 1));
  }
  return entries;
}

struct TLevelCase {
  Integer Level;
  Byte LanguageId;  // 0 for dBase III, read in the default open code page
  Integer CodePage;
};

// A new table of one field NAME C(14), open exclusively.
TOwned<TxDbf> NameTable(const TTempDir& ADir, const std::string& AName, Integer ALevel, Byte ALanguageId) {
  TOwned<TxDbf> d(new TxDbf(nullptr));
  d->SetFilePath(ADir.Path());
  d->SetTableName(AName);
  d->SetTableLevel(ALevel);
  d->FieldDefs()->Add("NAME", ftString, kWidth);
  if (ALanguageId) d->SetLanguageID(ALanguageId);
  d->CreateTable();
  d->SetExclusive(true);
  d->Open();
  return d;
}

void AddName(TxDbf* ADbf, const std::string& AName) {
  ADbf->Append();
  ADbf->FieldByName("NAME")->SetAsString(AName);
  ADbf->Post();
}

// The leaf pages of the selected tag.
Integer LeafPages(TIndexFile* AIndex) {
  std::set<Integer> pages;
  AIndex->First();
  while (AIndex->Next()) pages.insert(AIndex->Leaf()->PageNo());
  return static_cast<Integer>(pages.size());
}

Integer Walk(TxDbf* ADbf) {
  Integer n = 0;
  ADbf->First();
  while (!ADbf->Eof()) {
    ++n;
    ADbf->Next();
  }
  return n;
}

TEST(DbfCaseTable, TextTagsAtEveryLevelCodePageWidthAndPageCount) {
  const std::vector<TLevelCase> levels{{3, 0, 866}, {3, 0, 1251}, {4, 38, 866},  {4, 201, 1251},
                                       {7, 38, 866}, {7, 201, 1251}, {25, 38, 866}, {25, 201, 1251}};
  // The default open code page is the process's: given back however the
  // test ends.
  struct TKeepOpenCodePage {
    Integer Saved = DbfGlobals().DefaultOpenCodePage;
    ~TKeepOpenCodePage() { DbfGlobals().DefaultOpenCodePage = Saved; }
  } keep;
  for (const TLevelCase& lc : levels) {
    DbfGlobals().DefaultOpenCodePage = lc.CodePage;
    for (int pagesWanted : {1, 2, 10}) {
      SCOPED_TRACE("level " + std::to_string(lc.Level) + " cp" + std::to_string(lc.CodePage) + ", " +
                   std::to_string(pagesWanted) + " pages");
      TTempDir dir;
      TOwned<TxDbf> d = NameTable(dir, "names.dbf", lc.Level, lc.LanguageId);
      ASSERT_EQ(static_cast<Integer>(d->CodePage()), lc.CodePage);
      // The tags exist before the records, so that keys go in one by one and
      // pages split as they do in use.
      for (const TTagCase& t : kTags) d->AddIndex(t.Name, t.Expression, t.Options);
      TIndexFile* plain = d->DbfFile()->GetIndexByName("TPLAIN");
      ASSERT_NE(plain, nullptr);
      plain->SelectTagByName("TPLAIN");
      const Integer perPage = plain->Tag(plain->SelectedTag())->MaxEntries;
      const int records = pagesWanted == 1 ? 5 : pagesWanted == 2 ? perPage + 2 : 8 * perPage;
      std::vector<TName> names;
      for (int i = 0; i < records; ++i) {
        names.push_back(NameOf(i));
        AddName(d.get(), names.back().AsStored());
      }
      plain->SelectTagByName("TPLAIN");
      const Integer leaves = LeafPages(plain);
      if (pagesWanted == 10)
        EXPECT_GE(leaves, 10) << records << " records";
      else
        EXPECT_EQ(leaves, pagesWanted);

      for (const TTagCase& t : kTags) {
        SCOPED_TRACE(t.Name);
        const std::multiset<std::string> want = Entries(t.Kind, names);
        d->SetIndexName(t.Name);
        ASSERT_EQ(d->IndexName(), t.Name);
        EXPECT_EQ(d->RecordCount(), static_cast<Integer>(want.size()));
        EXPECT_EQ(Walk(d.get()), static_cast<Integer>(want.size()));
        // SearchKey with the name as stored finds its record: folding tags
        // fold the key as they fold their own.
        const int step = records > 60 ? 7 : 1;
        for (int i = 0; i < records; i += step) {
          const TName& name = names[static_cast<std::size_t>(i)];
          ASSERT_TRUE(d->SearchKey(name.AsStored(), stEqual)) << name.AsStored();
          const std::string found = d->FieldByName("NAME")->AsString();
          if (t.Kind == tkPlain || t.Kind == tkUnique)
            EXPECT_EQ(found, name.AsStored());
          else
            EXPECT_TRUE(found == name.AsStored() || found == name.Upper() || found == name.Lower()) << found;
          if (t.Kind != tkPlain && t.Kind != tkUnique) {
            EXPECT_TRUE(d->SearchKey(name.OtherCase(), stEqual)) << name.OtherCase();
          }
        }
        // Locate, exact and ignoring case, under this index.
        for (int i = 0; i < records; i += step * 3) {
          const TName& name = names[static_cast<std::size_t>(i)];
          ASSERT_TRUE(d->Locate("NAME", name.AsStored(), {})) << name.AsStored();
          EXPECT_EQ(d->FieldByName("NAME")->AsString(), name.AsStored());
          const std::string other = name.OtherCase();
          bool exactOther = false;
          for (const TName& n : names) exactOther = exactOther || n.AsStored() == other;
          EXPECT_EQ(d->Locate("NAME", other, {}), exactOther) << other;
          if (exactOther) {
            EXPECT_EQ(d->FieldByName("NAME")->AsString(), other);
          }
          ASSERT_TRUE(d->Locate("NAME", other, {loCaseInsensitive})) << other;
          EXPECT_EQ(d->FieldByName("NAME")->AsString().size(), name.AsStored().size());
          EXPECT_TRUE(SameText(d->FieldByName("NAME")->AsString(), other) ||
                      d->FieldByName("NAME")->AsString() == name.AsStored() ||
                      d->FieldByName("NAME")->AsString() == name.Upper() ||
                      d->FieldByName("NAME")->AsString() == name.Lower());
        }
        // A name of the whole width differs from its neighbour past half the
        // field: the two are apart in every tag.
        if (records > 5) {
          d->SetRange(names[2].AsStored(), names[2].AsStored());
          Integer inRange = 0;
          for (const std::string& line : want)
            inRange += line.substr(0, line.find('\t')) == KeyOf(t.Kind, names[2]) ? 1 : 0;
          EXPECT_EQ(Walk(d.get()), inRange);
          EXPECT_EQ(d->RecordCount(), inRange);
          d->CancelRange();
        }
        d->SetIndexName("");
        d->SetIndexName(t.Name);
        EXPECT_EQ(d->RecordCount(), static_cast<Integer>(want.size()));
      }
      d->Close();

      // The driver lists every tag's keys and checks every tag (a dBase III
      // table names no code page: the driver reads it in its default, 1251).
      if (lc.LanguageId == 0 && lc.CodePage != 1251) continue;
      std::vector<std::string> args{"keys", dir.File("names.dbf")};
      for (const TTagCase& t : kTags) args.push_back(t.Name);
      const std::string listing = RunDbfTool(args);
      std::map<std::string, std::multiset<std::string>> listed;
      std::string current;
      std::size_t from = 0;
      for (std::size_t nl; (nl = listing.find('\n', from)) != std::string::npos; from = nl + 1) {
        const std::string line = listing.substr(from, nl - from);
        if (!line.empty() && line.front() == '[')
          current = line.substr(1, line.size() - 2);
        else
          listed[current].insert(line);
      }
      for (const TTagCase& t : kTags) {
        const std::multiset<std::string> want = Entries(t.Kind, names);
        EXPECT_TRUE(listed[t.Name] == want) << t.Name << ": " << listed[t.Name].size() << " keys listed, "
                                            << want.size() << " wanted; first listed "
                                            << (listed[t.Name].empty() ? "" : *listed[t.Name].begin());
      }
      int status = 0;
      const std::string check = DbfToolOutput({"check", dir.File("names.dbf")}, &status);
      EXPECT_EQ(status, 0) << check;
    }
  }
}

}  // namespace dbf_case_table

namespace dbf_case_table {

// Tables indexed before keys held the whole field: an UPPER() tag whose
// Cyrillic keys were cut to half the field.  The driver's check names every
// such key; an edit leaves no stale entry; rebuilding the indexes mends
// them, after which the full names are found.
TEST(DbfCaseTable, KeysCutByEarlierVersionsAreFoundAndRebuilt) {
  for (const TLevelCase lc : {TLevelCase{4, 201, 1251}, TLevelCase{25, 38, 866}}) {
    SCOPED_TRACE(lc.Level);
    TTempDir dir;
    TOwned<TxDbf> d = NameTable(dir, "old.dbf", lc.Level, lc.LanguageId);
    d->AddIndex("BYUPPER", "UPPER(NAME)", {});
    for (const char* name : {"Константинов", "Константинова"}) AddName(d.get(), name);
    d->Close();
    // The keys as the earlier versions wrote them: 7 letters and blanks.
    auto bytes = [&](const std::string& AText) {
      std::string out(AText.size() + 1, '\0');
      out.resize(static_cast<std::size_t>(RecodeTableText(lc.CodePage, AText.c_str(), out.data(),
                                                          static_cast<Integer>(out.size()), true)));
      return out;
    };
    std::string mdx = ReadFileBytes(dir.File("old.mdx"));
    for (const char* full : {"КОНСТАНТИНОВ  ", "КОНСТАНТИНОВА "}) {
      const std::size_t at = mdx.find(bytes(full));
      ASSERT_NE(at, std::string::npos) << full;
      mdx.replace(at, kWidth, bytes("КОНСТАН       "));
    }
    WriteFileBytes(dir.File("old.mdx"), mdx);
    int status = 0;
    std::string check = RunDbfToolHere(dir.Path(), {"check", "old.dbf"}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(check.find("BYUPPER: key of record 1 does not match it"), std::string::npos) << check;
    EXPECT_NE(check.find("BYUPPER: key of record 2 does not match it"), std::string::npos) << check;
    d->Open();
    d->SetIndexName("BYUPPER");
    EXPECT_FALSE(d->SearchKey("Константинова", stEqual));
    // An edit takes the record's old entry away, under the cut key it has,
    // and lists the record once under its new key.
    d->SetIndexName("");
    d->Last();
    d->Edit();
    d->FieldByName("NAME")->SetAsString("Петрова");
    d->Post();
    d->Close();
    check = RunDbfToolHere(dir.Path(), {"check", "old.dbf"}, &status);
    EXPECT_NE(check.find("BYUPPER: key of record 1 does not match it"), std::string::npos) << check;
    EXPECT_EQ(check.find("record 2"), std::string::npos) << check;
    EXPECT_NE(check.find("BYUPPER ok 2"), std::string::npos) << check;
    d->Open();
    d->SetIndexName("BYUPPER");
    EXPECT_TRUE(d->SearchKey("петрова", stEqual));
    d->Edit();
    d->FieldByName("NAME")->SetAsString("Константинова");
    d->Post();
    d->RegenerateIndexes();
    EXPECT_TRUE(d->SearchKey("Константинова", stEqual));
    EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Константинова");
    EXPECT_TRUE(d->SearchKey("константинов", stEqual));
    EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Константинов");
    d->Close();
    check = RunDbfToolHere(dir.Path(), {"check", "old.dbf"}, &status);
    EXPECT_EQ(status, 0) << check;
  }
}

// A detail table ranged by its master's name over a case-insensitive tag
// finds the detail records whatever the case of either.
TEST(DbfCaseTable, MasterRangeOverAFoldingTagFoldsTheMastersValue) {
  TTempDir dir;
  auto table = [&](const std::string& AName, const std::vector<std::string>& ANames) {
    TOwned<TxDbf> d = NameTable(dir, AName, 4, 201);
    for (const std::string& name : ANames) AddName(d.get(), name);
    return d;
  };
  TOwned<TxDbf> master = table("master.dbf", {"Ёлкин", "Smith"});
  TOwned<TxDbf> detail = table("detail.dbf", {"ЁЛКИН", "smith", "ёлкин", "Другой", "SMITH", "ёлкина"});
  detail->AddIndex("BYNAME", "NAME", {ixCaseInsensitive});
  detail->SetIndexName("BYNAME");
  TOwned<TDataSource> source(new TDataSource(nullptr));
  source->SetDataSet(master.get());
  detail->SetMasterFields("NAME");
  detail->SetMasterSource(source.get());
  master->First();
  EXPECT_EQ(Walk(detail.get()), 2);
  EXPECT_EQ(detail->RecordCount(), 2);
  master->Next();
  EXPECT_EQ(Walk(detail.get()), 2);
  detail->SetMasterSource(nullptr);
}

}  // namespace dbf_case_table

namespace dbf_case_table {

// Two shared opens of one table: the count under an index follows the
// other open's appends, page splits included, and keeps the position; key
// searches find the records the other open appended.
TEST(DbfCaseTable, SharedOpensCountAndFindTheOtherOpensRecords) {
  TTempDir dir;
  {
    TOwned<TxDbf> made = NameTable(dir, "shared.dbf", 4, 201);
    made->AddIndex("BYNAME", "UPPER(NAME)", {});
  }
  auto open = [&] {
    TOwned<TxDbf> d(new TxDbf(nullptr));
    d->SetFilePath(dir.Path());
    d->SetTableName("shared.dbf");
    d->Open();
    d->SetIndexName("BYNAME");
    return d;
  };
  TOwned<TxDbf> writer = open(), reader = open();
  EXPECT_EQ(reader->RecordCount(), 0);
  for (int i = 0; i < 120; ++i) AddName(writer.get(), NameOf(i).AsStored());
  EXPECT_EQ(reader->RecordCount(), 120);
  // A record the other open appended since this one read the table's header.
  ASSERT_TRUE(reader->SearchKey(NameOf(50).AsStored(), stEqual));
  const std::string at = reader->FieldByName("NAME")->AsString();
  for (int i = 120; i < 150; ++i) AddName(writer.get(), NameOf(i).AsStored());
  EXPECT_EQ(reader->RecordCount(), 150);
  EXPECT_EQ(reader->FieldByName("NAME")->AsString(), at);
  reader->Next();
  reader->Prior();
  EXPECT_EQ(reader->FieldByName("NAME")->AsString(), at);
  EXPECT_EQ(Walk(reader.get()), 150);
}

}  // namespace dbf_case_table
