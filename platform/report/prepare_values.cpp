// Preparing a report: the totals of the footers (SUM, AVG, MIN, MAX,
// COUNT) and the names an expression asks while a band is made (the
// engine's variables, dataset fields, report variables, OnGetValue).
#include <cmath>

#include "platform/report/prepare_internal.h"

using vp_detail::BandWho;
using vp_detail::frCurrentPreparer;
using vp_detail::IsFooter;
using vp_detail::Naming;
using vp_detail::TableOf;
using vp_detail::TKeepAlive;
using vp_detail::ViewWho;

namespace {

// The aggregate calls in a text: the function's name and its argument
// texts.
struct TAggregateCall {
  AnsiString Name;
  std::vector<AnsiString> Args;
};

// The totals an expression calls (texts in quotes are no calls).
void ScanAggregates(const AnsiString& AText, std::vector<TAggregateCall>& AOut) {
  AnsiString up = UpperCase(AText);
  char quote = 0;
  for (char& c : up) {
    if (quote) {
      if (c == quote) quote = 0;
      c = ' ';
    } else if (c == '\'' || c == '"') {
      quote = c;
    }
  }
  for (const char* fn : {"SUM(", "AVG(", "MIN(", "MAX(", "COUNT("}) {
    std::size_t at = 0;
    while ((at = up.find(fn, at)) != AnsiString::npos) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(up[at - 1])) || up[at - 1] == '_')) {
        ++at;
        continue;
      }
      TAggregateCall call;
      call.Name = AnsiString(fn, std::strlen(fn) - 1);
      std::size_t start = at + std::strlen(fn);
      for (;;) {
        std::size_t p = vp_detail::frScanNested(AText, start, "),", true);
        if (p == AnsiString::npos) p = AText.size();
        const AnsiString arg = Trim(AText.substr(start, p - start));
        if (!arg.empty() || !call.Args.empty() || (p < AText.size() && AText[p] == ',')) call.Args.push_back(arg);
        start = p + 1;
        if (p >= AText.size() || AText[p] == ')') break;
      }
      AOut.push_back(std::move(call));
      at = std::min(start, AText.size());
    }
  }
}

// The expressions of a view's text that a report calculates: each [..] of
// a line (what frCalcLine replaces), an add-in view's first line (one
// whole expression there) and the view's script.
std::vector<AnsiString> ViewExpressions(const TfrView* V) {
  std::vector<AnsiString> out;
  if (V->Script()->Count() > 0) out.push_back(V->Script()->Text());
  const TfrMemoStrings* memo = V->Memo();
  for (Integer i = 0; i < memo->Count(); ++i) {
    const AnsiString line = memo->Strings(i);
    if (i == 0 && dynamic_cast<const TfrAddInView*>(V) && line.find('[') != AnsiString::npos) out.push_back(line);
    for (std::size_t open = line.find('['); open != AnsiString::npos; open = line.find('[', open + 1)) {
      const std::size_t close = vp_detail::frClosingBracket(line, open);
      if (close == AnsiString::npos) break;
      out.push_back(line.substr(open + 1, close - open - 1));
      open = close;
    }
  }
  return out;
}

}  // namespace

void TfrPreparer::CollectAggregates() {
  for (auto& b : Bands) {
    // The band's own script (which may hide it by its totals) and its views.
    std::vector<TfrView*> views{b.View};
    views.insert(views.end(), b.Views.begin(), b.Views.end());
    for (TfrView* v : views) {
      const vp_detail::TfrStrip strip = v == b.View ? vp_detail::TfrStrip::Fixed : StripOf(v);
      if (strip != vp_detail::TfrStrip::Footer && !IsFooter(b.Role())) continue;
      std::vector<TAggregateCall> calls;
      for (const AnsiString& expr : ViewExpressions(v)) ScanAggregates(expr, calls);
      for (const TAggregateCall& call : calls) {
        const AnsiString first = call.Args.empty() ? AnsiString() : call.Args[0];
        auto add = [&first](std::vector<AnsiString>& AList) {
          if (std::find(AList.begin(), AList.end(), first) == AList.end()) AList.push_back(first);
        };
        if (strip == vp_detail::TfrStrip::Footer) {
          add(b.RowAggregates);
        } else if (strip == vp_detail::TfrStrip::Data) {
          add(b.CrossAggregates);
        } else {
          vp_detail::TfrAggregate a = ResolveAggregate(&b, call.Name, call.Args);
          const bool known = std::any_of(b.Aggregates.begin(), b.Aggregates.end(),
                                         [&a](const vp_detail::TfrAggregate& x) { return x.Key == a.Key; });
          if (!known) b.Aggregates.push_back(std::move(a));
        }
      }
    }
  }
}

// An aggregate call of band AOwner: COUNT(band) or COUNT(expression),
// SUM/AVG/MIN/MAX(expression[, band[, flags]]); without a band the footer's
// own data band.
vp_detail::TfrAggregate TfrPreparer::ResolveAggregate(vp_detail::TfrBandInfo* AOwner, const AnsiString& AName,
                                                      const std::vector<AnsiString>& AArgs) {
  vp_detail::TfrAggregate a;
  AnsiString band;
  if (UpperCase(AName) == "COUNT") {
    const AnsiString first = AArgs.empty() ? AnsiString() : Trim(AArgs[0]);
    if (FindByName(first))
      band = first;
    else
      a.Expr = first;
  } else {
    a.Expr = AArgs.empty() ? AnsiString() : Trim(AArgs[0]);
    band = AArgs.size() > 1 ? Trim(AArgs[1]) : AnsiString();
  }
  if (!band.empty()) {
    a.Target = FindByName(band);
    if (!a.Target) RaiseNew<EfrError>(Format("%s(%s): band \"%s\" not found", {AName, a.Expr, band}));
    a.BandName = a.Target->View->Name;
  } else {
    a.Target = AOwner ? AOwner->Totals : nullptr;
  }
  a.Key = a.Expr + "\x03" + UpperCase(a.BandName);
  return a;
}

namespace {

// Adds a number to the exact sums of A (before it goes to A.Sum).
void AddExactly(vp_detail::TfrAccumulator& A, const Variant& V, double D) {
  // 2^53: the doubles below it that are whole are exact integers.
  constexpr double kExactDoubles = 9007199254740992.0;
  const bool isCurrency = V.VType() == varCurrency;
  Int64 whole = 0;
  bool isWhole = false;
  if (V.IsInt64Exact()) {
    whole = V.AsInt64();
    isWhole = true;
  } else if (!isCurrency && std::isfinite(D) && D == std::trunc(D) && std::fabs(D) < kExactDoubles) {
    whole = static_cast<Int64>(D);
    isWhole = true;
  }
  Int64 sum = 0;
  if (A.WholeExact && isWhole && !__builtin_add_overflow(A.Whole, whole, &sum)) {
    A.Whole = sum;
  } else if (A.WholeExact) {
    A.WholeExact = false;
    // The double sum goes on from the exact one.
    A.Sum = static_cast<double>(A.Whole);
  }
  A.AnyCurrency = A.AnyCurrency || isCurrency;
  if (A.CentsExact) {
    Int64 cents = 0;
    if (isCurrency)
      cents = V.AsCurrency().Value;
    else if (!isWhole || __builtin_mul_overflow(whole, Currency::Scale, &cents))
      A.CentsExact = false;
    if (A.CentsExact && __builtin_add_overflow(A.Cents, cents, &sum)) A.CentsExact = false;
    if (A.CentsExact) A.Cents = sum;
  }
}

}  // namespace

void TfrPreparer::AddToTotal(vp_detail::TfrAccumulator& A, const AnsiString& AArg) {
  using TKind = vp_detail::TfrAccumulator::TKind;
  if (AArg.empty()) {
    ++A.Count;
    return;
  }
  Variant v = vp_detail::frCalcKnown(AArg);
  if (v.IsEmpty() || v.IsNull()) return;
  TKind kind = TKind::Number;
  double d = 0;
  if (v.IsBoolean()) {
    kind = TKind::Boolean;
    d = v.AsBoolean() ? 1 : 0;
  } else if (v.VType() == varDate) {
    kind = TKind::Date;
    d = v.AsDouble();
  } else if (VarIsNumeric(v)) {
    d = v.AsDouble();
  } else if (vp_detail::frTextNumber(VarToStr(v), d)) {
    // A text holding a number counts as that number.
    v = Variant(d);
  } else {
    if (Trim(VarToStr(v)).empty()) return;
    kind = TKind::Text;
  }
  static const char* const kKinds[] = {"", "number", "date", "text", "Boolean"};
  if (kind != TKind::Number && A.NotNumber.empty()) A.NotNumber = VarToStr(v);
  if (A.Kind == TKind::None) {
    A.Kind = kind;
  } else if (A.Kind != kind && A.Mixed.empty()) {
    A.Mixed = AnsiString(kKinds[A.Kind]) + ", " + kKinds[kind];
  }
  auto less = [kind](const Variant& a, const Variant& b) {
    return kind == TKind::Text ? AnsiCompareStr(VarToStr(a), VarToStr(b)) < 0 : a.AsDouble() < b.AsDouble();
  };
  if (A.Kind == kind) {
    if (A.Count == 0 || A.Min.IsEmpty() || less(v, A.Min)) A.Min = v;
    if (A.Count == 0 || A.Max.IsEmpty() || less(A.Max, v)) A.Max = v;
  }
  if (kind == TKind::Number) AddExactly(A, v, d);
  A.Sum += d;
  ++A.Count;
}

// Band APlaced is printed: the footers that total its records take it.
void TfrPreparer::Accumulate(vp_detail::TfrBandInfo* APlaced) {
  for (auto& b : Bands)
    Naming([&b] { return BandWho(b.View); }, b.View->Name, [&] { Accumulate(APlaced, b); });
}

void TfrPreparer::Accumulate(vp_detail::TfrBandInfo* APlaced, vp_detail::TfrBandInfo& AFooter) {
  // A column footer totals each column on its own.
  const AnsiString column = AFooter.Role() == btColumnFooter ? ColumnKey(CountingColumn()) : AnsiString();
  for (const vp_detail::TfrAggregate& a : AFooter.Aggregates)
    if (a.Target == APlaced) AddToTotal(Acc[{&AFooter, a.Key + column}], a.Expr);
  if (AFooter.Totals != APlaced) return;
  // A footer's cells in the cross bands total each column, and across
  // the columns.
  const bool rowTotals = !AFooter.RowAggregates.empty();
  if (CrossData && (!AFooter.CrossAggregates.empty() || rowTotals))
    ForEachCross([&](Integer k) {
      for (const AnsiString& arg : AFooter.CrossAggregates) AddToTotal(Acc[{&AFooter, CrossKey(arg, k)}], arg);
      if (rowTotals)
        for (const AnsiString& arg : AFooter.RowAggregates) AddToTotal(Acc[{&AFooter, arg + "\x02"}], arg);
    });
}

// --- What the parser asks ---

namespace {

const char* const kOtherNames[] = {"PAGE#",   "DATE",     "TIME",    "LINE#",
                                   "LINETHROUGH#", "COLUMN#", "CURRENT#", "TOTALPAGES"};

// A variable of the report's dictionary: what its value stands for, or the
// expression of its line in Variables.  Variables that name each other
// end in an error, not in a stack overflow.
bool ReportVariable(TfrReport* AReport, const AnsiString& AName, Variant& AValue) {
  static int depth = 0;
  if (TfrValue* v = AReport->Values()->FindVariable(AName)) {
    switch (v->Typ) {
      case vtDBField: {
        if (TDataSet* d = v->DSet()) {
          if (TField* f = d->FindField(v->Field)) {
            AValue = f->Value();
            return true;
          }
          return false;
        }
        TfrDataset* ds = TfrDataset::Find(v->DataSet);
        return ds && ds->GetFieldValue(v->Field, AValue);
      }
      case vtOther:
        if (v->OtherKind >= 0 && v->OtherKind < static_cast<Integer>(std::size(kOtherNames))) {
          AValue = vp_detail::frResolveVariable(kOtherNames[v->OtherKind]);
          return true;
        }
        return false;
      case vtFRVar: {
        const Integer i = frVariables()->IndexOf(AName);
        if (i < 0) return false;
        AValue = frVariables()->Value(i);
        return true;
      }
      default:
        break;
    }
  }
  const Integer i = AReport->FindVariable(AName);
  if (i < 0) return false;
  const AnsiString line = AReport->Variables()->Strings(i);
  const std::size_t eq = line.find('=');
  const AnsiString expr = eq == AnsiString::npos ? AnsiString() : Trim(line.substr(eq + 1));
  if (expr.empty()) return false;
  if (depth >= 32) RaiseNew<EfrError>(Format("Variable \"%s\": the variables name each other", {AName}));
  ++depth;
  try {
    AValue = frParser()->Calc(expr);
  } catch (...) {
    --depth;
    throw;
  }
  --depth;
  return true;
}

// A field of ADataset's record, or of the record kept for the footers
// being shown.
bool FieldValue(const TfrPreparer* P, TfrDataset* ADataset, const AnsiString& AField, Variant& AValue) {
  if (P && P->KeptField(ADataset, AField, AValue)) return true;
  return ADataset->GetFieldValue(AField, AValue);
}

}  // namespace

namespace vp_detail {

bool frPreparing() { return frCurrentPreparer != nullptr; }

Variant frResolveVariable(const AnsiString& AName, TfrNameState* AState) {
  TfrPreparer* p = frCurrentPreparer;
  Variant value;
  bool known = false, fieldMissing = false;
  if (AState) *AState = TfrNameState::Known;
  const AnsiString up = UpperCase(AName);
  if (p) {
    if (up == "PAGE#") {
      value = Variant(p->SheetNo());
      known = true;
    } else if (up == "TOTALPAGES") {
      p->AskedTotal = true;
      value = Variant(p->TotalPages);
      known = true;
    } else if (up == "LINE#") {
      value = Variant(p->Line);
      known = true;
    } else if (up == "LINETHROUGH#") {
      value = Variant(p->Through);
      known = true;
    } else if (up == "CURRENT#") {
      value = Variant(p->CurrentNo);
      known = true;
    } else if (up == "COLUMN#") {
      value = Variant(p->ColumnOfBand >= 0 ? p->ColumnOfBand + 1 : p->ColumnTop >= 0 ? p->ColumnNo + 1 : 1);
      known = true;
    }
  }
  // The day and the time of day as date-times: a view's format shows them,
  // and DATE + 1 is the next day.
  if (!known && up == "DATE") {
    value = Variant::FromDate(Date());
    known = true;
  } else if (!known && up == "TIME") {
    value = Variant::FromDate(Time());
    known = true;
  }
  if (!known) {
    // DataSet."Field" or a field of the band's dataset.
    const std::size_t dot = AName.find('.');
    if (dot != AnsiString::npos) {
      const AnsiString dsName = AName.substr(0, dot), field = AName.substr(dot + 1);
      TfrDataset* ds = TfrDataset::Find(dsName);
      for (TfrDataset* active : {p ? p->CrossDs : nullptr, p ? p->DataSet : nullptr}) {
        if (ds || !active) continue;
        if (auto* db = dynamic_cast<TfrDBDataSet*>(active);
            db && db->DataSet() && SameText(db->DataSet()->Name(), dsName))
          ds = db;
      }
      if (ds) {
        known = FieldValue(p, ds, field, value);
        auto* db = dynamic_cast<TfrDBDataSet*>(ds);
        fieldMissing = !known && db && db->LacksField(field);
      }
    }
    // In a cross cell the cross band's fields come first.
    if (!known && p && p->CrossDs) known = FieldValue(p, p->CrossDs, AName, value);
    if (!known && p && p->DataSet) known = FieldValue(p, p->DataSet, AName, value);
  }
  TfrReport* report = CurReport();
  if (!known && report) known = ReportVariable(report, AName, value);
  if (!known) {
    const Integer i = frVariables()->IndexOf(AName);
    if (i >= 0) {
      value = frVariables()->Value(i);
      known = true;
    }
  }
  if (report && report->OnGetValue) {
    // What the script gives for a name nothing else knows belongs to its
    // record (a user dataset's fields): a footer shown after the dataset
    // has gone on gets the last printed record's answer.
    if (!known && p && p->Using) {
      auto it = p->Using->Given.find(up);
      if (it != p->Using->Given.end()) {
        if (AState && it->second.IsEmpty()) *AState = TfrNameState::Unknown;
        return it->second;
      }
    }
    report->OnGetValue(AName, value);
    if (!known && p)
      for (vp_detail::TfrKeptRecord* k : p->Recording) k->Given[up] = value;
    known = known || !value.IsEmpty();
  }
  // A variable of the report's dictionary that stands for nothing
  // (vtNotAssigned, a line without an expression) is empty.
  if (!known && report && (report->FindVariable(AName) >= 0 || report->Values()->FindVariable(AName))) {
    value = Variant("");
    known = true;
  }
  if (!known && AState) *AState = fieldMissing ? TfrNameState::FieldMissing : TfrNameState::Unknown;
  return value;
}

bool frAggregate(const AnsiString& AName, const std::vector<AnsiString>& AArgs, Variant& AResult) {
  const bool count = AName == "COUNT";
  if (!count && AName != "SUM" && AName != "AVG" && AName != "MIN" && AName != "MAX") return false;
  TfrPreparer* p = frCurrentPreparer;
  const AnsiString arg = AArgs.empty() ? AnsiString() : AArgs[0];
  vp_detail::TfrAccumulator a;
  if (p && p->Printing) {
    AnsiString key = p->CrossColumn >= 0   ? TfrPreparer::CrossKey(arg, p->CrossColumn)
                     : p->CrossColumn == -2 ? arg + "\x02"
                                            : p->ResolveAggregate(p->Printing, AName, AArgs).Key;
    if (p->ColumnOfBand >= 0 && p->Printing->Role() == btColumnFooter)
      key += TfrPreparer::ColumnKey(p->ColumnOfBand);
    auto it = p->Acc.find({p->Printing, key});
    if (it != p->Acc.end()) a = it->second;
  }
  // SUM and AVG add numbers (and texts that hold one); MIN and MAX compare
  // values of one kind and give one of them (a date stays a date).  Empty
  // values count in none of them; over no values SUM is 0 and AVG, MIN and
  // MAX have none, and nothing is shown.
  const AnsiString call = AName + "(" + arg + ")";
  if (count) {
    AResult = Variant(a.Count);
  } else if (AName == "SUM" || AName == "AVG") {
    if (!a.NotNumber.empty())
      RaiseNew<EfrError>(Format("%s: \"%s\" is not a number", {call, a.NotNumber}));
    if (AName == "AVG")
      AResult = a.Count ? Variant(a.Sum / a.Count) : Variant();
    else if (a.WholeExact)
      AResult = Variant(a.Whole);
    else if (a.AnyCurrency && a.CentsExact)
      AResult = Variant(Currency{a.Cents});
    else
      AResult = Variant(a.Sum);
  } else {
    if (!a.Mixed.empty()) RaiseNew<EfrError>(Format("%s: values of different kinds (%s)", {call, a.Mixed}));
    AResult = AName == "MIN" ? a.Min : a.Max;
  }
  return true;
}

bool frUserFunction(const AnsiString& AName, const Variant& p1, const Variant& p2, const Variant& p3,
                    Variant& AResult) {
  TfrReport* r = CurReport();
  if (!r || !r->OnUserFunction) return false;
  AResult = Variant();
  r->OnUserFunction(AName, p1, p2, p3, AResult);
  return true;
}

}  // namespace vp_detail
