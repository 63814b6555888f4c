#include "bindings/documents/vpi_Chart.h"

VP_IMPLEMENT_CLASS(TChartAxisMarkToTextHandler)
VP_IMPLEMENT_CLASS(TTransformEventHandler)

namespace {

Variant None() { return Variant(); }

// --- TChart ---

Variant Chart_PaintOnCanvas(TChart& Self, TArgs& A) {
  Self.PaintOnCanvas(A.Obj<TCanvas>(0), TRect{A.Int(1), A.Int(2), A.Int(3), A.Int(4)});
  return None();
}

const TMemberRow kChartMembers[] = {
    MethodRow<&Chart_PaintOnCanvas>(
        "procedure PaintOnCanvas(ACanvas: TCanvas; RectLeft, RectTop, RectRight, RectBottom: Integer)", 5),
    MethodRow<&MemberStub<&TChart::AddSeries>>("procedure AddSeries(ASeries: TBasicChartSeries)", 1),
    MethodRow<&MemberStub<&TChart::ClearSeries>>("procedure ClearSeries", 0),
    MethodRow<&MemberStub<&TChart::DeleteSeries>>("procedure DeleteSeries(ASeries: TBasicChartSeries)", 1),
    MethodRow<&MemberStub<&TChart::DisableRedrawing>>("procedure DisableRedrawing", 0),
    MethodRow<&MemberStub<&TChart::EnableRedrawing>>("procedure EnableRedrawing", 0),
    MethodRow<&MemberStub<&TChart::Prepare>>("procedure Prepare", 0),
    MethodRow<&MemberStub<&TChart::RemoveSeries>>("procedure RemoveSeries(ASeries: TBasicChartSeries)", 1),
};

// --- TChartSeries ---

Variant Series_Add(TChartSeries& Self, TArgs& A) { return Self.Add(A.Float(0), A.Str(1), A.Int(2)); }
Variant Series_AddNull(TChartSeries& Self, TArgs& A) { return Self.AddNull(A.Str(0), A.Int(1)); }
Variant Series_AddX(TChartSeries& Self, TArgs& A) { return Self.AddX(A.Float(0), A.Str(1), A.Int(2)); }
Variant Series_AddY(TChartSeries& Self, TArgs& A) { return Self.AddY(A.Float(0), A.Str(1), A.Int(2)); }
Variant Series_ListSource(TChartSeries& Self, TArgs&) { return ResultOf(static_cast<TObject*>(Self.ListSource())); }
Variant Series_GetXValue(TChartSeries& Self, TArgs& A) { return Self.XValue(A.Int(0)); }
Variant Series_GetYValue(TChartSeries& Self, TArgs& A) { return Self.YValue(A.Int(0)); }

const TMemberRow kSeriesMembers[] = {
    MethodRow<&Series_Add>("function Add(AValue: Double; AXLabel: String = ''; AColor: TColor = clTAColor): Integer",
                           3),
    MethodRow<&Series_AddNull>("function AddNull(ALabel: String = ''; AColor: TColor = clTAColor): Integer", 2),
    MethodRow<&Series_AddX>("function AddX(AX: Double; ALabel: String = ''; AColor: TColor = clTAColor): Integer", 3),
    MethodRow<&Series_AddY>("function AddY(AY: Double; ALabel: String = ''; AColor: TColor = clTAColor): Integer", 3),
    MethodRow<&MemberStub<&TChartSeries::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TChartSeries::Count>>("function Count: Integer", 0),
    MethodRow<&MemberStub<&TChartSeries::Delete>>("procedure Delete(AIndex: Integer)", 1),
    MethodRow<&MemberStub<&TChartSeries::IsEmpty>>("function IsEmpty: Boolean", 0),
    MethodRow<&Series_ListSource>("function ListSource: TListChartSource", 0),
    MethodRow<&MemberStub<&TChartSeries::LastValueIndex>>("function LastValueIndex: Integer", 0),
    MethodRow<&MemberStub<&TChartSeries::MaxXValue>>("function MaxXValue: Double", 0),
    MethodRow<&MemberStub<&TChartSeries::MinXValue>>("function MinXValue: Double", 0),
    MethodRow<&MemberStub<&TChartSeries::MaxYValue>>("function MaxYValue: Double", 0),
    MethodRow<&MemberStub<&TChartSeries::MinYValue>>("function MinYValue: Double", 0),
    MethodRow<&MemberStub<&TChartSeries::SetText>>("procedure SetText(AIndex: Integer; AValue: String)", 2),
    MethodRow<&MemberStub<&TChartSeries::FormattedMark>>(
        "function FormattedMark(AIndex: Integer; AFormat: String = ''; AYIndex: Integer = 0): String", 3),
    IndexedRow<&Series_GetXValue, &MemberStub<&TChartSeries::SetXValue>>("XValue", "Double", "Integer"),
    IndexedRow<&Series_GetYValue, &MemberStub<&TChartSeries::SetYValue>>("YValue", "Double", "Integer"),
};

// --- TChartSeriesList ---

Variant SeriesList_Items(TChartSeriesList& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.Items(A.Int(0))));
}

const TMemberRow kSeriesListMembers[] = {
    MethodRow<&MemberStub<&TChartSeriesList::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TChartSeriesList::Count>>("function Count: Integer", 0),
    IndexedRow<&SeriesList_Items>("Items", "TBasicChartSeries", "Integer"),
};

// --- TCustomChartSource ---

const TMemberRow kSourceMembers[] = {
    MethodRow<&MemberStub<&TCustomChartSource::FormatItem>>(
        "function FormatItem(const AFormat: String; AIndex, AYIndex: Integer): String", 3),
    MethodRow<&MemberStub<&TCustomChartSource::FormatItemXYText>>(
        "function FormatItemXYText(const AFormat: String; AX, AY: Double; AText: String): String", 4),
    MethodRow<&MemberStub<&TCustomChartSource::XOfMax>>("function XOfMax: Double", 0),
    MethodRow<&MemberStub<&TCustomChartSource::XOfMin>>("function XOfMin: Double", 0),
    PropertyRow<&MemberGetter<&TCustomChartSource::Count>>("Count", "Integer"),
};

// --- TListChartSource ---

Variant List_Add(TListChartSource& Self, TArgs& A) { return Self.Add(A.Float(0), A.Float(1), A.Str(2), A.Int(3)); }
Variant List_SetXValue(TListChartSource& Self, TArgs& A) { return Self.SetXValue(A.Int(0), A.Float(1)); }

const TMemberRow kListSourceMembers[] = {
    MethodRow<&List_Add>(
        "function Add(AX, AY: Double; const ALabel: String = ''; AColor: TChartColor = clTAColor): Integer", 4),
    MethodRow<&MemberStub<&TListChartSource::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TListChartSource::CopyFrom>>("procedure CopyFrom(ASource: TCustomChartSource)", 1),
    MethodRow<&MemberStub<&TListChartSource::Delete>>("procedure Delete(AIndex: Integer)", 1),
    MethodRow<&MemberStub<&TListChartSource::SetText>>("procedure SetText(AIndex: Integer; AValue: String)", 2),
    MethodRow<&List_SetXValue>("function SetXValue(AIndex: Integer; AValue: Double): Integer", 2),
    MethodRow<&MemberStub<&TListChartSource::SetYValue>>("procedure SetYValue(AIndex: Integer; AValue: Double)", 2),
    MethodRow<&MemberStub<&TListChartSource::Sort>>("procedure Sort", 0),
    PropertyRow<&MemberGetter<&TListChartSource::Sorted>, &MemberSetter<&TListChartSource::SetSorted>>("Sorted",
                                                                                                       "Boolean"),
};

// --- The table ---

// The types of the published properties scripts set (marks' styles, the
// legend's alignment, a line's type ...).  TChartSortDir is left out: its
// value names are the list view's (sdAscending).
const TTypeRow kTypes[] = {{.TypeInfo = &TypeInfoTChartColor},
                           TypeRow<TSeriesMarksStyle>(),
                           TypeRow<TChartAxisAlignment>(),
                           TypeRow<TLegendAlignment>(),
                           TypeRow<TLineType>(),
                           TypeRow<TSeriesPointerStyle>(),
                           TypeRow<TBarWidthStyle>(),
                           TypeRow<TAreaConnectType>(),
                           TypeRow<TPieMarkPositions>(),
                           TypeRow<TLinearMarkPositions>(),
                           TypeRow<TLineStyle>(),
                           TypeRow<TChartUnits>(),
                           TypeRow<TOHLCMode>(),
                           TypeRow<TLegendItemFillOrder>(),
                           TypeRow<TLegendMultiplicity>(),
                           TypeRow<TChartTextFormat>(),
                           TypeRow<TChartLabelShape>(),
                           TypeRow<TChartMarksOverlapPolicy>(),
                           TypeRow<TAxisIntervalParamOption>(),
                           TypeRow<TAxisIntervalParamOptions>(),
                           TypeRow<TDateTimeStep>(),
                           TypeRow<TDateTimeSteps>(),
                           TypeRow<TDbChartSourceOption>(),
                           TypeRow<TDbChartSourceOptions>(),
                           TypeRow<TChartSortBy>()};

const TClassRow kClasses[] = {
    // The canvas PaintOnCanvas takes: the graphics bindings have it already
    // wherever they run, and a compilation without them gets its name.
    BareClassRow<TCanvas>(),
    BareClassRow<TBasicChartSeries>(),
    BareClassRow<TCustomChartSeries>(),
    ClassRow<TChartSeries>("", kSeriesMembers),
    BareClassRow<TBasicChartTool>(),
    BareClassRow<TBasicPointSeries>(),
    BareClassRow<TBasicChartToolset>(),
    BareClassRow<TBasicChartSeriesEnumerator>(),
    ClassRow<TChartSeriesList>("", kSeriesListMembers),
    BareClassRow<TBarSeries>(),
    BareClassRow<TPieSeries>(),
    BareClassRow<TAreaSeries>(),
    // Its members are those of TChartSeries, found through its parents.
    BareClassRow<TBubbleSeries>(),
    BareClassRow<TBoxAndWhiskerSeries>(),
    BareClassRow<TOpenHighLowCloseSeries>(),
    BareClassRow<TPolarSeries>(),
    BareClassRow<TChartAxis>(),
    BareClassRow<TLineSeries>(),
    BareClassRow<TManhattanSeries>(),
    BareClassRow<TConstantLine>(),
    BareClassRow<TUserDrawnSeries>(),
    ClassRow<TChart>("", kChartMembers),
    ClassRow<TCustomChartSource>("", kSourceMembers),
    ClassRow<TListChartSource>("", kListSourceMembers),
    BareClassRow<TDbChartSource>(),
    BareClassRow<TIntervalChartSource>(),
    BareClassRow<TDateTimeIntervalChartSource>(),
    BareClassRow<TChartStyle>(),
    BareClassRow<TChartStyleEnumerator>(),
    BareClassRow<TChartStyleList>(),
    BareClassRow<TChartStyles>(),
    BareClassRow<TAxisTransform>(),
    BareClassRow<TChartAxisTransformations>(),
    BareClassRow<TLinearAxisTransform>(),
    BareClassRow<TAutoScaleAxisTransform>(),
    BareClassRow<TLogarithmAxisTransform>(),
    BareClassRow<TUserDefinedAxisTransform>(),
    // The marks of an axis, so that scripts reach their published source,
    // style and format (Chart1.BottomAxis.Marks.Source := ListChartSource1).
    BareClassRow<TChartAxisMarks>(),
    // The other parts of a chart its published properties give, so that
    // scripts reach theirs (Series1.Marks.Style, Chart1.Legend.Visible,
    // Chart1.LeftAxis.Title.Caption ...).
    BareClassRow<TChartPen>(),
    BareClassRow<TChartAxisPen>(),
    BareClassRow<TChartAxisGridPen>(),
    BareClassRow<TChartMarks>(),
    BareClassRow<TChartAxisTitle>(),
    BareClassRow<TChartTitle>(),
    BareClassRow<TChartLegend>(),
    BareClassRow<TChartExtent>(),
    BareClassRow<TChartMargins>(),
    BareClassRow<TChartAxisIntervalParams>(),
    BareClassRow<TChartRange>(),
    BareClassRow<TChartMinorAxis>(),
    BareClassRow<TChartMinorAxisList>(),
    BareClassRow<TChartAxisList>(),
    BareClassRow<TSeriesPointer>(),
    BareClassRow<TChartSeriesLegend>(),
};

const TConstRow kConsts[] = {IntConstRow("clTAColor", "TColor", varInteger, clTAColor)};

const TEventRow kEvents[] = {
    EventRow<TChartAxisMarkToTextEvent, TChartAxisMarkToTextHandler>(),
    EventRow<TTransformEvent, TTransformEventHandler>(),
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Consts = kConsts, .Events = kEvents};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TChartImport, kTable)
