// Stand-ins for the user-interface layer's picture classes, until that layer
// exists: they keep an image's stored bytes (the "Data" binary property of a
// stored component text) so that texts holding pictures and icons are read
// and written back unchanged.  They decode nothing: Width and Height are 0.
#pragma once

#include "platform/classes/classes.h"

class TGraphic : public TPersistent {
  VP_CLASS(TGraphic, TPersistent)
 public:
  TGraphic() = default;
  // The stored bytes, exactly as the stored text holds them.
  const AnsiString& Data() const { return FData; }
  void SetData(const AnsiString& AData) { FData = AData; }
  bool Empty() const { return FData.empty(); }
  Integer Width() const { return 0; }
  Integer Height() const { return 0; }
  void Clear() { FData.clear(); }
  // Copies another graphic's (or picture's) bytes; nil clears.
  void Assign(TPersistent* ASource) override;

 protected:
  // The stored bytes are the binary value "Data".
  void DefineProperties(TFiler* AFiler) override;

 private:
  AnsiString FData;
};

class TIcon : public TGraphic {
  VP_CLASS(TIcon, TGraphic)
 public:
  TIcon() = default;
};

// A picture: a graphic of any kind.  Its stored bytes begin with the
// graphic's class name.
class TPicture : public TGraphic {
  VP_CLASS(TPicture, TGraphic)
 public:
  TPicture() = default;
};

// Font rendering qualities.
VP_ENUM(TFontQuality, fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqCleartype,
        fqCleartypeNatural)
// The quality of the fonts made from now on (and of the screen's hint
// font); kept until the drawing layer renders fonts.
TFontQuality DefaultFontQuality();
void SetDefaultFontQuality(TFontQuality AQuality);
