// The shape view: a rectangle, rounded rectangle, ellipse, triangle or
// diagonal line across its box, outlined in its frame colour and filled.
#include <algorithm>
#include <cmath>

#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrShapeView)

namespace {

const char* const kShapeTypes[] = {"frstRectangle", "frstRoundRect", "frstEllipse",
                                   "frstTriangle",  "frstDiagonal1", "frstDiagonal2"};

}  // namespace

void TfrShapeView::Exchange(vp_detail::TfrFileFields& F) {
  inherited::Exchange(F);
  vp_detail::frExchangeEnum(F, "ShapeType", ShapeType, kShapeTypes);
}

// Its outline is its own, in the frame's colour, width and style: no frame.
void TfrShapeView::Draw(vp_detail::TfrDrawTarget& T) const {
  const double w = dx, h = dy;
  auto path = [&] {
    T.NewPath();
    switch (ShapeType) {
      case frstRectangle:
        T.Rectangle(x, y, w, h);
        break;
      case frstRoundRect:
        T.RoundRectPath(x, y, w, h, std::min(w, h) / 4);
        break;
      case frstEllipse:
        T.Ellipse(x, y, w, h);
        break;
      case frstTriangle:
        T.MoveTo(x + w / 2, y);
        T.LineTo(x + w, y + h);
        T.LineTo(x, y + h);
        T.ClosePath();
        break;
      case frstDiagonal1:
        T.MoveTo(x, y + h);
        T.LineTo(x + w, y);
        break;
      case frstDiagonal2:
        T.MoveTo(x, y);
        T.LineTo(x + w, y + h);
        break;
    }
  };
  if (ShapeType == frstDiagonal1)
    T.StyledSegment(x, y + h, x + w, y, FrameWidth, FrameStyle, FrameColor);
  else if (ShapeType == frstDiagonal2)
    T.StyledSegment(x, y, x + w, y + h, FrameWidth, FrameStyle, FrameColor);
  else
    T.StyledOutline(path, FrameWidth, FrameStyle, FillColor, FrameColor);
}

void TfrShapeView::HtmlBox(vp_detail::TfrHtmlBox& ABox) const {
  ABox.Place(this);
  ABox.Outline(this);
  if (ShapeType == frstEllipse) ABox.Style += "border-radius:50%;";
  if (ShapeType == frstRoundRect) ABox.Style += "border-radius:25%;";
}
