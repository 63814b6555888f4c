// The memo view: a text made of the report's expressions in a box, in its
// font, aligned and laid out in it, wrapped at its width; a stretched memo
// grows to hold its text, and goes on over the next pages.
#include <algorithm>
#include <cmath>

#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TfrMemoView)

namespace {

const char* const kMemoAlignments[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const kMemoLayouts[] = {"tlTop", "tlCenter", "tlBottom"};

}  // namespace

void TfrMemoView::Publish(TPublisher& P) {
  P.Field("WordWrap", &TfrMemoView::WordWrap);
  P.Field("WordBreak", &TfrMemoView::WordBreak);
}

void TfrMemoView::Exchange(vp_detail::TfrFileFields& F) {
  inherited::Exchange(F);
  F.Str("Font/Name", Font.Name);
  F.Int("Font/Size", Font.Size, 1, 1000);
  F.Color("Font/Color", Font.Color);
  Integer style = (Font.Bold ? 1 : 0) | (Font.Italic ? 2 : 0) | (Font.Underline ? 4 : 0);
  F.Int("Font/Style", style, 0, 15);
  Font.Bold = style & 1;
  Font.Italic = style & 2;
  Font.Underline = style & 4;
  vp_detail::frExchangeEnum(F, "Alignment", Alignment, kMemoAlignments);
  vp_detail::frExchangeEnum(F, "Layout", Layout, kMemoLayouts);
  F.Bool("WordWrap", WordWrap);
  F.Bool("WordBreak", WordBreak, true);
}

bool TfrMemoView::Prepare() {
  inherited::Prepare();
  if (!Stretched) return false;
  dy = std::max(dy, vp_detail::frTextHeight(this));
  return true;
}

bool TfrMemoView::SplitAt(Integer AHeight, TfrView*& ATail) {
  ATail = nullptr;
  const AnsiString text = Memo()->Text();
  Integer restTop = 0;
  const std::size_t fit = vp_detail::frFittingText(this, AHeight, &restTop);
  if (fit >= text.size()) {
    dy = AHeight;
    return true;
  }
  if (fit == 0) return false;
  auto* tail = static_cast<TfrMemoView*>(CreateCopy());
  tail->Memo()->SetText(text.substr(fit));
  tail->y = y + AHeight;
  // The lines left keep their heights: the rest is as high as the text was
  // below the cut (no laying out of the rest again at every page).
  tail->dy = std::max(dy - AHeight, Stretched ? dy - restTop : 0);
  Memo()->SetText(text.substr(0, fit));
  dy = AHeight;
  ATail = tail;
  return true;
}

void TfrMemoView::Draw(vp_detail::TfrDrawTarget& T) const {
  inherited::Draw(T);
  T.Text(this);
}

bool TfrMemoView::ExportText(vp_detail::TfrExportText& AOut) const {
  AOut.Text = Memo()->Text();
  AOut.WordWrap = WordWrap;
  AOut.Alignment = Alignment;
  AOut.FontSize = Font.Size;
  return true;
}

void TfrMemoView::HtmlBox(vp_detail::TfrHtmlBox& ABox) const {
  inherited::HtmlBox(ABox);
  HtmlText(ABox);
}

void TfrMemoView::HtmlText(vp_detail::TfrHtmlBox& ABox) const {
  AnsiString text = Memo()->Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  ABox.Style += ::Format("font-family:%s;font-size:%dpt;color:%s;",
                       {vp_detail::frCssString(Font.Name), Font.Size, vp_detail::frCssColor(Font.Color)});
  if (Font.Bold) ABox.Style += "font-weight:bold;";
  if (Font.Italic) ABox.Style += "font-style:italic;";
  if (Font.Underline) ABox.Style += "text-decoration:underline;";
  if (Alignment == taCenter) ABox.Style += "text-align:center;";
  if (Alignment == taRightJustify) ABox.Style += "text-align:right;";
  if (!WordWrap) ABox.Style += "white-space:pre;";
  if (Layout != TfrTextLayout::Top)
    ABox.Style += ::Format("display:flex;flex-direction:column;justify-content:%s;",
                         {Layout == TfrTextLayout::Center ? "center" : "flex-end"});
  // Its line breaks as LF alone.
  const AnsiString escaped = vp_detail::frHtmlEscape(text);
  AnsiString body;
  for (std::size_t i = 0; i < escaped.size(); ++i)
    if (escaped[i] != '\r' || i + 1 >= escaped.size() || escaped[i + 1] != '\n') body += escaped[i];
  ABox.Inner = Layout != TfrTextLayout::Top ? "<span>" + body + "</span>" : body;
}
