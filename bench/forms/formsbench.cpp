// A stored form of 200 controls read into GTK widgets, against GtkBuilder
// making the same tree (a window, a fixed area, 200 buttons, entries and
// labels at their places) from its own description.  Neither is shown: both
// make the widgets, place them, and are destroyed.  Prints the best time of
// each over the runs and the ratio.  Then a form of many sibling labels at
// two sizes, whose times grow with the count of labels (twice the labels,
// about twice the time).  Last a form of 1 000 and of 4 000 buttons made in
// code (create, parent, place, caption, as a script does) beside the same
// form read from stored text: four times the buttons, about four times the
// time, either way.
//
//   formsbench [RUNS]      (needs a display)
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace {

constexpr int kControls = 200;

struct TPlace {
  const char* Kind;
  int Left, Top;
};

TPlace PlaceOf(int I) { return {I % 3 == 0 ? "button" : I % 3 == 1 ? "edit" : "label", 10 + (I % 8) * 100, 10 + (I / 8) * 30}; }

std::string StoredText() {
  std::string text = "object Bench: TForm\n  Width = 820\n  Height = 780\n";
  for (int i = 0; i < kControls; ++i) {
    const TPlace p = PlaceOf(i);
    const std::string kind = p.Kind;
    const char* cls = kind == "button" ? "TButton" : kind == "edit" ? "TEdit" : "TLabel";
    text += "  object C" + std::to_string(i) + ": " + cls + "\n    Left = " + std::to_string(p.Left) +
            "\n    Top = " + std::to_string(p.Top) + "\n    Width = 90\n    Height = 25\n" +
            (kind == "edit" ? "    Text = 'text'\n" : "    Caption = 'caption'\n") + "  end\n";
  }
  return text + "end\n";
}

// A form of ACount labels, all children of the form.
std::string WideText(int ACount) {
  std::string text = "object Wide: TForm\n";
  for (int i = 0; i < ACount; ++i)
    text += "  object L" + std::to_string(i) + ": TLabel\n    Left = " + std::to_string(i % 50 * 16) +
            "\n    Top = " + std::to_string(i / 50 * 4) + "\n    Caption = 'x'\n  end\n";
  return text + "end\n";
}

// A form of ACount buttons, stored.
std::string ButtonsText(int ACount) {
  std::string text = "object Buttons: TForm\n  Width = 1000\n  Height = 800\n";
  for (int i = 0; i < ACount; ++i)
    text += "  object B" + std::to_string(i) + ": TButton\n    Left = " + std::to_string(i % 40 * 24) +
            "\n    Top = " + std::to_string(i / 40 * 8) + "\n    Width = 24\n    Height = 8\n" +
            "    Caption = 'b'\n  end\n";
  return text + "end\n";
}

// The same form made in code.
void BuildButtons(TForm* AForm, int ACount) {
  for (int i = 0; i < ACount; ++i) {
    auto* button = new TButton(AForm);
    button->SetName("B" + std::to_string(i));
    button->SetParent(AForm);
    button->SetBounds(i % 40 * 24, i / 40 * 8, 24, 8);
    button->SetCaption("b");
  }
}

std::string BuilderXml() {
  std::string xml =
      "<interface><object class=\"GtkWindow\" id=\"window\"><property name=\"default-width\">820</property>"
      "<property name=\"default-height\">780</property><child><object class=\"GtkFixed\" id=\"fixed\">"
      "<property name=\"visible\">True</property>";
  for (int i = 0; i < kControls; ++i) {
    const TPlace p = PlaceOf(i);
    const std::string kind = p.Kind;
    const char* cls = kind == "button" ? "GtkButton" : kind == "edit" ? "GtkEntry" : "GtkLabel";
    xml += "<child><object class=\"" + std::string(cls) + "\" id=\"c" + std::to_string(i) +
           "\"><property name=\"visible\">True</property><property name=\"width-request\">90</property>"
           "<property name=\"height-request\">25</property><property name=\"" +
           (kind == "edit" ? "text\">text" : "label\">caption") + "</property></object><packing><property "
           "name=\"x\">" + std::to_string(p.Left) + "</property><property name=\"y\">" + std::to_string(p.Top) +
           "</property></packing></child>";
  }
  return xml + "</object></child></object></interface>";
}

template <class F>
double BestMilliseconds(int ARuns, F&& ABody) {
  double best = 1e30;
  for (int i = 0; i < ARuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ABody();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  if (!UseGtkWhenDisplay()) {
    std::fprintf(stderr, "formsbench: no display\n");
    return 1;
  }
  RegisterClasses({TForm::StaticClass(), TButton::StaticClass(), TEdit::StaticClass(), TLabel::StaticClass()});
  const std::string text = StoredText();
  const std::string xml = BuilderXml();
  auto settle = [] {
    while (gtk_events_pending()) gtk_main_iteration();
  };
  const double ours = BestMilliseconds(runs, [&] {
    auto* form = new TForm(nullptr);
    ReadComponentFromText(text, form);
    form->Free();
    settle();
  });
  const double builder = BestMilliseconds(runs, [&] {
    GtkBuilder* b = gtk_builder_new();
    gtk_builder_add_from_string(b, xml.c_str(), xml.size(), nullptr);
    gtk_widget_destroy(GTK_WIDGET(gtk_builder_get_object(b, "window")));
    g_object_unref(b);
    settle();
  });
  std::printf("stored form of %d controls   %8.2f ms\nGtkBuilder, same tree         %8.2f ms\nratio                         %8.2f\n",
              kControls, ours, builder, ours / builder);
  double wide[2];
  const int counts[2] = {10000, 20000};
  for (int k = 0; k < 2; ++k) {
    const std::string wideText = WideText(counts[k]);
    wide[k] = BestMilliseconds(std::max(1, runs / 25), [&] {
      auto* form = new TForm(nullptr);
      ReadComponentFromText(wideText, form);
      form->Free();
      settle();
    });
    std::printf("form of %5d labels           %8.2f ms\n", counts[k], wide[k]);
  }
  std::printf("growth, twice the labels      %8.2f\n", wide[1] / wide[0]);
  double coded[2], stored[2];
  const int buttons[2] = {1000, 4000};
  for (int k = 0; k < 2; ++k) {
    const std::string buttonsText = ButtonsText(buttons[k]);
    coded[k] = BestMilliseconds(std::max(1, runs / 10), [&] {
      auto* form = new TForm(nullptr);
      form->SetBounds(0, 0, 1000, 800);
      BuildButtons(form, buttons[k]);
      form->Free();
      settle();
    });
    stored[k] = BestMilliseconds(std::max(1, runs / 10), [&] {
      auto* form = new TForm(nullptr);
      ReadComponentFromText(buttonsText, form);
      form->Free();
      settle();
    });
    std::printf("%4d buttons made in code       %8.2f ms\n%4d buttons read from text     %8.2f ms\n", buttons[k],
                coded[k], buttons[k], stored[k]);
  }
  std::printf("growth, four times the buttons: in code %.2f, from text %.2f\n", coded[1] / coded[0],
              stored[1] / stored[0]);
  return 0;
}
