// Moving through datasets against the platform (tests/oracle/dataset/scroll):
// the in-memory dataset to both ends and past them, and a dataset whose
// reading fails on a given record, so that the scroll events and the data
// link's notices come in the platform's order also when a move meets an end
// or an exception; and the message of a Delete on an empty dataset.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dataset/memds.h"
#include "tests/platform/dataset_scroll_steps.h"

namespace {

using namespace scroll_steps;

// Fifteen records (more than a dataset's ten buffers) with the IDs 1 to 15;
// reading the record whose ID is RaiseOn raises.  The twin of the oracle's
// TRaiser: a record buffer holds the record's position and the bookmark
// flag.
class TRaiser : public TDataSet {
 public:
  static constexpr Integer kRecords = 15;
  Integer RaiseOn = 0;
  using TDataSet::TDataSet;

  bool GetFieldData(TField*, void* ABuffer) override {
    TRecordBuffer buffer = ActiveBuffer();
    const bool has = buffer && Data(buffer).Position >= 0;
    if (has && ABuffer) {
      const Integer id = Data(buffer).Position + 1;
      std::memcpy(ABuffer, &id, sizeof id);
    }
    return has;
  }

 protected:
  struct TData {
    Integer Position;
    TBookmarkFlag Flag;
  };
  static TData& Data(TRecordBuffer ABuffer) { return *reinterpret_cast<TData*>(ABuffer); }

  TRecordBuffer AllocRecordBuffer() override { return reinterpret_cast<TRecordBuffer>(new TData{}); }
  void FreeRecordBuffer(TRecordBuffer& ABuffer) override {
    delete reinterpret_cast<TData*>(ABuffer);
    ABuffer = nullptr;
  }
  void GetBookmarkData(TRecordBuffer ABuffer, void* AData) override {
    std::memcpy(AData, &Data(ABuffer).Position, sizeof(Integer));
  }
  void SetBookmarkData(TRecordBuffer ABuffer, const void* AData) override {
    std::memcpy(&Data(ABuffer).Position, AData, sizeof(Integer));
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer ABuffer) override { return Data(ABuffer).Flag; }
  void SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue) override { Data(ABuffer).Flag = AValue; }
  TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool) override {
    TGetResult result = grOK;
    switch (AGetMode) {
      case gmNext:
        if (FCurrent < kRecords - 1) {
          ++FCurrent;
        } else {
          FCurrent = kRecords;
          result = grEOF;
        }
        break;
      case gmPrior:
        if (FCurrent > 0) {
          --FCurrent;
        } else {
          FCurrent = -1;
          result = grBOF;
        }
        break;
      case gmCurrent:
        if (FCurrent < 0 || FCurrent >= kRecords) result = grError;
        break;
    }
    if (result == grOK) {
      if (FCurrent + 1 == RaiseOn) RaiseNew<Exception>("no record " + IntToStr(RaiseOn));
      Data(ABuffer).Position = FCurrent;
      Data(ABuffer).Flag = bfCurrent;
    }
    return result;
  }
  Word GetRecordSize() override { return sizeof(TData); }
  Integer GetRecNo() override {
    TRecordBuffer buffer = ActiveBuffer();
    return buffer ? Data(buffer).Position + 1 : 0;
  }
  bool IsCursorOpen() override { return FOpen; }
  void InternalOpen() override {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    FCurrent = -1;
    FOpen = true;
  }
  void InternalClose() override {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    FOpen = false;
  }
  void InternalInitFieldDefs() override {
    FieldDefs()->Clear();
    FieldDefs()->Add("ID", ftInteger);
  }
  void InternalInitRecord(TRecordBuffer ABuffer) override { Data(ABuffer).Position = -1; }
  void InternalAddRecord(TRecordBuffer, bool) override {}
  void InternalDelete() override {}
  void InternalFirst() override { FCurrent = -1; }
  void InternalLast() override { FCurrent = kRecords; }
  void InternalGotoBookmark(const void* ABookmark) override { std::memcpy(&FCurrent, ABookmark, sizeof FCurrent); }
  void InternalSetToRecord(TRecordBuffer ABuffer) override { FCurrent = Data(ABuffer).Position; }
  void InternalHandleException() override {}

 private:
  Integer FCurrent = -1;
  bool FOpen = false;
};

std::string MessageOf(const std::function<void()>& AStep) {
  try {
    AStep();
  } catch (const RaisedException& e) {
    return std::string(e.Object()->ClassName()) + ": " + e.Object()->Message();
  }
  return "no exception";
}

TEST(DataSetScroll, InMemoryDataSetMovesInThePlatformsOrder) {
  TOwned<TMemDataset> ds(new TMemDataset(nullptr));
  ds->FieldDefs()->Add("ID", ftInteger);
  ds->CreateTable();
  ds->Open();
  for (Integer i = 1; i <= 6; ++i) ds->AppendRecord({i});
  EXPECT_EQ(MoveThroughSix(ds.get(), "dataset TMemDataset"), OracleSection("dataset TMemDataset"));
}

TEST(DataSetScroll, AFailedReadEndsTheMoveWithItsEvents) {
  TOwned<TRaiser> ds(new TRaiser(nullptr));
  ds->Open();
  TScrollWatch w(ds.get());
  w.Log.Line("dataset TRaiser");
  w.Step("first", w.First());
  w.Step("moveby 9", w.Moved(9));
  w.Step("raise on 11", [&] { ds->RaiseOn = 11; });
  w.Step("moveby 2 into the raise", w.Moved(2));
  w.Step("next into the raise", w.Next());
  w.Step("raise on 15", [&] { ds->RaiseOn = 15; });
  w.Step("last", w.Last());
  w.Step("raise on 1", [&] { ds->RaiseOn = 1; });
  w.Step("first", w.First());
  w.Step("no raise", [&] { ds->RaiseOn = 0; });
  w.Step("first", w.First());
  EXPECT_EQ(w.Log.Text, OracleSection("dataset TRaiser"));
}

TEST(DataSetScroll, DeletingFromAnEmptyDataSetNamesItOnlyWithAName) {
  TOwned<TMemDataset> ds(new TMemDataset(nullptr));
  ds->FieldDefs()->Add("ID", ftInteger);
  ds->CreateTable();
  ds->Open();
  std::string text = "messages\n";
  text += "delete unnamed: " + MessageOf([&] { ds->Delete(); }) + "\n";
  ds->SetName("Named");
  text += "delete named: " + MessageOf([&] { ds->Delete(); }) + "\n";
  EXPECT_EQ(text, OracleSection("messages"));
}

}  // namespace
