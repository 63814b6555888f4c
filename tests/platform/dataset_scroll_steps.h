// Moving through a dataset as tests/oracle/dataset/scroll.pas does: the
// scroll events and a data link of two buffers logged step by step, and
// the section of the platform's output a dataset's log must equal.  The
// in-memory dataset's test and the DBF dataset's test run the same steps.
#pragma once

#include <functional>
#include <string>

#include "platform/dataset/db.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/oracle_lines.h"

namespace scroll_steps {

struct TScrollLog {
  std::string Text;
  bool Quiet = false;
  void Line(const std::string& S) {
    if (!Quiet) Text += S + "\n";
  }
  void BeforeScroll(TDataSet*) { Line("  BeforeScroll"); }
  void AfterScroll(TDataSet*) { Line("  AfterScroll"); }
  void HideAll(TDataSet*, bool& AAccept) { AAccept = false; }
};

class TScrollLink : public TDataLink {
 public:
  explicit TScrollLink(TScrollLog* ALog) : FLog(ALog) {}

 protected:
  void DataSetChanged() override { FLog->Line("  link DataSetChanged ar=" + std::to_string(ActiveRecord())); }
  void DataSetScrolled(Integer ADistance) override {
    FLog->Line("  link DataSetScrolled " + std::to_string(ADistance) + " ar=" + std::to_string(ActiveRecord()));
  }

 private:
  TScrollLog* FLog;
};

// A dataset watched through its scroll events and a link of two buffers.
class TScrollWatch {
 public:
  explicit TScrollWatch(TDataSet* ADataSet) : FDataSet(ADataSet), FSource(new TDataSource(nullptr)) {
    FLink = new TScrollLink(&Log);
    FLink->SetBufferCount(2);
    FLink->SetDataSource(FSource);
    ADataSet->BeforeScroll = TDataSetNotifyEvent::Of<&TScrollLog::BeforeScroll>(&Log);
    ADataSet->AfterScroll = TDataSetNotifyEvent::Of<&TScrollLog::AfterScroll>(&Log);
    ADataSet->OnFilterRecord = TFilterRecordEvent::Of<&TScrollLog::HideAll>(&Log);
    FSource->SetDataSet(ADataSet);
  }
  ~TScrollWatch() {
    FLink->Free();
    FSource->Free();
    FDataSet->BeforeScroll = nullptr;
    FDataSet->AfterScroll = nullptr;
    FDataSet->OnFilterRecord = nullptr;
  }
  TScrollWatch(const TScrollWatch&) = delete;
  TScrollWatch& operator=(const TScrollWatch&) = delete;

  void Status() {
    std::string s = std::string("= bof=") + (FDataSet->Bof() ? "T" : "F") + " eof=" + (FDataSet->Eof() ? "T" : "F");
    if (!FDataSet->IsEmpty())
      s += " recno=" + std::to_string(FDataSet->RecNo()) + " id=" + FDataSet->FieldByName("ID")->AsString();
    Log.Line(s);
  }
  void Step(const std::string& AName, const std::function<void()>& AStep) {
    Log.Line("step\t" + AName);
    try {
      AStep();
    } catch (const RaisedException& e) {
      Log.Line(std::string("! ") + e.Object()->ClassName() + ": " + e.Object()->Message());
    }
    Status();
  }
  std::function<void()> Moved(Integer ADistance) {
    return [this, ADistance] {
      const Integer n = FDataSet->MoveBy(ADistance);
      Log.Line("  moved " + std::to_string(n));
    };
  }
  std::function<void()> First() {
    return [this] { FDataSet->First(); };
  }
  std::function<void()> Last() {
    return [this] { FDataSet->Last(); };
  }
  std::function<void()> Next() {
    return [this] { FDataSet->Next(); };
  }
  std::function<void()> Prior() {
    return [this] { FDataSet->Prior(); };
  }

  TScrollLog Log;

 private:
  TDataSet* FDataSet;
  TDataSource* FSource;
  TScrollLink* FLink = nullptr;
};

// The steps over six records with the IDs 1 to 6, the first one current:
// to both ends, past them and back, and at last with every record hidden.
inline std::string MoveThroughSix(TDataSet* ADataSet, const std::string& AHeading) {
  TScrollWatch w(ADataSet);
  w.Log.Line(AHeading);
  w.Step("first", w.First());
  w.Step("next", w.Next());
  w.Step("last", w.Last());
  w.Step("prior", w.Prior());
  w.Step("next to the last", w.Next());
  w.Step("next past the last", w.Next());
  w.Step("next at the end", w.Next());
  w.Step("moveby 0", w.Moved(0));
  w.Step("first", w.First());
  w.Step("next", w.Next());
  w.Step("prior to the first", w.Prior());
  w.Step("prior past the first", w.Prior());
  w.Step("prior at the start", w.Prior());
  w.Step("moveby 10", w.Moved(10));
  w.Step("moveby -10", w.Moved(-10));
  // Some datasets show a new filter at once, others at their next move.
  w.Log.Quiet = true;
  ADataSet->SetFilteredValue(true);
  w.Log.Quiet = false;
  w.Log.Line("every record hidden");
  w.Step("first", w.First());
  w.Step("last", w.Last());
  w.Step("next", w.Next());
  w.Step("prior", w.Prior());
  w.Step("moveby 2", w.Moved(2));
  w.Log.Quiet = true;
  ADataSet->SetFilteredValue(false);
  return w.Log.Text;
}

// The lines of the oracle's output from the line AHeading up to the next
// section ("dataset ..." or "messages").
inline std::string OracleSection(const std::string& AHeading) {
  std::string text;
  bool in = false;
  for (const std::string& line : oracle_lines::ReadLines("dataset/scroll.out")) {
    if (line == AHeading)
      in = true;
    else if (in && (line.rfind("dataset ", 0) == 0 || line == "messages"))
      break;
    if (in) text += line + "\n";
  }
  return text;
}

}  // namespace scroll_steps
