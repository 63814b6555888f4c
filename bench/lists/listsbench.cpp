// A combo box, a list box and a memo on a shown form, filled one item at a
// time as a script does (Items.Add, Lines.Add; the list box also with
// Insert(0), and emptied with Delete(0)), each with and without
// BeginUpdate/EndUpdate around the changes, and a memo without a display (the
// headless backend), at 1 000 and 10 000 items: ten times the items should
// take about ten times the time (each change costs one item's work, the
// widget's model changed in place).  Prints the best time of each over the
// runs and the growth, by the clock and in the processor time of this
// process (which other programs on a loaded machine change less).
//
//   listsbench [RUNS] [PART]   (needs a display; PART: only the cases whose
//                              name holds it)
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/widgetset.h"

namespace {

double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct TTimes {
  double Wall = 1e300;
  double Cpu = 1e300;
};

// The best times in milliseconds of ARuns runs of ABody on a new shown form
// (APrepare runs first, untimed, on the same form).
TTimes Best(int ARuns, const std::function<void(TForm*)>& APrepare, const std::function<void(TForm*)>& ABody) {
  TTimes best;
  for (int run = 0; run < ARuns; ++run) {
    auto* form = new TForm(nullptr);
    form->SetBounds(10, 10, 400, 300);
    form->Show();
    if (APrepare) APrepare(form);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuMilliseconds();
    ABody(form);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    best.Cpu = std::min(best.Cpu, CpuMilliseconds() - cpu);
    best.Wall =
        std::min(best.Wall, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    form->Free();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }
  return best;
}

template <class T>
T* Put(TForm* AForm) {
  auto* control = new T(AForm);
  control->SetName("Filled");
  control->SetParent(AForm);
  control->SetBounds(10, 10, 300, 200);
  return control;
}

AnsiString Item(int I) { return "пункт " + std::to_string(I); }

template <class T>
T* Filled(TForm* AForm) {
  return static_cast<T*>(AForm->FindComponent("Filled"));
}

// ABody's changes, inside BeginUpdate/EndUpdate of AList when AUpdate.
void Changes(TStrings* AList, bool AUpdate, const std::function<void()>& ABody) {
  if (AUpdate) AList->BeginUpdate();
  ABody();
  if (AUpdate) AList->EndUpdate();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!UseGtkWhenDisplay()) {
    std::fprintf(stderr, "listsbench needs a display\n");
    return 1;
  }
  struct TCase {
    std::string Name;
    std::function<void(TForm*, int)> Prepare;  // untimed
    std::function<void(TForm*, int)> Fill;
  };
  std::vector<TCase> cases;
  for (const bool update : {false, true}) {
    const std::string in = update ? " in an update" : "";
    cases.push_back({"combo box Items.Add" + in, nullptr, [=](TForm* AForm, int N) {
                       TStrings* items = Put<TComboBox>(AForm)->Items();
                       Changes(items, update, [&] {
                         for (int i = 0; i < N; ++i) items->Add(Item(i));
                       });
                     }});
    cases.push_back({"list box Items.Add" + in, nullptr, [=](TForm* AForm, int N) {
                       TStrings* items = Put<TListBox>(AForm)->Items();
                       Changes(items, update, [&] {
                         for (int i = 0; i < N; ++i) items->Add(Item(i));
                       });
                     }});
    cases.push_back({"list box Insert(0)" + in, nullptr, [=](TForm* AForm, int N) {
                       TStrings* items = Put<TListBox>(AForm)->Items();
                       Changes(items, update, [&] {
                         for (int i = 0; i < N; ++i) items->Insert(0, Item(i));
                       });
                     }});
    cases.push_back({"list box Delete(0)" + in,
                     [](TForm* AForm, int N) {
                       TStrings* items = Put<TListBox>(AForm)->Items();
                       for (int i = 0; i < N; ++i) items->Add(Item(i));
                     },
                     [=](TForm* AForm, int N) {
                       TStrings* items = Filled<TListBox>(AForm)->Items();
                       Changes(items, update, [&] {
                         for (int i = 0; i < N; ++i) items->Delete(0);
                       });
                     }});
    cases.push_back({"memo Lines.Add" + in, nullptr, [=](TForm* AForm, int N) {
                       TStrings* lines = Put<TMemo>(AForm)->Lines();
                       Changes(lines, update, [&] {
                         for (int i = 0; i < N; ++i) lines->Add(Item(i));
                       });
                     }});
  }
  // The same memo without a native widget: the headless backend's peer.
  cases.push_back({"memo Lines.Add headless", nullptr, [](TForm* AForm, int N) {
                     TWidgetSet* gtk = WidgetSet();
                     SetWidgetSet(nullptr);
                     auto* memo = new TMemo(nullptr);
                     SetWidgetSet(gtk);
                     for (int i = 0; i < N; ++i) memo->Lines()->Add(Item(i));
                     memo->Free();
                   }});
  const std::string part = argc > 2 ? argv[2] : "";
  for (const TCase& c : cases) {
    if (c.Name.find(part) == std::string::npos) continue;
    const auto prepare = [&](int N) -> std::function<void(TForm*)> {
      if (!c.Prepare) return nullptr;
      return [&c, N](TForm* AForm) { c.Prepare(AForm, N); };
    };
    const TTimes small = Best(runs, prepare(1000), [&](TForm* AForm) { c.Fill(AForm, 1000); });
    const TTimes large = Best(std::max(1, runs / 2), prepare(10000), [&](TForm* AForm) { c.Fill(AForm, 10000); });
    std::printf("%-34s 1000: %8.2f ms  10000: %8.2f ms  growth %5.1f | cpu %7.2f ms %8.2f ms  growth %5.1f\n",
                c.Name.c_str(), small.Wall, large.Wall, large.Wall / small.Wall, small.Cpu, large.Cpu,
                large.Cpu / small.Cpu);
  }
  return 0;
}
