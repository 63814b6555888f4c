// The tables of the drawn effects of the chart's published properties: a
// row sets one property of a small chart (a scene) to a value through its
// published name, as a stored form does, paints the chart before and after
// and holds the pictures to what the value must draw (a region that
// changes, more or fewer pixels of a colour there, or a check of its own).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/bufdataset/bufdataset.h"
#include "platform/chart/chart.h"

namespace chart_effects {

// The objects of a chart a row reaches by name: "C" the chart, "S", "S2",
// "S3" its series, "L", "L2" list sources, "DT" a date-time interval
// source, "IS" an interval source, "ST" styles, "T" transformations, "LOG",
// "LIN", "AUTO", "USER" transforms, "DB" a data-aware source.
struct TScene {
  TOwned<TComponent> Owner{new TComponent(nullptr)};
  TChart* Chart = nullptr;
  std::map<std::string, TObject*> Named;
  TOwned<TBufDataset> Data;
  TOwned<TDataSource> DataLink;
  TObject* Get(const std::string& AName) const;
  template <class T>
  T* Add(const std::string& AName) {
    T* series = new T(Owner.get());
    Chart->AddSeries(series);
    Named[AName] = series;
    return series;
  }
};

// Builds the scene of that name (a line, bars, a pie ... see the .cpp).
void BuildScene(const std::string& AName, TScene& AScene);

// A chart painted: its pixels (TColor) and the plot's rectangle.
struct TShot {
  Integer Width = 0, Height = 0;
  std::vector<TColor> Pixels;
  TRect Plot{};
  TColor At(Integer X, Integer Y) const {
    if (X < 0 || Y < 0 || X >= Width || Y >= Height) return clNone;
    return Pixels[static_cast<std::size_t>(Y * Width + X)];
  }
  // Pixels of that colour within R.
  Integer Count(const TRect& R, TColor AColor) const;
};
inline constexpr Integer kShotWidth = 240, kShotHeight = 180;
// The chart painted (saved as AName.png in $VARNEL_SCREENSHOTS when set).
TShot Shoot(TChart* AChart, Integer AWidth = kShotWidth, Integer AHeight = kShotHeight, const std::string& AName = {});

// Where a row's change must show: the plot, the bands round it (above: the
// title and top axis; below: the bottom axis and the foot; left; right:
// the legend), or anywhere.
enum TRegion { kAnywhere, kPlot, kAbove, kBelow, kLeft, kRight };
TRect RegionOf(const TShot& AShot, TRegion ARegion);

// What a row expects of the picture after, against the one before.
struct TExpect {
  TRegion Where = kAnywhere;
  TColor More = clNone;   // more pixels of this colour in Where
  TColor Fewer = clNone;  // fewer
  // A check of its own: "" when the pictures are as they must be, else
  // what is wrong.
  std::function<std::string(const TShot& ABefore, const TShot& AAfter, TScene& AScene)> Own;
};

// A row that wants more pixels of one colour, or fewer of another, in a region.
inline TExpect In(TRegion AWhere, TColor AMore = clNone, TColor AFewer = clNone) { return {AWhere, AMore, AFewer, nullptr}; }

// A value that draws as another one does: the picture after is the one
// drawn with the row's property set to AValue instead.
TExpect DrawnAs(TRegion AWhere, const char* APath, const char* AValue);

struct TEffectRow {
  const char* Scene;
  const char* Path;   // "S.Marks.Style": an object's name, then published names
  const char* Value;  // as a stored form writes it; nullptr: Setup sets it
  const char* From = nullptr;  // the value of the picture before (else the scene's)
  const char* Also = nullptr;  // "path=value;..." set before both pictures
  TExpect Expect{};
  std::function<void(TScene&)> Setup = nullptr;  // sets what Value cannot
};

// Sets "path=value;..." on the scene.
void Assign(TScene& AScene, const std::string& AAssignments);
// Sets one property, its value as a stored form writes it.
void SetPath(TScene& AScene, const std::string& APath, const std::string& AValue);
// The object whose property a path's last name is.
TObject* PathObject(TScene& AScene, const std::string& APath);
// The published properties a path goes through, the last one last.
std::vector<const TPropInfo*> PathProps(TScene& AScene, const std::string& APath);

// Runs the rows: each must show its effect (a failure names the row).
void RunRows(const std::vector<TEffectRow>& ARows);

// The rows of the chart's own elements, titles and legend; of its axes; of
// the series; of the sources, styles and transformations.
const std::vector<TEffectRow>& ChartRows();
const std::vector<TEffectRow>& AxisRows();
const std::vector<TEffectRow>& SeriesRows();
const std::vector<TEffectRow>& SourceRows();

// The centres of the runs of positions from AFrom to ATo where AHit holds,
// runs closer than AGap merged.
template <class F>
std::vector<Double> RunCentres(Integer AFrom, Integer ATo, Integer AGap, F&& AHit) {
  std::vector<Double> centres;
  Integer start = -1, last = -1;
  for (Integer k = AFrom; k < ATo; ++k) {
    if (!AHit(k)) continue;
    if (start >= 0 && k - last > AGap) {
      centres.push_back((start + last) / 2.0);
      start = -1;
    }
    if (start < 0) start = k;
    last = k;
  }
  if (start >= 0) centres.push_back((start + last) / 2.0);
  return centres;
}

// Ink (dark) in a rectangle, column by column (row by row): the centres of
// runs of columns holding some, runs closer than AGap pixels merged.
std::vector<Double> InkRuns(const TShot& AShot, const TRect& ARect, Integer AGap, bool AVertical = false);

}  // namespace chart_effects
