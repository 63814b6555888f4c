// The chart bindings (TChartImport, an optional importer the host hands
// over): the chart classes with their public operations (adding and
// editing points, clearing, counting, painting on a canvas, formatting
// marks), the integer type TChartColor, the colour constant clTAColor and
// the adapters of the axis-label and axis-transformation events.
#pragma once

#include "core/vpi_binding.h"
#include "platform/chart/chart.h"

VP_TABLE_IMPORTER(TChartImport)

// OnMarkToText of an axis: the text (copied back) and the mark's value.
VP_EVENT_ADAPTER(TChartAxisMarkToTextHandler, TChartAxisMarkToTextEvent)
// OnAxisToGraph, OnGraphToAxis: the value and the result, which holds the
// value on entry and is copied back.
VP_EVENT_ADAPTER(TTransformEventHandler, TTransformEvent)
