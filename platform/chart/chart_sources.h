// The chart sources (list, data-aware over TDataSet, interval, date-time
// interval) and the styles of stacked series.
#pragma once

#include "platform/chart/chart_axes.h"

// --- Sources ---

struct TChartDataItem {
  Double X = 0;
  Double Y = 0;
  TChartColor Color = clTAColor;
  AnsiString Text;
  // The y values after the first (bubble radius, box quartiles, prices).
  std::vector<Double> YList;
  // Y value number AIndex (0 is Y).
  Double GetY(Integer AIndex) const {
    if (AIndex <= 0) return Y;
    return static_cast<std::size_t>(AIndex - 1) < YList.size() ? YList[static_cast<std::size_t>(AIndex - 1)] : 0.0;
  }
};

class TChartSeries;

class TBasicChartSource : public TComponent {
  VP_CLASS(TBasicChartSource, TComponent)
 public:
  explicit TBasicChartSource(TComponent* AOwner) : TComponent(AOwner) {}
};

// The data of series: items of x, y values, colour and text.
class TCustomChartSource : public TBasicChartSource {
  VP_CLASS(TCustomChartSource, TBasicChartSource)
 public:
  explicit TCustomChartSource(TComponent* AOwner) : TBasicChartSource(AOwner) {}
  void BeforeDestruction() override;
  virtual Integer Count() = 0;
  // The item at AIndex; EListError outside 0 .. Count - 1.
  virtual const TChartDataItem& Item(Integer AIndex) = 0;
  Integer YCount() const { return FYCount; }
  virtual void SetYCount(Integer AValue);
  // Format(AFormat, [y, percent of the total, text, total, x]).
  AnsiString FormatItem(const AnsiString& AFormat, Integer AIndex, Integer AYIndex);
  AnsiString FormatItemXYText(const AnsiString& AFormat, Double AX, Double AY, const AnsiString& AText);
  // The same with the total given (a paint sums the values once).
  // (ATotal in long double: the total of the largest values.)
  AnsiString FormatItemOfTotal(const AnsiString& AFormat, Integer AIndex, Integer AYIndex, long double ATotal);
  // The x of the largest (smallest) y; 0 for an empty source.
  Double XOfMax();
  Double XOfMin();
  // The sum of the y values.
  Double ValuesTotal();
  bool IsSorted() const { return FSorted; }
  // Series listen to their source: a change repaints their charts.
  void Listen(TChartSeries* ASeries);
  void Unlisten(TChartSeries* ASeries);
  // Axis marks that take their places from the source: a change repaints
  // their charts; the source going away leaves them without a source.
  void ListenMarks(TChartAxisMarks* AMarks);
  void UnlistenMarks(TChartAxisMarks* AMarks);
  void Changed();

 protected:
  [[noreturn]] void RaiseIndex(Integer AIndex);
  Integer FYCount = 1;
  bool FSorted = false;

 private:
  std::vector<TChartSeries*> FListeners;
  std::vector<TChartAxisMarks*> FMarksListeners;
};

// Items kept in memory; stored forms keep them as DataPoints lines
// "x|y|colour|text" (colour "?" for clTAColor, else "$BBGGRR").
class TListChartSource : public TCustomChartSource {
  VP_CLASS(TListChartSource, TCustomChartSource)
 public:
  explicit TListChartSource(TComponent* AOwner);
  ~TListChartSource() override;
  static void Publish(TPublisher& P);
  Integer Count() override { return static_cast<Integer>(FItems.size()); }
  const TChartDataItem& Item(Integer AIndex) override;
  // The index of the new item (its place by x when the source is sorted).
  Integer Add(Double AX, Double AY, const AnsiString& ALabel = "", TChartColor AColor = clTAColor);
  Integer AddXYList(Double AX, const std::vector<Double>& AY, const AnsiString& ALabel = "",
                    TChartColor AColor = clTAColor);
  void Clear();
  void CopyFrom(TCustomChartSource* ASource);
  void Delete(Integer AIndex);
  void SetText(Integer AIndex, const AnsiString& AValue);
  void SetColor(Integer AIndex, TChartColor AValue);
  // The new index of the item (it moves when the source is sorted).
  Integer SetXValue(Integer AIndex, Double AValue);
  void SetYValue(Integer AIndex, Double AValue);
  void SetYList(Integer AIndex, const std::vector<Double>& AValue);
  void Sort();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValue);
  void SetYCount(Integer AValue) override;
  TStrings* DataPoints();
  void SetDataPoints(TStrings* AValue);
  // 1: each item has an x; 0: none, an item stands at its index.
  Integer XCount() const { return FXCount; }
  void SetXCount(Integer AValue);
  // The order Sort and a sorted source keep (sbCustom keeps the items as
  // they are: no comparison is set).
  TChartSortBy SortBy() const { return FSortBy; }
  void SetSortBy(TChartSortBy AValue);
  TChartSortDir SortDir() const { return FSortDir; }
  void SetSortDir(TChartSortDir AValue);

 private:
  void CheckIndex(Integer AIndex) const;
  // Whether A comes before B in the source's order.
  bool Before(const TChartDataItem& A, const TChartDataItem& B) const;
  // Moves item AIndex to its place when the source is sorted; its index.
  Integer Place(Integer AIndex);
  void ItemsChanged();
  void DataPointsChanged(TObject*);
  void ParseDataPoints();
  std::vector<TChartDataItem> FItems;
  TStringList* FDataPoints;
  bool FPointsStale = false;
  bool FSyncing = false;
  Integer FXCount = 1;
  TChartSortBy FSortBy = sbX;
  TChartSortDir FSortDir = sdAscending;
};

// The records of a dataset: x, y, colour and text from the named fields
// (FieldY may name several, separated by commas; no FieldX gives the
// record's number).
class TDbChartSource : public TCustomChartSource {
  VP_CLASS(TDbChartSource, TCustomChartSource)
 public:
  explicit TDbChartSource(TComponent* AOwner);
  ~TDbChartSource() override;
  static void Publish(TPublisher& P);
  Integer Count() override;
  const TChartDataItem& Item(Integer AIndex) override;
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* AValue);
  const AnsiString& FieldX() const { return FFieldX; }
  void SetFieldX(const AnsiString& AValue);
  const AnsiString& FieldY() const { return FFieldY; }
  void SetFieldY(const AnsiString& AValue);
  const AnsiString& FieldColor() const { return FFieldColor; }
  void SetFieldColor(const AnsiString& AValue);
  const AnsiString& FieldText() const { return FFieldText; }
  void SetFieldText(const AnsiString& AValue);
  // dcsoDateTimeX, dcsoDateTimeY: the x (y) fields read as dates and times.
  TDbChartSourceOptions Options() const { return FOptions; }
  void SetOptions(TDbChartSourceOptions AValue);
  // The records are read again at the next use.
  void Reset();

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  class TLink;
  void Fill();
  TLink* FLink;
  AnsiString FFieldX, FFieldY, FFieldColor, FFieldText;
  TDbChartSourceOptions FOptions;
  std::vector<TChartDataItem> FItems;
  bool FValid = false;
  bool FReading = false;
};

// Marks at nice intervals of an axis (as the axis makes them itself); it
// holds no data items.
class TIntervalChartSource : public TCustomChartSource {
  VP_CLASS(TIntervalChartSource, TCustomChartSource)
 public:
  explicit TIntervalChartSource(TComponent* AOwner);
  ~TIntervalChartSource() override;
  static void Publish(TPublisher& P);
  Integer Count() override { return 0; }
  const TChartDataItem& Item(Integer AIndex) override { RaiseIndex(AIndex); }
  TChartAxisIntervalParams* Params() const { return FParams; }
  void SetParams(TChartAxisIntervalParams* AValue) { FParams->Assign(AValue); }

 private:
  TChartAxisIntervalParams* FParams;
};

class TDateTimeIntervalChartSource : public TIntervalChartSource {
  VP_CLASS(TDateTimeIntervalChartSource, TIntervalChartSource)
 public:
  explicit TDateTimeIntervalChartSource(TComponent* AOwner) : TIntervalChartSource(AOwner) {}
  static void Publish(TPublisher& P);
  AnsiString DateTimeFormat;
  TDateTimeSteps Steps = TDateTimeSteps::FromBits((1u << (dtsMillisecond + 1)) - 1);
  bool SuppressPrevUnit = true;
};

// --- Styles ---

class TChartStyle : public TCollectionItem {
  VP_CLASS(TChartStyle, TCollectionItem)
 public:
  explicit TChartStyle(TCollection* ACollection);
  ~TChartStyle() override;
  static void Publish(TPublisher& P);
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  TFont* Font() const { return FFont; }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  TChartPen* Pen() const { return FPen; }
  void SetPen(TChartPen* AValue) { FPen->Assign(AValue); }
  Cardinal RepeatCount = 1;
  AnsiString Text;
  bool UseBrush = true, UseFont = true, UsePen = true;

 private:
  TBrush* FBrush;
  TFont* FFont;
  TChartPen* FPen;
};

class TChartStyleList : public TCollection {
  VP_CLASS(TChartStyleList, TCollection)
 public:
  explicit TChartStyleList(TPersistent* AOwner) : TCollection(TChartStyle::StaticClass()), FOwner(AOwner) {}

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

// Walks the styles of a list.
class TCollectionEnumerator : public TObject {
  VP_CLASS(TCollectionEnumerator, TObject)
 public:
  explicit TCollectionEnumerator(TCollection* ACollection) : FCollection(ACollection) {}
  TCollectionItem* GetCurrent() const { return FCollection->Items(FPosition); }
  bool MoveNext() { return ++FPosition < FCollection->Count(); }

 private:
  TCollection* FCollection;
  Integer FPosition = -1;
};

class TChartStyleEnumerator : public TCollectionEnumerator {
  VP_CLASS(TChartStyleEnumerator, TCollectionEnumerator)
 public:
  using TCollectionEnumerator::TCollectionEnumerator;
};

class TChartStyles : public TComponent {
  VP_CLASS(TChartStyles, TComponent)
 public:
  explicit TChartStyles(TComponent* AOwner);
  ~TChartStyles() override;
  static void Publish(TPublisher& P);
  TChartStyleList* Styles() const { return FStyles; }
  void SetStyles(TChartStyleList* AValue) { FStyles->Assign(AValue); }
  // The style of level AIndex: each style serves RepeatCount levels, and
  // the list starts again after the last; nil when there is none.
  TChartStyle* StyleByIndex(Integer AIndex) const;

 private:
  TChartStyleList* FStyles;
};
