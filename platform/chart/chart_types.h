// The chart library's types: its enumerations, the colour of a data point,
// its exceptions and event types, and the components that know their index
// among their kind (transformations, series, tools).
#pragma once

#include <vector>

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/dataset/db.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"
#include "platform/ui/controls.h"

class TCustomChart;
class TChart;
class TChartAxis;
class TCustomChartSource;
class TListChartSource;
class TChartAxisTransformations;
class TChartAxisMarks;

// --- Types and enumerations ---

// A colour of a data point; clTAColor means "the series' own colour".
using TChartColor = LongInt;
inline constexpr TChartColor clTAColor = clDefault;
// The integer type "TChartColor".
const TTypeInfo* TypeInfoTChartColor();

VP_ENUM(TChartAxisAlignment, calLeft, calTop, calRight, calBottom)
VP_ENUM(TLegendAlignment, laTopLeft, laCenterLeft, laBottomLeft, laTopCenter, laBottomCenter, laTopRight,
        laCenterRight, laBottomRight)
VP_ENUM(TSeriesMarksStyle, smsCustom, smsNone, smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue,
        smsLegend, smsPercentTotal, smsLabelPercentTotal, smsXValue)
VP_ENUM(TLineType, ltNone, ltFromPrevious, ltFromOrigin, ltStepXY, ltStepYX, ltStepCenterXY, ltStepCenterYX)
VP_ENUM(TSeriesPointerStyle, psNone, psRectangle, psCircle, psCross, psDiagCross, psStar, psLowBracket,
        psHighBracket, psLeftBracket, psRightBracket, psDiamond, psTriangle, psLeftTriangle, psRightTriangle,
        psVertBar, psHorBar, psPoint, psDownTriangle, psHexagon, psFullStar)
VP_ENUM(TBarWidthStyle, bwPercent, bwPercentMin)
VP_ENUM(TAreaConnectType, ctLine, ctStepXY, ctStepYX)
VP_ENUM(TPieMarkPositions, pmpAround, pmpInside, pmpLeftRight)
VP_ENUM(TLinearMarkPositions, lmpOutside, lmpPositive, lmpNegative, lmpInside)
VP_ENUM(TLineStyle, lsVertical, lsHorizontal)
VP_ENUM(TChartUnits, cuPercent, cuAxis, cuGraph, cuPixel)
VP_ENUM(TOHLCMode, mOHLC, mCandleStick)
VP_ENUM(TLegendItemFillOrder, lfoColRow, lfoRowCol)
VP_ENUM(TLegendMultiplicity, lmSingle, lmPoint, lmStyle)
VP_ENUM(TChartTextFormat, tfNormal, tfHTML)
VP_ENUM(TChartLabelShape, clsRectangle, clsEllipse, clsRoundRect, clsRoundSide, clsUserDefined)
VP_ENUM(TChartMarksOverlapPolicy, opIgnore, opHideNeighbour)
VP_ENUM(TAxisIntervalParamOption, aipGraphCoords, aipUseCount, aipUseMaxLength, aipUseMinLength, aipUseNiceSteps,
        aipInteger)
using TAxisIntervalParamOptions = TSet<TAxisIntervalParamOption>;
VP_SET_TYPE(TAxisIntervalParamOptions, TAxisIntervalParamOption)
VP_ENUM(TDateTimeStep, dtsYear, dtsQuarter, dtsMonth, dtsWeek, dtsDay, dtsHour, dtsTenMinutes, dtsMinute,
        dtsTenSeconds, dtsSecond, dtsMillisecond)
using TDateTimeSteps = TSet<TDateTimeStep>;
VP_SET_TYPE(TDateTimeSteps, TDateTimeStep)
VP_ENUM(TDbChartSourceOption, dcsoDateTimeX, dcsoDateTimeY)
using TDbChartSourceOptions = TSet<TDbChartSourceOption>;
VP_SET_TYPE(TDbChartSourceOptions, TDbChartSourceOption)
VP_ENUM(TChartSortBy, sbX, sbY, sbColor, sbText, sbCustom)
VP_ENUM(TChartSortDir, sdAscending, sdDescending)

// A failure of the chart library ("Editable chart source required", an
// index outside the data).
VP_EXCEPTION(EChartError, Exception)
VP_EXCEPTION(EEditableSourceRequired, EChartError)
VP_EXCEPTION(EListSourceStringError, EChartError)

// OnMarkToText of an axis: the text of a mark, changed in place.
using TChartAxisMarkToTextEvent = TMethodPtr<void(AnsiString& AText, Double AMark)>;
VP_METHOD_TYPE(TChartAxisMarkToTextEvent, {"AText", "String", {pfVar}}, {"AMark", "Double", {}})
// OnAxisToGraph, OnGraphToAxis of a user-defined transformation.
using TTransformEvent = TMethodPtr<void(Double AX, Double& AT)>;
VP_METHOD_TYPE(TTransformEvent, {"AX", "Double", {}}, {"AT", "Double", {pfOut}})
// OnDraw of a user-drawn series.
using TSeriesDrawEvent = TMethodPtr<void(TCanvas* ACanvas, const TRect& ARect)>;
VP_METHOD_TYPE(TSeriesDrawEvent, {"ACanvas", "TCanvas", {pfAddress}}, {"ARect", "TRect", {pfConst}})

// --- Components with an index among their kind ---

class TIndexedComponent : public TComponent {
  VP_CLASS(TIndexedComponent, TComponent)
 public:
  explicit TIndexedComponent(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P);
  virtual Integer GetIndex() const { return -1; }
  virtual void SetIndex(Integer AValue) {}
};
