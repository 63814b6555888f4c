// The check box view: checked when the expression of its text is true
// while the report is prepared; a prepared page keeps whether it is.
#include <algorithm>

#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrCheckBoxView)

void TfrCheckBoxView::Exchange(vp_detail::TfrFileFields& F) {
  inherited::Exchange(F);
  F.Color("CheckColor", CheckColor);
  if (F.Prepared()) F.Bool("Checked", Checked, true);
}

// The script, then its text ("[expression]" or the expression) as a
// Boolean.
bool TfrCheckBoxView::Prepare() {
  frRunScript(this, Memo());
  const AnsiString text = Trim(Memo()->Text());
  if (!text.empty()) {
    const AnsiString expr = text.front() == '[' && text.back() == ']' ? text.substr(1, text.size() - 2) : text;
    Checked = frParser()->Calc(expr).AsBoolean();
  }
  return false;
}

void TfrCheckBoxView::Draw(vp_detail::TfrDrawTarget& T) const {
  inherited::Draw(T);
  if (!Checked) return;
  T.LineStyle(std::max(1.5, std::min(dx, dy) / 8.0), nullptr, 0);
  T.NewPath();
  T.MoveTo(x + dx * 0.2, y + dy * 0.55);
  T.LineTo(x + dx * 0.42, y + dy * 0.78);
  T.LineTo(x + dx * 0.8, y + dy * 0.22);
  T.Stroke(CheckColor);
}

bool TfrCheckBoxView::ExportText(vp_detail::TfrExportText& AOut) const {
  AOut.Text.clear();
  if (Checked) AOut.Text += 'X';
  return true;
}

void TfrCheckBoxView::HtmlBox(vp_detail::TfrHtmlBox& ABox) const {
  inherited::HtmlBox(ABox);
  ABox.Style += "text-align:center;color:";
  ABox.Style += vp_detail::frCssColor(CheckColor);
  ABox.Style += ';';
  ABox.Inner.clear();
  if (Checked) ABox.Inner += "&#10004;";
}
