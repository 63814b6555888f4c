// The picture view: an image file's bytes (PNG, JPEG, GIF ...) drawn
// scaled into its box, keeping its aspect or filling it, centred or from
// the top left corner.
#include "platform/report/report.h"
#include "platform/report/report_internal.h"

VP_IMPLEMENT_CLASS(TfrPictureView)

namespace {

AnsiString PictureMime(const AnsiString& AData) {
  if (AData.compare(0, 4, "\x89PNG") == 0) return "image/png";
  if (AData.compare(0, 2, "\xFF\xD8") == 0) return "image/jpeg";
  if (AData.compare(0, 3, "GIF") == 0) return "image/gif";
  if (AData.compare(0, 2, "BM") == 0) return "image/bmp";
  return "application/octet-stream";
}

}  // namespace

void TfrPictureView::Exchange(vp_detail::TfrFileFields& F) {
  inherited::Exchange(F);
  F.Bytes("Picture/Data", PictureData);
  F.Bool("KeepAspect", KeepAspect);
  F.Bool("Centered", Centered);
}

// Its text is no expression: the script alone runs.
bool TfrPictureView::Prepare() {
  frRunScript(this, Memo());
  return false;
}

void TfrPictureView::Draw(vp_detail::TfrDrawTarget& T) const {
  inherited::Draw(T);
  T.Picture(this);
}

void TfrPictureView::HtmlBox(vp_detail::TfrHtmlBox& ABox) const {
  inherited::HtmlBox(ABox);
  if (PictureData.empty()) return;
  ABox.Inner += "<img alt=\"\" style=\"width:100%;height:100%;object-fit:";
  ABox.Inner += KeepAspect ? "contain" : "fill";
  ABox.Inner += "\" src=\"data:";
  ABox.Inner += PictureMime(PictureData);
  ABox.Inner += ";base64,";
  ABox.Inner += vp_detail::frBase64(PictureData);
  ABox.Inner += "\">";
}
