// 100 000 tree nodes and 100 000 list items added by a script (inside
// BeginUpdate/EndUpdate, timed by the script itself in a headless varnel
// beside this program) against the same added from C to a GtkTreeStore and
// a GtkListStore; then, in this process on the display, the whole tree
// expanded, and one screen of the tree, the report and a GtkTreeView over
// the store painted (a full redraw of a shown window through GTK's expose).
// Prints the best time of each over the runs, and the rows each view painted.
//
//   treelistbench [RUNS]      (needs a display; varnel beside it)
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/app/application.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"

namespace {

constexpr int kCount = 100000, kFolders = 1000;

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

// The script: 1 000 folders of 99 files (100 000 nodes), then 100 000
// report items of a caption and a sub-item; each timed by GetTickCount.  A
// form made with TForm.Create is not the main form, so freeing it ends
// nothing: the script terminates the application itself.
const char* const kProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<VelmoEngineApp><Metadata><Main><Code><![CDATA[program Bench;
var F: TForm; T: TTreeView; L: TListView; N: TTreeNode; It: TListItem; I, J: Integer; Start: Cardinal;
begin
  F := TForm.Create(nil);
  T := TTreeView.Create(F); T.Parent := F;
  L := TListView.Create(F); L.Parent := F; L.ViewStyle := vsReport;
  Start := GetTickCount;
  T.Items.BeginUpdate;
  for I := 0 to 999 do begin
    N := T.Items.Add(nil, 'Папка ' + IntToStr(I));
    for J := 0 to 98 do T.Items.AddChild(N, 'файл ' + IntToStr(J));
  end;
  T.Items.EndUpdate;
  ShowMessage(IntToStr(GetTickCount - Start) + ' ' + IntToStr(T.Items.Count));
  Start := GetTickCount;
  L.Items.BeginUpdate;
  for I := 0 to 99999 do begin
    It := L.Items.Add;
    It.Caption := 'строка ' + IntToStr(I);
    It.SubItems.Add(IntToStr(I));
  end;
  L.Items.EndUpdate;
  ShowMessage(IntToStr(GetTickCount - Start) + ' ' + IntToStr(L.Items.Count));
  F.Free;
  Application.Terminate;
end.
]]></Code></Main></Metadata></VelmoEngineApp>
)";

// The best script times (tree, list) over the runs of a headless varnel.
std::pair<double, double> ScriptTimes(int ARuns) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("./x");
  dir = dir.substr(0, dir.rfind('/'));
  const std::string project = "/tmp/treelistbench-" + std::to_string(getpid()) + ".xml";
  std::ofstream(project) << kProject;
  double tree = 1e300, list = 1e300;
  for (int i = 0; i < ARuns; ++i) {
    FILE* out = popen(("env -u DISPLAY '" + dir + "/varnel' '" + project + "' 2>&1").c_str(), "r");
    if (!out) break;
    double t = 0, l = 0;
    int count1 = 0, count2 = 0;
    if (std::fscanf(out, "%lf %d %lf %d", &t, &count1, &l, &count2) == 4 && count1 == kCount && count2 == kCount) {
      tree = std::min(tree, t);
      list = std::min(list, l);
    }
    pclose(out);
  }
  unlink(project.c_str());
  return {tree, list};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const auto [scriptTree, scriptList] = ScriptTimes(runs);
  std::printf("script: 100000 tree nodes added %.1f ms, 100000 list items %.1f ms\n", scriptTree, scriptList);

  if (!UseGtkWhenDisplay()) {
    std::fprintf(stderr, "treelistbench: no display\n");
    return 1;
  }
  auto* application = new TApplication(nullptr);
  application->Initialize();

  // GTK's stores from C: the same texts.
  GtkTreeStore* treeStore = nullptr;
  const double gtkTree = BestMilliseconds(runs, [&] {
    if (treeStore) g_object_unref(treeStore);
    treeStore = gtk_tree_store_new(1, G_TYPE_STRING);
    GtkTreeIter folder, file;
    for (int i = 0; i < kFolders; ++i) {
      gtk_tree_store_insert_with_values(treeStore, &folder, nullptr, -1, 0, ("Папка " + std::to_string(i)).c_str(), -1);
      for (int j = 0; j < kCount / kFolders - 1; ++j)
        gtk_tree_store_insert_with_values(treeStore, &file, &folder, -1, 0, ("файл " + std::to_string(j)).c_str(), -1);
    }
  });
  GtkListStore* listStore = nullptr;
  const double gtkList = BestMilliseconds(runs, [&] {
    if (listStore) g_object_unref(listStore);
    listStore = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    for (int i = 0; i < kCount; ++i) {
      const std::string n = std::to_string(i);
      gtk_list_store_insert_with_values(listStore, nullptr, -1, 0, ("строка " + n).c_str(), 1, n.c_str(), -1);
    }
  });
  std::printf("GTK from C: GtkTreeStore %.1f ms, GtkListStore %.1f ms\n", gtkTree, gtkList);

  // Our views filled from C++, shown, the tree expanded, one screen painted.
  auto* form = new TForm(nullptr);
  form->SetBounds(40, 40, 800, 600);
  auto* tree = new TTreeView(form);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 400, 600);
  auto* list = new TListView(form);
  list->SetParent(form);
  list->SetBounds(400, 0, 400, 600);
  list->SetViewStyle(vsReport);
  list->Columns()->Add()->SetCaption("Имя");
  list->Columns()->Add()->SetCaption("Номер");
  const double ourTree = BestMilliseconds(runs, [&] {
    tree->Items()->Clear();
    tree->BeginUpdate();
    for (int i = 0; i < kFolders; ++i) {
      TTreeNode* folder = tree->Items()->Add(nullptr, "Папка " + std::to_string(i));
      for (int j = 0; j < kCount / kFolders - 1; ++j) tree->Items()->AddChild(folder, "файл " + std::to_string(j));
    }
    tree->EndUpdate();
  });
  const double ourList = BestMilliseconds(runs, [&] {
    list->Items()->Clear();
    list->BeginUpdate();
    for (int i = 0; i < kCount; ++i) {
      TListItem* item = list->Items()->Add();
      item->SetCaption("строка " + std::to_string(i));
      item->SubItems()->Add(std::to_string(i));
    }
    list->EndUpdate();
  });
  std::printf("ours from C++: tree %.1f ms, list %.1f ms\n", ourTree, ourList);
  form->Show();
  GtkWidget* window = GtkWidgetOf(form);
  Pump();
  const double expand = BestMilliseconds(runs, [&] {
    tree->FullCollapse();
    tree->FullExpand();
  });
  const double paintOurs = BestMilliseconds(runs, [&] {
    gdk_window_invalidate_rect(window->window, nullptr, TRUE);
    gdk_window_process_updates(window->window, TRUE);
    Pump();
  });
  std::printf("ours: expand all %.1f ms, one screen of both views %.2f ms (%d tree rows, %d list rows painted)\n",
              expand, paintOurs, tree->RowsPainted(), list->RowsPainted());
  form->Free();

  // GTK's tree view over the tree store, expanded, one screen painted.
  GtkWidget* gtkWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(gtkWindow), 800, 600);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(treeStore));
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "Имя", gtk_cell_renderer_text_new(), "text", 0,
                                              nullptr);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  gtk_container_add(GTK_CONTAINER(gtkWindow), scrolled);
  gtk_widget_show_all(gtkWindow);
  Pump();
  const double gtkExpand = BestMilliseconds(runs, [&] {
    gtk_tree_view_collapse_all(GTK_TREE_VIEW(view));
    gtk_tree_view_expand_all(GTK_TREE_VIEW(view));
  });
  const double paintGtk = BestMilliseconds(runs, [&] {
    gdk_window_invalidate_rect(gtkWindow->window, nullptr, TRUE);
    gdk_window_process_updates(gtkWindow->window, TRUE);
    Pump();
  });
  std::printf("GtkTreeView: expand all %.1f ms, one screen %.2f ms\n", gtkExpand, paintGtk);
  gtk_widget_destroy(gtkWindow);
  g_object_unref(treeStore);
  g_object_unref(listStore);
  application->Free();
  return 0;
}
