// The string grid against GTK's own table: 10 000 rows of 20 texts put into
// a TStringGrid, and into a GtkListStore shown by a GtkTreeView; then one
// screen of each painted (a full redraw of a shown 800 x 600 window, through
// GTK's expose).  Last, headless, a page of scrolling in a grid of 1 000
// rows and in one of 1 000 000 rows (a scroll message and the paint of the
// new page): the time must not grow with the rows.  Prints the best time of
// each over the runs.
//
//   gridbench [RUNS]      (needs a display)
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "controls/grids.h"
#include "platform/app/application.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"

namespace {

constexpr int kRows = 10000, kCols = 20;

template <class F>
double BestMilliseconds(int ARuns, F&& ABody) {
  double best = 1e300;
  for (int i = 0; i < ARuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ABody();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void Pump() {
  while (gtk_events_pending()) gtk_main_iteration();
}

// The texts of a cell, made once so that both sides only store them.
std::vector<std::string>& Texts() {
  static std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    t.reserve(kRows * kCols);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) t.push_back(std::to_string(r) + ":" + std::to_string(c));
    return t;
  }();
  return texts;
}

void FillGrid(TStringGrid* AGrid) {
  const auto& texts = Texts();
  AGrid->SetColCount(kCols);
  AGrid->SetRowCount(kRows + 1);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) AGrid->SetCells(c, r + 1, texts[r * kCols + c]);
}

GtkListStore* FillStore() {
  GType types[kCols];
  std::fill(types, types + kCols, G_TYPE_STRING);
  GtkListStore* store = gtk_list_store_newv(kCols, types);
  const auto& texts = Texts();
  gint columns[kCols];
  GValue values[kCols];
  for (int c = 0; c < kCols; ++c) {
    columns[c] = c;
    values[c] = G_VALUE_INIT;
    g_value_init(&values[c], G_TYPE_STRING);
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) g_value_set_static_string(&values[c], texts[r * kCols + c].c_str());
    gtk_list_store_insert_with_valuesv(store, nullptr, -1, columns, values, kCols);
  }
  for (int c = 0; c < kCols; ++c) g_value_unset(&values[c]);
  return store;
}

// A full redraw of a shown window, through GTK's expose.
void Redraw(GtkWidget* AWidget) {
  gtk_widget_queue_draw(AWidget);
  gdk_window_process_updates(AWidget->window, TRUE);
  gdk_flush();
}

// Scrolls APages pages down a shown headless grid, painting each.
void ScrollPages(TForm* AForm, TCustomXGrid* AGrid, int APages) {
  AGrid->ScrollMessage(false, scTop, 0);
  for (int i = 0; i < APages; ++i) {
    AGrid->ScrollMessage(false, scPageDown, 0);
    Headless::Pixel(AForm, 100, 100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  TApplication* application = new TApplication(nullptr);

  // Headless: a page of scrolling against the number of rows.
  PinHeadlessFonts();
  double scroll[2] = {0, 0};
  const int rowCounts[2] = {1000, 1000000};
  for (int i = 0; i < 2; ++i) {
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 800, 600);
    auto* grid = new TDrawGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 800, 600);
    grid->SetDefaultRowHeight(22);
    grid->SetColCount(5);
    grid->SetRowCount(rowCounts[i]);
    form->Show();
    Headless::Pixel(form, 100, 100);
    constexpr int kPages = 30;
    scroll[i] = BestMilliseconds(runs, [&] { ScrollPages(form, grid, kPages); }) / kPages;
    form->Free();
  }

  if (!UseGtkWhenDisplay()) {
    std::fprintf(stderr, "gridbench: no display\n");
    return 1;
  }
  // Filling.
  const double fillGrid = BestMilliseconds(runs, [&] {
    auto* form = new TForm(nullptr);
    auto* grid = new TStringGrid(form);
    FillGrid(grid);
    form->Free();
  });
  const double fillStore = BestMilliseconds(runs, [&] { g_object_unref(FillStore()); });

  // One screen painted, each in a shown window of 800 x 600.
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 800, 600);
  auto* grid = new TStringGrid(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, 800, 600);
  FillGrid(grid);
  form->Show();
  Pump();
  GtkWidget* gridWidget = GtkWidgetOf(grid);
  const double paintGrid = BestMilliseconds(runs * 5, [&] {
    grid->Invalidate();
    Redraw(gridWidget);
  });

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  GtkListStore* store = FillStore();
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  for (int c = 0; c < kCols; ++c) {
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
        ("Column " + std::to_string(c)).c_str(), renderer, "text", c, nullptr);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, 64);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
  }
  gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  gtk_container_add(GTK_CONTAINER(window), scrolled);
  gtk_widget_show_all(window);
  Pump();
  const double paintView = BestMilliseconds(runs * 5, [&] { Redraw(view); });
  gtk_widget_destroy(window);
  form->Free();
  Pump();

  std::printf("fill 10000 x 20: TStringGrid          %8.2f ms\n", fillGrid);
  std::printf("fill 10000 x 20: GtkListStore         %8.2f ms\n", fillStore);
  std::printf("ratio                                 %8.2f\n", fillGrid / fillStore);
  std::printf("paint one screen: TStringGrid         %8.2f ms\n", paintGrid);
  std::printf("paint one screen: GtkTreeView         %8.2f ms\n", paintView);
  std::printf("ratio                                 %8.2f\n", paintGrid / paintView);
  std::printf("scroll a page, 1000 rows              %8.3f ms\n", scroll[0]);
  std::printf("scroll a page, 1000000 rows           %8.3f ms\n", scroll[1]);
  std::printf("ratio                                 %8.2f\n", scroll[1] / scroll[0]);
  application->Free();
  return 0;
}
