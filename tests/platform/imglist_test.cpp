// Image lists' stored data: what they write ("Lz", compressed) reads back
// image for image, the plain form reads too, and damaged data is refused
// before anything is made of it.
#include <gtest/gtest.h>

#include <map>

#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/ui/imglist.h"

namespace {

// Keeps the binary values a component defines, by name.
class TImageListFiler : public TFiler {
  VP_CLASS(TImageListFiler, TFiler)
 public:
  TImageListFiler() = default;
  void DefineProperty(const AnsiString&, const TReaderProc&, const TWriterProc&, bool) override {}
  void DefineBinaryProperty(const AnsiString& AName, const TStreamProc& AReadData, const TStreamProc& AWriteData,
                            bool AHasData) override {
    Values[AName] = {AReadData, AWriteData, AHasData};
  }
  struct TValue {
    TStreamProc Read, Write;
    bool HasData = false;
  };
  std::map<AnsiString, TValue> Values;
};

// An image list whose stored values the test reaches.
class TPeekImageList : public TImageList {
 public:
  explicit TPeekImageList(TComponent* AOwner) : TImageList(AOwner) {}
  using TCustomImageList::DefineProperties;
};

std::string ImageListBytes(TPeekImageList* AList) {
  auto filer = MakeOwned<TImageListFiler>();
  AList->DefineProperties(filer.get());
  auto stream = MakeOwned<TMemoryStream>();
  filer->Values.at("Bitmap").Write(stream.get());
  std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
  stream->SetPosition(0);
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), stream->Size());
  return bytes;
}

void ReadImageListBytes(TPeekImageList* AList, const std::string& ABytes, const char* AName = "Bitmap") {
  auto filer = MakeOwned<TImageListFiler>();
  AList->DefineProperties(filer.get());
  auto stream = MakeOwned<TMemoryStream>();
  if (!ABytes.empty()) stream->WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  stream->SetPosition(0);
  filer->Values.at(AName).Read(stream.get());
}

std::string Le32(DWord AValue) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(AValue >> (8 * i) & 0xFF);
  return s;
}

TEST(ImageListData, WhatIsWrittenCompressedReadsBackImageForImage) {
  auto list = MakeOwned<TPeekImageList>(nullptr);
  list->SetWidth(3);
  list->SetHeight(2);
  auto strip = MakeOwned<TBitmap>();
  // Three images side by side, each of its own colours, one pixel half
  // transparent.
  std::vector<std::uint32_t> pixels(9 * 2);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0A0B0C);
  pixels[4] = 0x80FFFFFFu;
  SetImagePixels(strip.get(), 9, 2, pixels);
  list->Add(strip.get());
  ASSERT_EQ(list->Count(), 3);
  const std::string bytes = ImageListBytes(list.get());
  ASSERT_GT(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(0, 2), "Lz");
  EXPECT_EQ(bytes.substr(2, 12), Le32(3) + Le32(3) + Le32(2));
  auto copy = MakeOwned<TPeekImageList>(nullptr);
  ReadImageListBytes(copy.get(), bytes);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->Width(), 3);
  EXPECT_EQ(copy->Height(), 2);
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(ImagePixels(copy->Image(i)), ImagePixels(list->Image(i))) << i;
  EXPECT_EQ(ImagePixels(copy->Image(1))[1], 0x80FFFFFFu);
}

TEST(ImageListData, ThePlainFormReadsAndDamagedDataIsRefused) {
  // One image of 1 x 1 pixel: blue, green, red, alpha.
  const std::string plain = "Li" + Le32(1) + Le32(1) + Le32(1) + std::string("\x30\x20\x10\xFF", 4);
  auto list = MakeOwned<TPeekImageList>(nullptr);
  ReadImageListBytes(list.get(), plain);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(ImagePixels(list->Image(0))[0], 0xFF102030u);
  const std::string cases[] = {
      "Lq" + Le32(1) + Le32(1) + Le32(1),                            // an unknown signature
      "Li" + Le32(5) + Le32(1) + Le32(1) + std::string(4, '\0'),     // fewer pixels than counted
      "Li" + Le32(1) + Le32(0) + Le32(1),                            // no width
      "Li" + Le32(0x7FFFFFFF) + Le32(4096) + Le32(4096),             // far too many images
      "Lz" + Le32(1) + Le32(1) + Le32(1) + Le32(1000) + Le32(0),     // a stream longer than the data
      "Lz" + Le32(1) + Le32(1) + Le32(1) + Le32(3) + Le32(0) + "abc",  // not a zlib stream
  };
  for (const std::string& data : cases) {
    auto damaged = MakeOwned<TPeekImageList>(nullptr);
    EXPECT_THROW(ReadImageListBytes(damaged.get(), data), RaisedException) << data.substr(0, 2);
    EXPECT_EQ(damaged->Count(), 0);
  }
  // The further resolutions are read for their checks and set aside.
  auto adv = MakeOwned<TPeekImageList>(nullptr);
  ReadImageListBytes(adv.get(), "Li" + Le32(1) + plain, "BitmapAdv");
  EXPECT_EQ(adv->Count(), 0);
  EXPECT_THROW(ReadImageListBytes(adv.get(), "Li" + Le32(1) + "Lq", "BitmapAdv"), RaisedException);
}

}  // namespace

VP_IMPLEMENT_CLASS(TImageListFiler)
