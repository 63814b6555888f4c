// The line view: a line from the top left corner of its box to the bottom
// right one (a box 0 high or wide: a horizontal or vertical line), in the
// frame's colour, width and style.
#include <algorithm>
#include <cmath>

#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrLineView)

// Its text is no expression: the script alone runs.
bool TfrLineView::Prepare() {
  frRunScript(this, Memo());
  return false;
}

void TfrLineView::Draw(vp_detail::TfrDrawTarget& T) const {
  T.StyledSegment(x, y, x + dx, y + dy, FrameWidth, FrameStyle, FrameColor);
}

// A horizontal or vertical line as one border of an empty box.
void TfrLineView::HtmlBox(vp_detail::TfrHtmlBox& ABox) const {
  const bool vertical = dx == 0;
  ABox.Style = ::Format("left:%dpx;top:%dpx;width:%dpx;height:%dpx;", {x, y, vertical ? 0 : dx, vertical ? dy : 0});
  ABox.Style += ::Format("border-%s:%dpx %s %s;", {vertical ? "left" : "top", std::max<Integer>(1, std::lround(FrameWidth)),
                                                 vp_detail::frFrameCss(FrameStyle), vp_detail::frCssColor(FrameColor)});
}
