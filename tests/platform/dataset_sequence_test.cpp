// The dataset layer step by step against the platform: the same sequence as
// tests/oracle/dataset/sequence.pas runs on the in-memory dataset, with a
// calculated field, a lookup field into a second dataset, every dataset
// event and a data link of three buffers, and writes the same log; every
// step's lines must equal the platform's.
#include <gtest/gtest.h>

#include <functional>

#include "platform/dataset/memds.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/oracle_lines.h"

namespace {

std::string gSequence;

void Line(const AnsiString& S) { gSequence += S + "\n"; }

AnsiString StateName(TDataSet* D) { return GetEnumName(TypeInfoOf<TDataSetState>(), D->State()); }
AnsiString B(bool V) { return V ? "T" : "F"; }
AnsiString Upper(bool V) { return V ? "TRUE" : "FALSE"; }

TMemDataset* DS = nullptr;
TMemDataset* DS2 = nullptr;
Integer FilterMode = 0;
TBookmark BM;

class TSequenceLog : public TObject {
  VP_CLASS(TSequenceLog, TObject)
 public:
  void Ev(const char* AName, TDataSet* D) { Line(AnsiString("  ") + AName + "\t" + StateName(D)); }
  void BeforeOpen(TDataSet* D) { Ev("BeforeOpen", D); }
  void AfterOpen(TDataSet* D) { Ev("AfterOpen", D); }
  void BeforeClose(TDataSet* D) { Ev("BeforeClose", D); }
  void AfterClose(TDataSet* D) { Ev("AfterClose", D); }
  void BeforeInsert(TDataSet* D) { Ev("BeforeInsert", D); }
  void AfterInsert(TDataSet* D) { Ev("AfterInsert", D); }
  void BeforeEdit(TDataSet* D) { Ev("BeforeEdit", D); }
  void AfterEdit(TDataSet* D) { Ev("AfterEdit", D); }
  void BeforePost(TDataSet* D) { Ev("BeforePost", D); }
  void AfterPost(TDataSet* D) { Ev("AfterPost", D); }
  void BeforeCancel(TDataSet* D) { Ev("BeforeCancel", D); }
  void AfterCancel(TDataSet* D) { Ev("AfterCancel", D); }
  void BeforeDelete(TDataSet* D) { Ev("BeforeDelete", D); }
  void AfterDelete(TDataSet* D) { Ev("AfterDelete", D); }
  void BeforeScroll(TDataSet* D) { Ev("BeforeScroll", D); }
  void AfterScroll(TDataSet* D) { Ev("AfterScroll", D); }
  void BeforeRefresh(TDataSet* D) { Ev("BeforeRefresh", D); }
  void AfterRefresh(TDataSet* D) { Ev("AfterRefresh", D); }
  void NewRecord(TDataSet* D) {
    Ev("OnNewRecord", D);
    D->FieldByName("OK")->SetAsBoolean(true);
  }
  void CalcFields(TDataSet* D) {
    Line("  OnCalcFields\t" + StateName(D) + " " + D->FieldByName("ID")->AsString());
    if (!D->FieldByName("ID")->IsNull())
      D->FieldByName("TEN")->SetAsInteger(D->FieldByName("ID")->AsInteger() * 10);
  }
  void FilterRecord(TDataSet* D, bool& Accept) {
    Line("  OnFilterRecord\t" + StateName(D) + " " + D->FieldByName("ID")->AsString());
    if (FilterMode == 1) Accept = (D->FieldByName("ID")->AsInteger() & 1) != 0;
    if (FilterMode == 2) Accept = false;
  }
  void FieldChange(TField* F) { Line("  OnChange\t" + StateName(F->DataSet()) + " " + F->FieldName() + "=" + F->AsString()); }
  void FieldValidate(TField* F) {
    Line("  OnValidate\t" + StateName(F->DataSet()) + " " + F->FieldName() + "=" + F->AsString());
  }
  void StateChange(TObject*) { Line("  OnStateChange\t" + StateName(DS)); }
  void DataChange(TObject*, TField* F) {
    if (F)
      Line("  OnDataChange\t" + StateName(DS) + " " + F->FieldName());
    else
      Line("  OnDataChange\t" + StateName(DS));
  }
};
VP_IMPLEMENT_CLASS(TSequenceLog)

class TLogLink : public TDataLink {
  VP_CLASS(TLogLink, TDataLink)
 protected:
  void Say(const AnsiString& S) {
    if (Active())
      Line("  link " + S + "\t" + StateName(DataSet()) + " ar=" + IntToStr(ActiveRecord()) +
           " rc=" + IntToStr(RecordCount()));
    else
      Line("  link " + S + "\tinactive");
  }
  void ActiveChanged() override { Say("ActiveChanged"); }
  void DataSetChanged() override { Say("DataSetChanged"); }
  void DataSetScrolled(Integer ADistance) override { Say("DataSetScrolled " + IntToStr(ADistance)); }
  void RecordChanged(TField* F) override { Say(F ? "RecordChanged " + F->FieldName() : AnsiString("RecordChanged")); }
  void EditingChanged() override { Say("EditingChanged"); }
  void LayoutChanged() override { Say("LayoutChanged"); }
  void UpdateData() override { Say("UpdateData"); }
  void CheckBrowseMode() override { Say("CheckBrowseMode"); }
};
VP_IMPLEMENT_CLASS(TLogLink)

void Status() {
  AnsiString s = "= " + StateName(DS);
  if (DS->Active()) {
    s += " recno=" + IntToStr(DS->RecNo()) + " bof=" + B(DS->Bof()) + " eof=" + B(DS->Eof()) +
         " count=" + IntToStr(DS->RecordCount()) + " |";
    for (Integer i = 0; i < DS->FieldCount(); ++i) s += " " + DS->Fields()->Fields(i)->DisplayText() + "|";
  }
  Line(s);
}

void Step(const AnsiString& AName, const std::function<void()>& AStep) {
  Line("step\t" + AName);
  try {
    AStep();
  } catch (const RaisedException& e) {
    Line(AnsiString("! ") + e.Object()->ClassName() + ": " + e.Object()->Message());
  }
  Status();
}

void AddRow(Integer AID, const AnsiString& AName, Double APrice, TDateTime ABorn, bool AOk) {
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(AID);
  DS->FieldByName("NAME")->SetAsString(AName);
  DS->FieldByName("PRICE")->SetAsFloat(APrice);
  DS->FieldByName("BORN")->SetAsDateTime(ABorn);
  DS->FieldByName("OK")->SetAsBoolean(AOk);
  DS->Post();
}

void Found(bool R) { Line("  found " + Upper(R)); }

TEST(DataSetSequence, FollowsThePlatformStepByStep) {
  const TFormatSettings savedSettings = FormatSettings();
  FormatSettings().DecimalSeparator = '.';
  FormatSettings().ShortDateFormat = "yyyy-mm-dd";
  FormatSettings().DateSeparator = '-';
  gSequence.clear();
  TOwned<TSequenceLog> L = MakeOwned<TSequenceLog>();
  TOwned<TMemDataset> lookupSet(new TMemDataset(nullptr));
  DS2 = lookupSet.get();
  DS2->FieldDefs()->Add("CODE", ftInteger);
  DS2->FieldDefs()->Add("LABEL", ftString, 12);
  DS2->CreateTable();
  DS2->Open();
  DS2->AppendRecord({1, "one"});
  DS2->AppendRecord({3, "three"});
  DS2->AppendRecord({5, "five"});

  TOwned<TMemDataset> mainSet(new TMemDataset(nullptr));
  DS = mainSet.get();
  DS->SetName("Tab");
  DS->FieldDefs()->Add("ID", ftInteger);
  DS->FieldDefs()->Add("NAME", ftString, 10);
  DS->FieldDefs()->Add("PRICE", ftFloat);
  DS->FieldDefs()->Add("BORN", ftDate);
  DS->FieldDefs()->Add("OK", ftBoolean);
  for (Integer i = 0; i < 5; ++i) DS->FieldDefs()->Items(i)->CreateField(DS);
  TField* F = new TIntegerField(DS);
  F->SetFieldName("TEN");
  F->SetFieldKind(fkCalculated);
  F->SetDataSet(DS);
  F = new TStringField(DS);
  F->SetFieldName("KIND");
  F->SetSize(12);
  F->SetFieldKind(fkLookup);
  F->SetKeyFields("ID");
  F->SetLookupDataSet(DS2);
  F->SetLookupKeyFields("CODE");
  F->SetLookupResultField("LABEL");
  F->SetDataSet(DS);
  DS->CreateTable();
  DS->FieldByName("ID")->OnChange = TFieldNotifyEvent::Of<&TSequenceLog::FieldChange>(L.get());
  DS->FieldByName("NAME")->OnValidate = TFieldNotifyEvent::Of<&TSequenceLog::FieldValidate>(L.get());

  DS->BeforeOpen = TDataSetNotifyEvent::Of<&TSequenceLog::BeforeOpen>(L.get());
  DS->AfterOpen = TDataSetNotifyEvent::Of<&TSequenceLog::AfterOpen>(L.get());
  DS->BeforeClose = TDataSetNotifyEvent::Of<&TSequenceLog::BeforeClose>(L.get());
  DS->AfterClose = TDataSetNotifyEvent::Of<&TSequenceLog::AfterClose>(L.get());
  DS->BeforeInsert = TDataSetNotifyEvent::Of<&TSequenceLog::BeforeInsert>(L.get());
  DS->AfterInsert = TDataSetNotifyEvent::Of<&TSequenceLog::AfterInsert>(L.get());
  DS->BeforeEdit = TDataSetNotifyEvent::Of<&TSequenceLog::BeforeEdit>(L.get());
  DS->AfterEdit = TDataSetNotifyEvent::Of<&TSequenceLog::AfterEdit>(L.get());
  DS->BeforePost = TDataSetNotifyEvent::Of<&TSequenceLog::BeforePost>(L.get());
  DS->AfterPost = TDataSetNotifyEvent::Of<&TSequenceLog::AfterPost>(L.get());
  DS->BeforeCancel = TDataSetNotifyEvent::Of<&TSequenceLog::BeforeCancel>(L.get());
  DS->AfterCancel = TDataSetNotifyEvent::Of<&TSequenceLog::AfterCancel>(L.get());
  DS->BeforeDelete = TDataSetNotifyEvent::Of<&TSequenceLog::BeforeDelete>(L.get());
  DS->AfterDelete = TDataSetNotifyEvent::Of<&TSequenceLog::AfterDelete>(L.get());
  DS->BeforeScroll = TDataSetNotifyEvent::Of<&TSequenceLog::BeforeScroll>(L.get());
  DS->AfterScroll = TDataSetNotifyEvent::Of<&TSequenceLog::AfterScroll>(L.get());
  DS->BeforeRefresh = TDataSetNotifyEvent::Of<&TSequenceLog::BeforeRefresh>(L.get());
  DS->AfterRefresh = TDataSetNotifyEvent::Of<&TSequenceLog::AfterRefresh>(L.get());
  DS->OnNewRecord = TDataSetNotifyEvent::Of<&TSequenceLog::NewRecord>(L.get());
  DS->OnCalcFields = TDataSetNotifyEvent::Of<&TSequenceLog::CalcFields>(L.get());
  DS->OnFilterRecord = TFilterRecordEvent::Of<&TSequenceLog::FilterRecord>(L.get());

  TOwned<TDataSource> src(new TDataSource(nullptr));
  src->OnStateChange = TNotifyEvent::Of<&TSequenceLog::StateChange>(L.get());
  src->OnDataChange = TDataChangeEvent::Of<&TSequenceLog::DataChange>(L.get());
  src->SetDataSet(DS);
  TOwned<TLogLink> link = MakeOwned<TLogLink>();
  link->SetBufferCount(3);
  link->SetDataSource(src.get());

  auto open = [] { DS->Open(); };
  auto post = [] { DS->Post(); };
  auto first = [] { DS->First(); };
  auto next = [] { DS->Next(); };
  auto prior = [] { DS->Prior(); };
  auto last = [] { DS->Last(); };
  auto edit = [] { DS->Edit(); };
  auto cancel = [] { DS->Cancel(); };
  auto setName = [] { DS->FieldByName("NAME")->SetAsString("Alpha"); };
  auto setPrice = [] { DS->FieldByName("PRICE")->SetAsFloat(7.75); };
  auto recNo2 = [] { DS->SetRecNoValue(2); };

  Step("open", open);
  Step("append", [] { DS->Append(); });
  Step("set id", [] { DS->FieldByName("ID")->SetAsInteger(1); });
  Step("set name", setName);
  Step("post", post);
  Step("add four", [] {
    AddRow(2, "beta", 2.5, EncodeDate(2001, 2, 3), false);
    AddRow(3, "Gamma", 10, EncodeDate(1999, 12, 31), true);
    AddRow(4, "delta", -1.25, EncodeDate(2020, 6, 15), false);
    AddRow(5, "Epsilon", 0, EncodeDate(1970, 1, 1), true);
  });
  Step("first", first);
  Step("next", next);
  Step("next", next);
  Step("prior", prior);
  Step("last", last);
  Step("next at end", next);
  Step("moveby -3", [] { Line("  moved " + IntToStr(DS->MoveBy(-3))); });
  Step("moveby 10", [] { Line("  moved " + IntToStr(DS->MoveBy(10))); });
  Step("recno 2", recNo2);
  Step("edit", edit);
  Step("set price", setPrice);
  Step("post", post);
  Step("edit", edit);
  Step("set name", setName);
  Step("cancel", cancel);
  Step("insert", [] { DS->Insert(); });
  Step("set id 9", [] {
    DS->FieldByName("ID")->SetAsInteger(9);
    DS->FieldByName("NAME")->SetAsString("Zeta");
  });
  Step("post", post);
  Step("delete", [] { DS->Delete(); });
  Step("first", first);
  Step("prior at start", prior);
  Step("filter by event", [] {
    FilterMode = 1;
    DS->SetFilteredValue(true);
  });
  Step("next", next);
  Step("refresh", [] { DS->Refresh(); });
  Step("next", next);
  Step("last", last);
  Step("prior", prior);
  Step("filter none", [] {
    FilterMode = 2;
    DS->Refresh();
  });
  Step("unfilter", [] {
    FilterMode = 0;
    DS->SetFilteredValue(false);
  });
  Step("locate id", [] { Found(DS->Locate("ID", 3, {})); });
  Step("locate name exact", [] { Found(DS->Locate("NAME", "gamma", {})); });
  Step("locate name ci", [] { Found(DS->Locate("NAME", "gamma", {loCaseInsensitive})); });
  Step("locate partial", [] { Found(DS->Locate("NAME", "Eps", {loPartialKey})); });
  Step("locate ci partial", [] { Found(DS->Locate("NAME", "DEL", {loCaseInsensitive, loPartialKey})); });
  Step("locate two", [] { Found(DS->Locate("ID;NAME", VarArrayOf({2, "beta"}), {})); });
  Step("locate two miss", [] { Found(DS->Locate("ID;NAME", VarArrayOf({2, "Beta"}), {})); });
  Step("locate two ci", [] { Found(DS->Locate("ID;NAME", VarArrayOf({2, "Beta"}), {loCaseInsensitive})); });
  Step("locate missing", [] { Found(DS->Locate("ID", 42, {})); });
  Step("lookup", [] { Line("  lookup " + VarToStr(DS->Lookup("ID", 4, "NAME"))); });
  Step("lookup two", [] {
    Variant v = DS->Lookup("NAME", "Gamma", "ID;PRICE");
    Line("  lookup " + VarToStr(VarArrayGet(v, {0})) + " " + VarToStr(VarArrayGet(v, {1})));
  });
  Step("lookup missing", [] { Line("  lookup null=" + Upper(DS->Lookup("ID", 42, "NAME").IsNull())); });
  Step("recno 2", recNo2);
  Step("get bookmark", [] { BM = DS->GetBookmark(); });
  Step("last", last);
  Step("compare bookmarks", [] {
    TBookmark bm2 = DS->GetBookmark();
    Line("  compare " + IntToStr(DS->CompareBookmarks(BM, bm2)) + " " + IntToStr(DS->CompareBookmarks(bm2, BM)) + " " +
         IntToStr(DS->CompareBookmarks(BM, BM)) + " " + IntToStr(DS->CompareBookmarks({}, BM)) + " " +
         IntToStr(DS->CompareBookmarks(BM, {})));
    DS->FreeBookmark(bm2);
  });
  Step("bookmark valid", [] { Line("  valid " + Upper(DS->BookmarkValid(BM))); });
  Step("goto bookmark", [] { DS->GotoBookmark(BM); });
  Step("free bookmark", [] { DS->FreeBookmark(BM); });
  Step("disable controls", [] {
    DS->DisableControls();
    Line("  disabled " + Upper(DS->ControlsDisabled()));
  });
  Step("next", next);
  Step("edit", edit);
  Step("set price", setPrice);
  Step("post", post);
  Step("enable controls", [] {
    DS->EnableControls();
    Line("  disabled " + Upper(DS->ControlsDisabled()));
  });
  Step("lookup field edit", [] {
    DS->Edit();
    DS->FieldByName("KIND")->SetAsString("x");
  });
  Step("check browse", [] { DS->CheckBrowseMode(); });
  Step("find first", [] { Found(DS->FindFirst()); });
  Step("find next", [] { Found(DS->FindNext()); });
  Step("find last", [] { Found(DS->FindLast()); });
  Step("find prior", [] { Found(DS->FindPrior()); });
  Step("field missing", [] { DS->FieldByName("NOPE"); });
  Step("edit", edit);
  Step("clear fields", [] { DS->ClearFields(); });
  Step("cancel", cancel);
  Step("resync", [] { DS->Resync({}); });
  Step("reopen", [] {
    DS->Close();
    DS->Open();
  });
  Step("last", last);
  Step("close", [] { DS->Close(); });
  Step("next closed", next);

  link.reset();
  src.reset();
  mainSet.reset();
  lookupSet.reset();
  FormatSettings() = savedSettings;

  // Compare step by step, so that a failure names the first step that
  // differs.
  const std::vector<std::string> expected = oracle_lines::ReadLines("dataset/sequence.out");
  std::vector<std::string> actual;
  for (std::size_t start = 0; start < gSequence.size();) {
    std::size_t end = gSequence.find('\n', start);
    actual.push_back(gSequence.substr(start, end - start));
    start = end + 1;
  }
  auto stepOf = [](const std::vector<std::string>& ALines) {
    std::vector<std::string> steps;
    for (const std::string& l : ALines) {
      if (l.rfind("step\t", 0) == 0 || steps.empty()) steps.emplace_back();
      steps.back() += l + "\n";
    }
    return steps;
  };
  const auto want = stepOf(expected);
  const auto got = stepOf(actual);
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    ASSERT_EQ(i < want.size() ? want[i] : "", i < got.size() ? got[i] : "") << "step " << i;
  }
}

}  // namespace
