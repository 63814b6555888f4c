#include "bindings/docs/vpi_Chart.h"

VP_IMPLEMENT_CLASS(TChartAxisMarkToTextHandler)
VP_IMPLEMENT_CLASS(TTransformEventHandler)

namespace {

Variant None() { return Variant(); }

// --- TChart ---

Variant Chart_PaintOnCanvas(TChart& Self, TArgs& A) {
  Self.PaintOnCanvas(A.Obj<TCanvas>(0), TRect{A.Int(1), A.Int(2), A.Int(3), A.Int(4)});
  return None();
}
Variant Chart_AddSeries(TChart& Self, TArgs& A) {
  Self.AddSeries(A.Obj<TBasicChartSeries>(0));
  return None();
}
Variant Chart_ClearSeries(TChart& Self, TArgs&) {
  Self.ClearSeries();
  return None();
}
Variant Chart_DeleteSeries(TChart& Self, TArgs& A) {
  Self.DeleteSeries(A.Obj<TBasicChartSeries>(0));
  return None();
}
Variant Chart_DisableRedrawing(TChart& Self, TArgs&) {
  Self.DisableRedrawing();
  return None();
}
Variant Chart_EnableRedrawing(TChart& Self, TArgs&) {
  Self.EnableRedrawing();
  return None();
}
Variant Chart_Prepare(TChart& Self, TArgs&) {
  Self.Prepare();
  return None();
}
Variant Chart_RemoveSeries(TChart& Self, TArgs& A) {
  Self.RemoveSeries(A.Obj<TBasicChartSeries>(0));
  return None();
}

const TMemberRow kChartMembers[] = {
    MethodRow<&Chart_PaintOnCanvas>(
        "procedure PaintOnCanvas(ACanvas: TCanvas; RectLeft, RectTop, RectRight, RectBottom: Integer)", 5),
    MethodRow<&Chart_AddSeries>("procedure AddSeries(ASeries: TBasicChartSeries)", 1),
    MethodRow<&Chart_ClearSeries>("procedure ClearSeries", 0),
    MethodRow<&Chart_DeleteSeries>("procedure DeleteSeries(ASeries: TBasicChartSeries)", 1),
    MethodRow<&Chart_DisableRedrawing>("procedure DisableRedrawing", 0),
    MethodRow<&Chart_EnableRedrawing>("procedure EnableRedrawing", 0),
    MethodRow<&Chart_Prepare>("procedure Prepare", 0),
    MethodRow<&Chart_RemoveSeries>("procedure RemoveSeries(ASeries: TBasicChartSeries)", 1),
};

// --- TChartSeries ---

Variant Series_Add(TChartSeries& Self, TArgs& A) { return Self.Add(A.Float(0), A.Str(1), A.Int(2)); }
Variant Series_AddNull(TChartSeries& Self, TArgs& A) { return Self.AddNull(A.Str(0), A.Int(1)); }
Variant Series_AddX(TChartSeries& Self, TArgs& A) { return Self.AddX(A.Float(0), A.Str(1), A.Int(2)); }
Variant Series_AddY(TChartSeries& Self, TArgs& A) { return Self.AddY(A.Float(0), A.Str(1), A.Int(2)); }
Variant Series_Clear(TChartSeries& Self, TArgs&) {
  Self.Clear();
  return None();
}
Variant Series_Count(TChartSeries& Self, TArgs&) { return Self.Count(); }
Variant Series_Delete(TChartSeries& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return None();
}
Variant Series_IsEmpty(TChartSeries& Self, TArgs&) { return Self.IsEmpty(); }
Variant Series_ListSource(TChartSeries& Self, TArgs&) { return ResultOf(static_cast<TObject*>(Self.ListSource())); }
Variant Series_LastValueIndex(TChartSeries& Self, TArgs&) { return Self.LastValueIndex(); }
Variant Series_MaxXValue(TChartSeries& Self, TArgs&) { return Self.MaxXValue(); }
Variant Series_MinXValue(TChartSeries& Self, TArgs&) { return Self.MinXValue(); }
Variant Series_MaxYValue(TChartSeries& Self, TArgs&) { return Self.MaxYValue(); }
Variant Series_MinYValue(TChartSeries& Self, TArgs&) { return Self.MinYValue(); }
Variant Series_SetText(TChartSeries& Self, TArgs& A) {
  Self.SetText(A.Int(0), A.Str(1));
  return None();
}
Variant Series_FormattedMark(TChartSeries& Self, TArgs& A) {
  return Variant(Self.FormattedMark(A.Int(0), A.Str(1), A.Int(2)));
}
Variant Series_GetXValue(TChartSeries& Self, TArgs& A) { return Self.XValue(A.Int(0)); }
Variant Series_SetXValue(TChartSeries& Self, TArgs& A) {
  Self.SetXValue(A.Int(0), A.Float(1));
  return None();
}
Variant Series_GetYValue(TChartSeries& Self, TArgs& A) { return Self.YValue(A.Int(0)); }
Variant Series_SetYValue(TChartSeries& Self, TArgs& A) {
  Self.SetYValue(A.Int(0), A.Float(1));
  return None();
}

const TMemberRow kSeriesMembers[] = {
    MethodRow<&Series_Add>("function Add(AValue: Double; AXLabel: String = ''; AColor: TColor = clTAColor): Integer", 3),
    MethodRow<&Series_AddNull>("function AddNull(ALabel: String = ''; AColor: TColor = clTAColor): Integer", 2),
    MethodRow<&Series_AddX>("function AddX(AX: Double; ALabel: String = ''; AColor: TColor = clTAColor): Integer", 3),
    MethodRow<&Series_AddY>("function AddY(AY: Double; ALabel: String = ''; AColor: TColor = clTAColor): Integer", 3),
    MethodRow<&Series_Clear>("procedure Clear", 0),
    MethodRow<&Series_Count>("function Count: Integer", 0),
    MethodRow<&Series_Delete>("procedure Delete(AIndex: Integer)", 1),
    MethodRow<&Series_IsEmpty>("function IsEmpty: Boolean", 0),
    MethodRow<&Series_ListSource>("function ListSource: TListChartSource", 0),
    MethodRow<&Series_LastValueIndex>("function LastValueIndex: Integer", 0),
    MethodRow<&Series_MaxXValue>("function MaxXValue: Double", 0),
    MethodRow<&Series_MinXValue>("function MinXValue: Double", 0),
    MethodRow<&Series_MaxYValue>("function MaxYValue: Double", 0),
    MethodRow<&Series_MinYValue>("function MinYValue: Double", 0),
    MethodRow<&Series_SetText>("procedure SetText(AIndex: Integer; AValue: String)", 2),
    MethodRow<&Series_FormattedMark>(
        "function FormattedMark(AIndex: Integer; AFormat: String = ''; AYIndex: Integer = 0): String", 3),
    IndexedRow<&Series_GetXValue, &Series_SetXValue>("XValue", "Double", "Integer"),
    IndexedRow<&Series_GetYValue, &Series_SetYValue>("YValue", "Double", "Integer"),
};

// --- TChartSeriesList ---

Variant SeriesList_Clear(TChartSeriesList& Self, TArgs&) {
  Self.Clear();
  return None();
}
Variant SeriesList_Count(TChartSeriesList& Self, TArgs&) { return Self.Count(); }
Variant SeriesList_Items(TChartSeriesList& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.Items(A.Int(0))));
}

const TMemberRow kSeriesListMembers[] = {
    MethodRow<&SeriesList_Clear>("procedure Clear", 0),
    MethodRow<&SeriesList_Count>("function Count: Integer", 0),
    IndexedRow<&SeriesList_Items>("Items", "TBasicChartSeries", "Integer"),
};

// --- TCustomChartSource ---

Variant Source_FormatItem(TCustomChartSource& Self, TArgs& A) {
  return Variant(Self.FormatItem(A.Str(0), A.Int(1), A.Int(2)));
}
Variant Source_FormatItemXYText(TCustomChartSource& Self, TArgs& A) {
  return Variant(Self.FormatItemXYText(A.Str(0), A.Float(1), A.Float(2), A.Str(3)));
}
Variant Source_XOfMax(TCustomChartSource& Self, TArgs&) { return Self.XOfMax(); }
Variant Source_XOfMin(TCustomChartSource& Self, TArgs&) { return Self.XOfMin(); }
Variant Source_GetCount(TCustomChartSource& Self) { return Self.Count(); }

const TMemberRow kSourceMembers[] = {
    MethodRow<&Source_FormatItem>("function FormatItem(const AFormat: String; AIndex, AYIndex: Integer): String", 3),
    MethodRow<&Source_FormatItemXYText>(
        "function FormatItemXYText(const AFormat: String; AX, AY: Double; AText: String): String", 4),
    MethodRow<&Source_XOfMax>("function XOfMax: Double", 0),
    MethodRow<&Source_XOfMin>("function XOfMin: Double", 0),
    PropertyRow<&Source_GetCount>("Count", "Integer"),
};

// --- TListChartSource ---

Variant List_Add(TListChartSource& Self, TArgs& A) { return Self.Add(A.Float(0), A.Float(1), A.Str(2), A.Int(3)); }
Variant List_Clear(TListChartSource& Self, TArgs&) {
  Self.Clear();
  return None();
}
Variant List_CopyFrom(TListChartSource& Self, TArgs& A) {
  Self.CopyFrom(A.Obj<TCustomChartSource>(0));
  return None();
}
Variant List_Delete(TListChartSource& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return None();
}
Variant List_SetText(TListChartSource& Self, TArgs& A) {
  Self.SetText(A.Int(0), A.Str(1));
  return None();
}
Variant List_SetXValue(TListChartSource& Self, TArgs& A) { return Self.SetXValue(A.Int(0), A.Float(1)); }
Variant List_SetYValue(TListChartSource& Self, TArgs& A) {
  Self.SetYValue(A.Int(0), A.Float(1));
  return None();
}
Variant List_Sort(TListChartSource& Self, TArgs&) {
  Self.Sort();
  return None();
}
Variant List_GetSorted(TListChartSource& Self) { return Self.Sorted(); }
void List_SetSorted(TListChartSource& Self, const Variant& AValue) { Self.SetSorted(AValue.AsBoolean()); }

const TMemberRow kListSourceMembers[] = {
    MethodRow<&List_Add>(
        "function Add(AX, AY: Double; const ALabel: String = ''; AColor: TChartColor = clTAColor): Integer", 4),
    MethodRow<&List_Clear>("procedure Clear", 0),
    MethodRow<&List_CopyFrom>("procedure CopyFrom(ASource: TCustomChartSource)", 1),
    MethodRow<&List_Delete>("procedure Delete(AIndex: Integer)", 1),
    MethodRow<&List_SetText>("procedure SetText(AIndex: Integer; AValue: String)", 2),
    MethodRow<&List_SetXValue>("function SetXValue(AIndex: Integer; AValue: Double): Integer", 2),
    MethodRow<&List_SetYValue>("procedure SetYValue(AIndex: Integer; AValue: Double)", 2),
    MethodRow<&List_Sort>("procedure Sort", 0),
    PropertyRow<&List_GetSorted, &List_SetSorted>("Sorted", "Boolean"),
};

// --- The table ---

// The styles of marks, which scripts give an axis's marks.
const TTypeRow kTypes[] = {{.TypeInfo = &TypeInfoTChartColor}, TypeRow<TSeriesMarksStyle>()};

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
};

const TConstRow kConsts[] = {IntConstRow("clTAColor", "TColor", varInteger, clTAColor)};

const TEventRow kEvents[] = {
    EventRow<TChartAxisMarkToTextEvent, TChartAxisMarkToTextHandler>(),
    EventRow<TTransformEvent, TTransformEventHandler>(),
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Consts = kConsts, .Events = kEvents};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TChartImport, kTable)
