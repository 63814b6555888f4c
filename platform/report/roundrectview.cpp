// The rounded rectangle: a memo in a box with rounded corners, filled
// (white when it has no fill of its own), with a shadow below and right.
#include <algorithm>
#include <cmath>

#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrRoundRectView)

void TfrRoundRectView::Exchange(vp_detail::TfrFileFields& F) {
  inherited::Exchange(F);
  F.Int("Curve", Curve, 0, 10000);
  F.Int("ShadowWidth", ShadowWidth, 0, 10000);
  F.Color("ShadowColor", ShadowColor);
  F.Bool("ShowGradian", ShowGradian);
}

// Its outline is its own: no frame.
void TfrRoundRectView::Draw(vp_detail::TfrDrawTarget& T) const {
  if (ShadowWidth > 0) {
    T.RoundRectPath(x + ShadowWidth, y + ShadowWidth, dx, dy, Curve);
    T.Fill(ShadowColor);
  }
  T.StyledOutline([&] { T.RoundRectPath(x, y, dx, dy, Curve); }, FrameWidth, FrameStyle,
                  FillColor == clNone ? clWhite : FillColor, FrameColor);
  T.Text(this);
}

void TfrRoundRectView::HtmlBox(vp_detail::TfrHtmlBox& ABox) const {
  ABox.Place(this);
  ABox.Outline(this);
  ABox.Style += ::Format("border-radius:%dpx;", {Curve});
  if (FillColor == clNone) ABox.Style += "background:#ffffff;";
  HtmlText(ABox);
}
