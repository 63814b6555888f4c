/*
 * Joins the type, class and event rows of two control families into one table on first use and
 * offers it as the biCommon importer; the bars rows come ahead of the tree and list rows in each
 * vector.
 */
#include "bindings/ui/vpi_Common.h"

#include <vector>

#include "bindings/ui/vpi_CommonBars.h"
#include "bindings/ui/vpi_CommonViews.h"

namespace {

template <class T>
void Append(std::vector<T>& ATo, std::span<const T> AFrom) {
  ATo.insert(ATo.end(), AFrom.begin(), AFrom.end());
}

// The rows of every family, joined once.
const TBindingTable& CommonTable() {
  static const std::vector<TTypeRow> types = [] {
    std::vector<TTypeRow> rows;
    Append(rows, BarsTypeRows());
    Append(rows, TreeListTypeRows());
    return rows;
  }();
  static const std::vector<TClassRow> classes = [] {
    std::vector<TClassRow> rows;
    Append(rows, BarsClassRows());
    Append(rows, TreeListClassRows());
    return rows;
  }();
  static const std::vector<TEventRow> events = [] {
    std::vector<TEventRow> rows;
    Append(rows, BarsEventRows());
    Append(rows, TreeListEventRows());
    return rows;
  }();
  // Built last, from vectors that are static too, so the rows live on with the table; Consts keeps
  // its default.
  static const TBindingTable table{.Types = types, .Classes = classes, .Events = events};
  return table;
}

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TCommonImport, CommonTable())

void RegisterCommonImporter() { SetBuiltInImporter(biCommon, TCommonImport::StaticClass()); }

void UnregisterCommonImporter() { SetBuiltInImporter(biCommon, nullptr); }
