// A combo box, a list box and a memo on a shown form, filled one item at a
// time as a script does (Items.Add, Lines.Add; the list box also with
// Insert(0) and emptied with Delete(0)), at 1 000 and 10 000 items: ten
// times the items should take about ten times the time (each change costs
// one item's work, the widget's model changed in place).  Prints the best
// time of each over the runs and the growth.
//
//   listsbench [RUNS]      (needs a display)
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace {

// The best time in milliseconds of ARuns runs of ABody on a new shown form.
double Best(int ARuns, const std::function<void(TForm*)>& ABody) {
  double best = 1e300;
  for (int run = 0; run < ARuns; ++run) {
    auto* form = new TForm(nullptr);
    form->SetBounds(10, 10, 400, 300);
    form->Show();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    const auto start = std::chrono::steady_clock::now();
    ABody(form);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    form->Free();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }
  return best;
}

template <class T>
T* Put(TForm* AForm) {
  auto* control = new T(AForm);
  control->SetParent(AForm);
  control->SetBounds(10, 10, 300, 200);
  return control;
}

AnsiString Item(int I) { return "пункт " + std::to_string(I); }

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!UseGtkWhenDisplay()) {
    std::fprintf(stderr, "listsbench needs a display\n");
    return 1;
  }
  struct TCase {
    const char* Name;
    std::function<void(TForm*, int)> Fill;
  };
  const TCase cases[] = {
      {"combo box Items.Add",
       [](TForm* AForm, int N) {
         auto* combo = Put<TComboBox>(AForm);
         for (int i = 0; i < N; ++i) combo->Items()->Add(Item(i));
       }},
      {"list box Items.Add",
       [](TForm* AForm, int N) {
         auto* list = Put<TListBox>(AForm);
         for (int i = 0; i < N; ++i) list->Items()->Add(Item(i));
       }},
      {"list box Insert(0), Delete(0)",
       [](TForm* AForm, int N) {
         auto* list = Put<TListBox>(AForm);
         for (int i = 0; i < N; ++i) list->Items()->Insert(0, Item(i));
         for (int i = 0; i < N; ++i) list->Items()->Delete(0);
       }},
      {"memo Lines.Add",
       [](TForm* AForm, int N) {
         auto* memo = Put<TMemo>(AForm);
         for (int i = 0; i < N; ++i) memo->Lines()->Add(Item(i));
       }},
  };
  for (const TCase& c : cases) {
    const double small = Best(runs, [&](TForm* AForm) { c.Fill(AForm, 1000); });
    const double large = Best(std::max(1, runs / 2), [&](TForm* AForm) { c.Fill(AForm, 10000); });
    std::printf("%-32s 1000: %9.2f ms  10000: %9.2f ms  growth %.1f\n", c.Name, small, large, large / small);
  }
  return 0;
}
