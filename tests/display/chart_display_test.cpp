// Charts in the GTK backend on the test's X server: a project whose timer
// appends a point to a line series every tenth of a second for ten seconds
// (on the virtual clock) and drops the oldest beyond thirty, so that the
// chart scrolls along, zoomed into with a
// rectangle dragged by the mouse (xdotool) and shown whole again by a drag
// back; and a chart photographed on its window against the same chart
// painted into a picture.  Pictures go to $VARNEL_SCREENSHOTS when set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>

#include "platform/chart/chart.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/timers.h"
#include "tests/display/display_support.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

std::array<Double, 4> ExtentOf(const TChart* AChart) {
  std::array<Double, 4> e{};
  AChart->CurrentExtent(e[0], e[1], e[2], e[3]);
  return e;
}

// Black pixels of a picture along a row, between two columns.
int BlackAlongRow(cairo_surface_t* APicture, int Y, int AFrom, int ATo) {
  int black = 0;
  for (int x = AFrom; x < ATo; ++x) black += PixelOf(APicture, x, Y) == clBlack;
  return black;
}

const char* const kStreamUnit = R"(unit Unit1;
interface
type
  TForm1 = class(TForm)
    Chart1: TChart;
    Line1: TLineSeries;
    Timer1: TTimer;
    procedure Timer1Timer(Sender: TObject);
  end;
var
  Ticks: Integer;
implementation
// A point every tick; the chart keeps the last thirty (three seconds).
procedure TForm1.Timer1Timer(Sender: TObject);
var
  X: Double;
begin
  Ticks := Ticks + 1;
  X := Ticks / 10;
  Line1.ListSource.Add(X, Sin(X * 3) * 40 + X * 10);
  if Line1.Count > 30 then
    Line1.Delete(0);
  if Ticks = 100 then
  begin
    Timer1.Enabled := False;
    Caption := 'Поток: готово';
  end;
end;
end.
)";

const char* const kStreamForm = test_support::FormText("chart/stream");

class ChartOnDisplay : public DisplayTest {
 protected:
  static std::string At(TPoint APoint) { return std::to_string(APoint.X) + " " + std::to_string(APoint.Y); }
};

TEST_F(ChartOnDisplay, AStreamScrollsAndTheMouseZoomsAndResets) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  TMachine machine(ProjectXml("program Main;\nuses Unit1;\nvar F: TForm1;\nbegin\n  F := TForm1.Create(Application);\n"
                              "  F.Show;\nend.\n",
                              {{"Unit1", kStreamUnit, "TForm1", kStreamForm}}));
  ASSERT_EQ(machine.StartupError, "");
  TCustomForm* form = TMachine::Form("Form1");
  ASSERT_NE(form, nullptr);
  auto* chart = TMachine::Child<TChart>(form, "Chart1");
  auto* line = TMachine::Child<TLineSeries>(form, "Line1");
  ASSERT_TRUE(chart && line);
  const std::string xid = MapAndFocus(GtkWidgetOf(form));
  ASSERT_FALSE(xid.empty());

  // Five seconds: fifty points, the last thirty shown.
  TVirtualClock::Advance(5000);
  Settle();
  ASSERT_EQ(line->Count(), 30);
  EXPECT_NEAR(line->XValue(29), 5, 1e-9);
  std::array<Double, 4> scrolled = ExtentOf(chart);
  EXPECT_NEAR(scrolled[0], 2.1, 1e-9);
  EXPECT_NEAR(scrolled[2], 5, 1e-9);
  cairo_surface_t* atFive = Photograph(xid);
  ASSERT_EQ(cairo_surface_status(atFive), CAIRO_STATUS_SUCCESS);
  SavePicture(atFive, "chart-stream-5s.png");

  // A rectangle from a quarter to three quarters of the plot, dragged down
  // and to the right: its frame shows while the button is held.
  const TRect plot = chart->ClipRect();
  const Integer w = plot.Right - plot.Left, h = plot.Bottom - plot.Top;
  ASSERT_GT(w, 200);
  ASSERT_GT(h, 100);
  const TPoint from{plot.Left + w / 4, plot.Top + h / 4}, to{plot.Left + 3 * w / 4, plot.Top + 3 * h / 4};
  const TPoint middle{(from.X + to.X) / 2, (from.Y + to.Y) / 2};
  ASSERT_TRUE(XdotoolToEnd("mousemove --window " + xid + " " + At(from) + " mousedown 1 mousemove --window " + xid +
                          " " + At(middle) + " mousemove --window " + xid + " " + At(to)));
  cairo_surface_t* dragging = PhotographWhen(xid, [&](cairo_surface_t* APicture) {
    return BlackAlongRow(APicture, from.Y, from.X + 1, to.X - 1) > (to.X - from.X) / 4;
  });
  ASSERT_EQ(cairo_surface_status(dragging), CAIRO_STATUS_SUCCESS);
  SavePicture(dragging, "chart-stream-dragging.png");
  EXPECT_GT(BlackAlongRow(dragging, from.Y, from.X + 1, to.X - 1), (to.X - from.X) / 4);
  EXPECT_LT(BlackAlongRow(atFive, from.Y, from.X + 1, to.X - 1), (to.X - from.X) / 4);
  // The frame shows: the drag came, and nothing zooms while the button is
  // held.
  EXPECT_TRUE(HoldsFor(300, [&] { return !chart->IsZoomed(); }));
  ASSERT_TRUE(XdotoolUntil("mouseup 1", [&] { return chart->IsZoomed(); }));
  std::array<Double, 4> zoomed = ExtentOf(chart);
  // The quarter to three quarters of the 2.9 seconds, within the margins'
  // pixels.
  EXPECT_NEAR(zoomed[0], 2.825, 0.05);
  EXPECT_NEAR(zoomed[2], 4.275, 0.05);
  EXPECT_NEAR((zoomed[1] + zoomed[3]) / 2, (scrolled[1] + scrolled[3]) / 2, (scrolled[3] - scrolled[1]) * 0.05);
  cairo_surface_t* zoomedPicture = Photograph(xid);
  SavePicture(zoomedPicture, "chart-stream-zoomed.png");
  EXPECT_TRUE(Differ(atFive, zoomedPicture, plot));

  // Five seconds more: the points arrive, the zoomed view stays.
  TVirtualClock::Advance(5000);
  Settle();
  EXPECT_NEAR(line->XValue(29), 10, 1e-9);
  EXPECT_EQ(form->Caption(), "Поток: готово");
  EXPECT_EQ(ExtentOf(chart), zoomed);

  // A drag back up and to the left: the chart follows the stream again.
  ASSERT_TRUE(XdotoolUntil("mousemove --window " + xid + " " + At(to) + " mousedown 1 mousemove --window " + xid + " " +
                               At(middle) + " mousemove --window " + xid + " " + At(from) + " mouseup 1",
                           [&] { return !chart->IsZoomed(); }));
  std::array<Double, 4> reset = ExtentOf(chart);
  EXPECT_NEAR(reset[0], 7.1, 1e-9);
  EXPECT_NEAR(reset[2], 10, 1e-9);
  cairo_surface_t* atTen = Photograph(xid);
  SavePicture(atTen, "chart-stream-10s.png");
  EXPECT_TRUE(Differ(atFive, atTen, plot));
  for (cairo_surface_t* s : {atFive, dragging, zoomedPicture, atTen}) cairo_surface_destroy(s);
  machine.Shutdown();
  Settle();
}

// The same chart on a window and painted into a picture: at most 1 % of
// the pixels differ, by more than 32 in a channel (the fonts are DejaVu in
// both).
TEST_F(ChartOnDisplay, AWindowShowsThePixelsOfAPicture) {
  PinHeadlessFonts();
  ASSERT_TRUE(UseGtkWhenDisplay());
  TOwned<TApplication> application(new TApplication(nullptr));
  TOwned<TForm> form(new TForm(nullptr));
  form->SetCaption("График");
  form->SetBounds(60, 60, 420, 300);
  auto* chart = new TChart(form.get());
  chart->SetParent(form.get());
  chart->SetAlign(alClient);
  chart->Title()->Text()->SetText("Выручка по месяцам\n");
  chart->Title()->SetVisible(true);
  chart->Legend()->SetVisible(true);
  chart->LeftAxis()->Title()->Caption = "Рубли";
  chart->LeftAxis()->Title()->SetVisible(true);
  chart->BottomAxis()->Title()->Caption = "Месяц";
  chart->BottomAxis()->Title()->SetVisible(true);
  auto* bar = new TBarSeries(form.get());
  bar->SetTitle("Факт");
  bar->Depth = 6;
  chart->AddSeries(bar);
  auto* line = new TLineSeries(form.get());
  line->SetTitle("План");
  line->LinePen()->SetColor(clBlue);
  line->LinePen()->SetWidth(2);
  chart->AddSeries(line);
  const Double plan[] = {120, 950, 430, 1800, 260, 700};
  for (int i = 0; i < 6; ++i) {
    bar->AddXY(i + 1, plan[i] * 0.9);
    line->AddXY(i + 1, plan[i]);
  }
  form->Show();
  GtkWidget* window = GtkWidgetOf(form.get());
  ASSERT_TRUE(WaitForShown(window));
  cairo_surface_t* photo = Photograph(XidOf(window));
  ASSERT_EQ(cairo_surface_status(photo), CAIRO_STATUS_SUCCESS);
  SavePicture(photo, "chart-window.png");
  const Integer width = chart->Width(), height = chart->Height();
  ASSERT_EQ(cairo_image_surface_get_width(photo), width);
  ASSERT_EQ(cairo_image_surface_get_height(photo), height);
  TOwned<TBitmap> picture(new TBitmap());
  picture->SetSize(width, height);
  chart->PaintOnCanvas(picture->Canvas(), {0, 0, width, height});
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TColor a = PixelOf(photo, x, y), b = picture->Canvas()->Pixel(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 32) {
          ++differing;
          break;
        }
    }
  EXPECT_LE(differing, width * height / 100) << differing << " of " << width * height;
  // The bars are there: red inside the plot.
  int red = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) red += PixelOf(photo, x, y) == clRed;
  EXPECT_GT(red, 1000);
  cairo_surface_destroy(photo);
  form.reset();
  Settle();
}

}  // namespace
