// Fuzz target: the stored component text reader.  The whole input is a
// text; it is parsed, then read into a fixture root whose components have
// properties of every kind the reader sets (texts, numbers, enumerations,
// sets, colours by name, nested objects, string lists, collections,
// component references, events, binary data).
#include <string>

#include "platform/classes/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/classes/lists.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/rtti.h"
#include "platform/classes/streams.h"
#include "platform/rtl/variants.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/platform/objtext_colors.h"

namespace {

using objtext_fixture::TypeInfoTColor;

VP_ENUM(TFuzzStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFuzzStyles = TSet<TFuzzStyle>;
VP_SET_TYPE(TFuzzStyles, TFuzzStyle)
VP_ENUM(TFuzzAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)

class TFuzzFont : public TPersistent {
  VP_CLASS(TFuzzFont, TPersistent)
 public:
  static void Publish(TPublisher& P) {
    P.Field("Style", &TFuzzFont::FStyle);
    P.Field("Name", &TFuzzFont::FName);
    P.Field("Size", &TFuzzFont::FSize);
  }
  TFuzzStyles FStyle;
  AnsiString FName;
  Integer FSize = 0;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TFuzzFont)

class TFuzzColumn : public TCollectionItem {
  VP_CLASS(TFuzzColumn, TCollectionItem)
 public:
  explicit TFuzzColumn(TCollection* ACollection) : TCollectionItem(ACollection) {}
  static void Publish(TPublisher& P) {
    P.Field("Caption", &TFuzzColumn::FCaption);
    P.Field("Width", &TFuzzColumn::FWidth);
  }
  AnsiString FCaption;
  Integer FWidth = 0;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TFuzzColumn)

// Every kind of value.
class TFuzzControl : public TComponent {
  VP_CLASS(TFuzzControl, TComponent)
 public:
  explicit TFuzzControl(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P) {
    P.Field("Caption", &TFuzzControl::FCaption);
    P.Field("Color", &TFuzzControl::FColor).Type(&TypeInfoTColor);
    P.Field("Align", &TFuzzControl::FAlign);
    P.Field("Font", &TFuzzControl::FFont);
    P.Field("Items", &TFuzzControl::FItems);
    P.Field("Columns", &TFuzzControl::FColumns);
    P.Field("FocusControl", &TFuzzControl::FFocusControl);
    P.Field("OnClick", &TFuzzControl::FOnClick);
    P.Field("Size", &TFuzzControl::FSize);
    P.Field("Ratio", &TFuzzControl::FRatio);
    P.Field("Enabled", &TFuzzControl::FEnabled);
    P.Field("Big", &TFuzzControl::FBig);
    P.Field("Count", &TFuzzControl::FCount);
    P.Field("Small", &TFuzzControl::FSmall);
    P.Field("Letter", &TFuzzControl::FLetter);
    P.Field("Wide", &TFuzzControl::FWide);
    P.Field("Price", &TFuzzControl::FPrice);
    P.Field("Value", &TFuzzControl::FValue);
  }
  void BeforeDestruction() override {
    FreeAndNil(FFont);
    FreeAndNil(FItems);
    FreeAndNil(FColumns);
    TComponent::BeforeDestruction();
  }

  AnsiString FCaption;
  Integer FColor = 0;
  TFuzzAlign FAlign = alNone;
  TFuzzFont* FFont = new TFuzzFont();
  TStrings* FItems = new TStringList();
  TCollection* FColumns = new TCollection(TFuzzColumn::StaticClass());
  TComponent* FFocusControl = nullptr;
  TNotifyEvent FOnClick;
  Double FSize = 0;
  Single FRatio = 0;
  bool FEnabled = true;
  Int64 FBig = 0;
  Cardinal FCount = 0;
  ShortInt FSmall = 0;
  char FLetter = 0;
  UnicodeString FWide;
  Currency FPrice;
  Variant FValue;
  std::string FData;

 protected:
  void DefineProperties(TFiler* AFiler) override {
    TComponent::DefineProperties(AFiler);
    auto readData = [this](TStream* AStream) {
      FData.resize(static_cast<std::size_t>(AStream->Size() - AStream->Position()));
      AStream->ReadBuffer(FData.data(), static_cast<Int64>(FData.size()));
    };
    AFiler->DefineBinaryProperty("Data", readData, nullptr, !FData.empty());
    auto readTags = [](TReader* AReader) {
      AReader->ReadListBegin();
      while (!AReader->EndOfList()) AReader->ReadString();
      AReader->ReadListEnd();
    };
    AFiler->DefineProperty("Tags", readTags, nullptr, false);
  }
};
VP_IMPLEMENT_CLASS_PUBLISHED(TFuzzControl)

class TFuzzForm : public TFuzzControl {
  VP_CLASS(TFuzzForm, TFuzzControl)
 public:
  using TFuzzControl::TFuzzControl;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TFuzzForm)

// Owns the components of its block, as a frame does.
class TFuzzFrame : public TFuzzControl {
  VP_CLASS(TFuzzFrame, TFuzzControl)
 public:
  using TFuzzControl::TFuzzControl;

 protected:
  TComponent* GetChildOwner() override { return this; }
};
VP_IMPLEMENT_CLASS_PUBLISHED(TFuzzFrame)

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  objtext_fixture::RegisterColors();
  RegisterClasses({TFuzzControl::StaticClass(), TFuzzForm::StaticClass(), TFuzzFrame::StaticClass()});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const AnsiString text(reinterpret_cast<const char*>(AData), ASize);
  try {
    ParseObjectText(text);
  } catch (const RaisedException&) {
    fuzz::Explain("parse");
    return 0;
  }
  auto* root = new TFuzzForm(nullptr);
  TReader* reader = new TReader(text);
  // Events name methods of the root's script class: any name binds.
  reader->OnSetMethodProperty = [](TReader*, TPersistent*, const TPropInfo*, const AnsiString&, bool& AHandled) {
    AHandled = true;
  };
  try {
    reader->ReadRootComponent(root);
  } catch (const RaisedException&) {
    fuzz::Explain("read");
  }
  reader->Free();
  root->Free();
  return 0;
}
