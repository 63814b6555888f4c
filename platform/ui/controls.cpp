#include "platform/ui/controls.h"

VP_IMPLEMENT_CLASS(TControl)
VP_IMPLEMENT_CLASS(TWinControl)
VP_IMPLEMENT_CLASS(TCustomControl)
VP_IMPLEMENT_CLASS(TControlChildSizing)
VP_IMPLEMENT_CLASS(TDragObject)
VP_IMPLEMENT_CLASS(TDragDockObject)

const TTypeInfo* VpTypeInfo(TBorderStyle*) {
  static const TTypeInfo* const info =
      vp_detail::NewEnumSubrangeTypeInfo("TBorderStyle", TypeInfoOf<TFormBorderStyle>(), bsNone, bsSingle);
  return info;
}
