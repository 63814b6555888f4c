// Graphics and pictures: images on Cairo surfaces, read through gdk-pixbuf,
// written through gdk-pixbuf (PNG, JPEG, BMP, ICO), giflib (GIF) and our own
// writers (XPM, PNM); the platform's stored layout of graphics in
// component texts.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>

#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/graphics/drawlibs.h"

// Turns encoded image files into premultiplied 32-bit Cairo surfaces and back, and keeps them in
// graphic objects that can be drawn on, assigned and stored. On loading, the bytes pass a check of
// their declared size and of their completeness before gdk-pixbuf decodes them, and the new
// surface replaces the old one after that has succeeded. On saving, a raster image writes the
// bytes it was read from while they are still valid, else its class encodes the surface from
// straight (not premultiplied) pixels. An icon keeps a list of surfaces and shares the current one
// with its raster base. A picture owns one graphic, whose class it picks by file extension, by the
// first bytes or by a stored class name.
VP_IMPLEMENT_CLASS(EInvalidGraphic)
VP_IMPLEMENT_CLASS(EInvalidGraphicOperation)
VP_IMPLEMENT_CLASS(TGraphic)
VP_IMPLEMENT_CLASS(TRasterImage)
VP_IMPLEMENT_CLASS(TBitmap)
VP_IMPLEMENT_CLASS(TPortableNetworkGraphic)
VP_IMPLEMENT_CLASS(TPortableAnyMapGraphic)
VP_IMPLEMENT_CLASS(TJpegImage)
VP_IMPLEMENT_CLASS(TGIFImage)
VP_IMPLEMENT_CLASS(TPixmap)
VP_IMPLEMENT_CLASS(TIcon)
VP_IMPLEMENT_CLASS(TPicture)

namespace {

[[noreturn]] void RaiseWrongFormat() { RaiseNew<EInvalidGraphic>("Wrong image format"); }

// Each list is in lower case with semicolons between its items, as GraphicClassOfExtension lowers
// its argument and compares whole items. GraphicClassOfName searches the same table, so a class
// without a row here cannot be read back from a stored picture.
const TGraphicFormat kFormats[] = {
    {"bmp", &TBitmap::StaticClass},
    {"png", &TPortableNetworkGraphic::StaticClass},
    {"jpg;jpeg;jpe;jfif", &TJpegImage::StaticClass},
    {"gif", &TGIFImage::StaticClass},
    {"ico", &TIcon::StaticClass},
    {"xpm", &TPixmap::StaticClass},
    {"pnm;pbm;pgm;ppm", &TPortableAnyMapGraphic::StaticClass},
};

AnsiString ReadRest(TStream* AStream) {
  // Counts from the current position, not from the start of the stream; a position past the end
  // gives an empty string instead of a negative size.
  const Int64 size = std::max<Int64>(0, AStream->Size() - AStream->Position());
  AnsiString bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0) AStream->ReadBuffer(bytes.data(), size);
  return bytes;
}

void WriteBytes(TStream* AStream, const AnsiString& ABytes) {
  if (!ABytes.empty()) AStream->WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
}

// AFill is written as a raw premultiplied pixel: 0 is fully transparent and 0xFF000000 opaque
// black. The caller owns the surface returned.
cairo_surface_t* NewSurface(Integer AWidth, Integer AHeight, std::uint32_t AFill) {
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
  if (Int64(AWidth) * AHeight > MaxImagePixels())
    RaiseNew<EInvalidGraphicOperation>("Invalid image size " + IntToStr(AWidth) + "x" + IntToStr(AHeight));
  cairo_surface_t* surface = DrawLibs().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
  // Cairo reports a failure through the status of the surface, not through a null pointer, and the
  // failed surface is released like a good one.
  if (DrawLibs().cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    DrawLibs().cairo_surface_destroy(surface);
    RaiseNew<EInvalidGraphicOperation>("Invalid image size " + IntToStr(AWidth) + "x" + IntToStr(AHeight));
  }
  // Cairo needs a flush before its pixels are touched directly and a mark_dirty after, or it may
  // work from stale contents.
  DrawLibs().cairo_surface_flush(surface);
  unsigned char* data = DrawLibs().cairo_image_surface_get_data(surface);
  const int stride = DrawLibs().cairo_image_surface_get_stride(surface);
  // Rows start a stride apart, which may be more than AWidth * 4 bytes, so each row is filled by
  // itself.
  for (int y = 0; y < AHeight; ++y) std::fill_n(reinterpret_cast<std::uint32_t*>(data + y * stride), AWidth, AFill);
  DrawLibs().cairo_surface_mark_dirty(surface);
  return surface;
}

// Gives the caller a surface of its own with the same pixels; null stays null, so an empty image
// copies as an empty one.
cairo_surface_t* CopySurface(cairo_surface_t* ASource) {
  if (!ASource) return nullptr;
  const int w = DrawLibs().cairo_image_surface_get_width(ASource), h = DrawLibs().cairo_image_surface_get_height(ASource);
  cairo_surface_t* copy = NewSurface(w, h, 0);
  cairo_t* cr = DrawLibs().cairo_create(copy);
  // SOURCE puts down colour and alpha as they are instead of blending them with what is there.
  DrawLibs().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  DrawLibs().cairo_set_source_surface(cr, ASource, 0, 0);
  DrawLibs().cairo_paint(cr);
  DrawLibs().cairo_destroy(cr);
  return copy;
}


// AOpaque leaves out the alpha channel. AOption and AValue are one optional setting of the writer:
// gdk-pixbuf reads such pairs up to a null key, so a null AOption ends the list at once.
AnsiString SaveWithPixbuf(cairo_surface_t* ASurface, const char* AType, bool AOpaque,
                          const char* AOption = nullptr, const char* AValue = nullptr) {
  GdkPixbuf* pixbuf = PixbufOfSurface(ASurface, AOpaque);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool saved = DrawLibs().gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, AType, &error, AOption, AValue, nullptr);
  // The pixbuf is not needed after the save, so it is released before the branch and the failing
  // path does not leak it.
  DrawLibs().g_object_unref(pixbuf);
  if (!saved) {
    const AnsiString message = error ? error->message : "";
    if (error) g_error_free(error);
    RaiseNew<EInvalidGraphicOperation>("Cannot save the image: " + message);
  }
  // The buffer was allocated by GLib, so its bytes are copied out and it goes back through g_free.
  AnsiString bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

std::uint16_t Le16(const unsigned char* P) { return static_cast<std::uint16_t>(P[0] | P[1] << 8); }
// Each byte is widened before its shift: a top byte of 128 or more shifted by 24 as an int would
// run into the sign bit.
std::uint32_t Le32(const unsigned char* P) {
  return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
         static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}
void PutLe16(AnsiString& S, unsigned V) { S += static_cast<char>(V & 0xFF), S += static_cast<char>(V >> 8 & 0xFF); }
void PutLe32(AnsiString& S, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) S += static_cast<char>(V >> (8 * i) & 0xFF);
}

// An icon file is a 6-byte header (zero, type, count), then one 16-byte entry per image. An
// entry's last eight bytes are the length of the image's data and its offset in the file.
constexpr std::size_t kIconHeader = 6, kIconEntry = 16;

// The images of an icon file, each decoded alone (gdk-pixbuf's reader
// gives only the largest): a file of one entry is made for each.
std::vector<cairo_surface_t*> DecodeIconFile(const AnsiString& ABytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(ABytes.data());
  const std::size_t size = ABytes.size();
  // Type 1 is an icon and type 2 a cursor; both are read the same way.
  if (size < kIconHeader || Le16(p) != 0 || (Le16(p + 2) != 1 && Le16(p + 2) != 2)) RaiseWrongFormat();
  const std::size_t count = Le16(p + 4);
  // The whole entry table must lie inside the file, as the loop below reads the entries with no
  // further test.
  if (count == 0 || kIconHeader + count * kIconEntry > size) RaiseWrongFormat();
  std::vector<cairo_surface_t*> images;
  try {
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* entry = p + kIconHeader + i * kIconEntry;
      const std::uint32_t length = Le32(entry + 8), offset = Le32(entry + 12);
      // The length is compared with what is left after the offset; adding the two 32-bit values
      // could wrap and let a bad entry pass.
      if (offset > size || length > size - offset) RaiseWrongFormat();
      // An entry holds a PNG file, or a bitmap without its file header.
      AnsiString single = ABytes.substr(offset, length);
      // A PNG image is a complete file already, while a bare bitmap gets a header and an entry in
      // front to become an icon file of one image.
      if (GraphicClassOfSignature(single) != TPortableNetworkGraphic::StaticClass()) {
        AnsiString header;
        PutLe16(header, 0), PutLe16(header, 1), PutLe16(header, 1);
        // The first 12 bytes of the entry, up to and including the length, still hold; the offset
        // alone changes, to 22 (6 + 16), where the data now begins.
        header.append(reinterpret_cast<const char*>(entry), 12);
        PutLe32(header, kIconHeader + kIconEntry);
        single = header + single;
      }
      cairo_surface_t* image = DecodeImage(single.data(), single.size());
      if (!image) RaiseWrongFormat();
      images.push_back(image);
    }
  } catch (...) {
    // The vector holds plain pointers, so the surfaces decoded before the failure are released by
    // hand.
    for (cairo_surface_t* image : images) DrawLibs().cairo_surface_destroy(image);
    throw;
  }
  return images;
}

// An icon file of several images: each saved by gdk-pixbuf as an icon of
// its own, their entries and data put together.
AnsiString EncodeIconFile(const std::vector<cairo_surface_t*>& AImages) {
  std::vector<AnsiString> singles;
  for (cairo_surface_t* image : AImages) {
    // An entry keeps each side in one byte, where 0 means 256, so a larger image cannot be
    // described.
    if (DrawLibs().cairo_image_surface_get_width(image) > 256 || DrawLibs().cairo_image_surface_get_height(image) > 256)
      RaiseNew<EInvalidGraphicOperation>("An icon image is at most 256 x 256 pixels");
    singles.push_back(SaveWithPixbuf(image, "ico", false));
  }
  AnsiString file;
  PutLe16(file, 0), PutLe16(file, 1), PutLe16(file, static_cast<unsigned>(singles.size()));
  // The data begin after the header and all the entries: with two images at 6 + 2 * 16 = 38.
  std::uint32_t offset = static_cast<std::uint32_t>(kIconHeader + kIconEntry * singles.size());
  AnsiString data;
  for (const AnsiString& single : singles) {
    const auto* p = reinterpret_cast<const unsigned char*>(single.data());
    // Each single file has one entry, right after its header, so its data length is at byte 14 and
    // their offset at byte 18.
    const std::uint32_t length = Le32(p + kIconHeader + 8), at = Le32(p + kIconHeader + 12);
    // Size, colour fields and data length are copied; the offset that follows them is the one in
    // the joined file.
    file.append(single, kIconHeader, 12);
    PutLe32(file, offset);
    data.append(single, at, length);
    // With two images of 100 and 200 bytes of data the entries get the offsets 38 and 138.
    offset += length;
  }
  return file + data;
}

// GIF: the colours of the image when they are 256 at most (a transparent
// pixel takes an entry of its own), else a 6 x 7 x 6 colour cube.
AnsiString EncodeGif(cairo_surface_t* ASurface) {
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = StraightPixels(ASurface, w, h);
  std::map<std::uint32_t, int> palette;
  bool transparent = false;
  for (std::uint32_t p : pixels) {
    // GIF has no partial transparency: alpha below 128 becomes the transparent entry, anything
    // else the plain colour.
    if ((p >> 24) < 128) {
      transparent = true;
      continue;
    }
    // Stops growing at 257 colours, which is enough to show that they do not fit.
    if (palette.size() <= 256) palette.emplace(p & 0xFFFFFF, 0);
  }
  // 256 colours fit exactly, but 256 colours and a transparent entry make 257 and go to the cube.
  const bool exact = palette.size() + (transparent ? 1 : 0) <= 256;
  std::vector<GifColorType> colors;
  if (exact) {
    // The map runs in order of colour value, and each colour gets its place in the table as its
    // index.
    for (auto& [rgb, index] : palette) {
      index = static_cast<int>(colors.size());
      colors.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8), static_cast<GifByteType>(rgb)});
    }
  } else {
    // 6 * 7 * 6 = 252 colours, which leaves room for the transparent entry within 256. Blue
    // changes fastest, then green, then red; the index computed for a pixel below relies on this
    // order.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b)
          colors.push_back({static_cast<GifByteType>(r * 51), static_cast<GifByteType>(g * 255 / 6), static_cast<GifByteType>(b * 51)});
  }
  // The transparent entry comes right after the colours, at 252 when the cube is used; -1 stands
  // for none.
  const int transparentIndex = transparent ? static_cast<int>(colors.size()) : -1;
  if (transparent) colors.push_back({0, 0, 0});
  // A GIF colour table has a power of two entries: 5 colours need 3 bits, and the table is filled
  // up with black to 8.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(colors.size())) ++bits;
  colors.resize(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
  std::vector<GifByteType> indexes(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t p = pixels[i];
    if ((p >> 24) < 128) {
      indexes[i] = static_cast<GifByteType>(transparentIndex);
    } else if (exact) {
      // The colour is sure to be in the map: when exact holds, the map did not reach the size at
      // which it stops taking colours.
      indexes[i] = static_cast<GifByteType>(palette[p & 0xFFFFFF]);
    } else {
      // Each channel goes to its nearest cube step. For red 200, green 100 and blue 30: (200 + 25)
      // / 51 = 4, (600 + 127) / 255 = 2 and (30 + 25) / 51 = 1, so the index is (4 * 7 + 2) * 6 +
      // 1 = 181, the colour 204, 85, 51.
      const int r = ((p >> 16 & 0xFF) + 25) / 51, g = ((p >> 8 & 0xFF) * 6 + 127) / 255, b = ((p & 0xFF) + 25) / 51;
      indexes[i] = static_cast<GifByteType>((r * 7 + g) * 6 + b);
    }
  }
  AnsiString out;
  int error = 0;
  GifFileType* gif = EGifOpen(
      &out,
      [](GifFileType* AGif, const GifByteType* AData, int ALength) {
        // UserData is the &out given to EGifOpen. giflib takes a return below ALength for a write
        // error, so the full length is given back.
        static_cast<AnsiString*>(AGif->UserData)->append(reinterpret_cast<const char*>(AData), static_cast<std::size_t>(ALength));
        return ALength;
      },
      &error);
  if (!gif) RaiseNew<EInvalidGraphicOperation>("Cannot save the image: GIF error " + IntToStr(error));
  ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
  // From here ok carries the first failure on: the later writing steps are skipped, while the map
  // and the file are still released.
  bool ok = map && EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK;
  // The graphics control block applies to the image that follows it, so it must be written before
  // the image descriptor.
  if (ok && transparent) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, indexes.data() + static_cast<std::size_t>(y) * w, w) == GIF_OK;
  GifFreeMapObject(map);
  // Closing writes the end of the file, so out is complete only after this; it is also done after
  // a failed step, to release the file's memory.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) RaiseNew<EInvalidGraphicOperation>("Cannot save the image: GIF error " + IntToStr(error));
  return out;
}

// Portable pixmap, binary ("P6").
AnsiString EncodePnm(cairo_surface_t* ASurface) {
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = StraightPixels(ASurface, w, h);
  // The single line feed after 255 ends the header; the samples start at the very next byte.
  AnsiString out = "P6\n" + IntToStr(w) + " " + IntToStr(h) + "\n255\n";
  out.reserve(out.size() + pixels.size() * 3);
  // There is no alpha in this format: a fully transparent pixel comes out black, since
  // StraightPixels gives it as 0.
  for (std::uint32_t p : pixels) out += static_cast<char>(p >> 16 & 0xFF), out += static_cast<char>(p >> 8 & 0xFF), out += static_cast<char>(p & 0xFF);
  return out;
}

// X pixmap: one or more characters per pixel from a printable alphabet,
// "None" for the transparent ones.
AnsiString EncodeXpm(cairo_surface_t* ASurface) {
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = StraightPixels(ASurface, w, h);
  // The 92 characters leave out the double quote and the backslash, so codes can stand inside the
  // C strings without escapes.
  constexpr std::string_view kAlphabet =
      " .+@#$%&*=-;>,')!~{]^/(_:<[}|1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`";
  std::map<std::uint32_t, std::size_t> colors;
  // All pixels with alpha below 128 share one key. It cannot meet a real colour, as those are cut
  // to 24 bits.
  auto key = [](std::uint32_t P) { return (P >> 24) < 128 ? 0xFF000000u : P & 0xFFFFFF; };
  for (std::uint32_t p : pixels) colors.emplace(key(p), 0);
  int cpp = 1;
  // One character serves up to 92 colours and two serve up to 92 * 92 = 8464; 100 colours thus
  // take two per pixel.
  for (std::size_t n = kAlphabet.size(); n < colors.size(); n *= kAlphabet.size()) ++cpp;
  auto code = [&](std::size_t AIndex) {
    AnsiString s;
    // The index is written in base 92, lowest digit first and always cpp characters long. With two
    // characters index 100 gives digits 8 and 1, the code "*.".
    for (int i = 0; i < cpp; ++i, AIndex /= kAlphabet.size()) s += kAlphabet[AIndex % kAlphabet.size()];
    return s;
  };
  AnsiString out = "/* XPM */\nstatic char *image[] = {\n\"" + IntToStr(w) + " " + IntToStr(h) + " " +
                   IntToStr(static_cast<Integer>(colors.size())) + " " + IntToStr(cpp) + "\",\n";
  std::size_t next = 0;
  for (auto& [rgb, index] : colors) {
    // The indexes are given out while the colour lines are written, so this loop must come before
    // the rows, which look them up.
    index = next++;
    char color[16] = "None";
    if (rgb != 0xFF000000u) std::snprintf(color, sizeof color, "#%06X", static_cast<unsigned>(rgb));
    out += '"';
    out += code(index);
    out += " c ";
    out += color;
    out += "\",\n";
  }
  for (int y = 0; y < h; ++y) {
    out += "\"";
    for (int x = 0; x < w; ++x) out += code(colors[key(pixels[static_cast<std::size_t>(y) * w + x])]);
    // The last row has no comma after it.
    out += y + 1 < h ? "\",\n" : "\"\n";
  }
  return out + "};\n";
}

}  // namespace

// --- Pixels ---------------------------------------------------------------------------------

std::vector<std::uint32_t> StraightPixels(cairo_surface_t* ASurface, int& AWidth, int& AHeight) {
  // Drawing that Cairo still holds back must reach the memory before it is read.
  DrawLibs().cairo_surface_flush(ASurface);
  AWidth = DrawLibs().cairo_image_surface_get_width(ASurface), AHeight = DrawLibs().cairo_image_surface_get_height(ASurface);
  const unsigned char* data = DrawLibs().cairo_image_surface_get_data(ASurface);
  const int stride = DrawLibs().cairo_image_surface_get_stride(ASurface);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(AWidth) * AHeight);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      const std::uint32_t a = argb >> 24;
      // Cairo stores colours multiplied by alpha, and this divides it out again: a stored red of
      // 64 at alpha 128 becomes 64 * 255 / 128 = 127. Opaque pixels need no change. Alpha 0 is set
      // to black, which also avoids a division by zero, and a component larger than its alpha is
      // held at 255.
      if (a != 255) {
        std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        if (a == 0)
          r = g = b = 0;
        else
          r = std::min(255u, r * 255 / a), g = std::min(255u, g * 255 / a), b = std::min(255u, b * 255 / a);
        argb = (a << 24) | (r << 16) | (g << 8) | b;
      }
      pixels[static_cast<std::size_t>(y) * AWidth + x] = argb;
    }
  return pixels;
}

// The reverse of StraightPixels. APixels must hold AWidth * AHeight values row by row, and the
// surface must be at least that large, as neither is tested.
void SetStraightPixels(cairo_surface_t* ASurface, int AWidth, int AHeight, const std::vector<std::uint32_t>& APixels) {
  DrawLibs().cairo_surface_flush(ASurface);
  unsigned char* data = DrawLibs().cairo_image_surface_get_data(ASurface);
  const int stride = DrawLibs().cairo_image_surface_get_stride(ASurface);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      std::uint32_t argb = APixels[static_cast<std::size_t>(y) * AWidth + x];
      const std::uint32_t a = argb >> 24;
      // Division rounds down, so a translucent colour can lose a step on its way there and back: a
      // stored red of 64 at alpha 128 reads as 127 and is stored again as 127 * 128 / 255 = 63.
      if (a != 255) {
        const std::uint32_t r = ((argb >> 16) & 0xFF) * a / 255, g = ((argb >> 8) & 0xFF) * a / 255,
                            b = (argb & 0xFF) * a / 255;
        argb = (a << 24) | (r << 16) | (g << 8) | b;
      }
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = argb;
    }
  DrawLibs().cairo_surface_mark_dirty(ASurface);
}

// Makes a new surface that the caller owns and leaves the pixbuf's reference alone.
cairo_surface_t* SurfaceOfPixbuf(GdkPixbuf* APixbuf) {
  const int width = DrawLibs().gdk_pixbuf_get_width(APixbuf), height = DrawLibs().gdk_pixbuf_get_height(APixbuf);
  const int channels = DrawLibs().gdk_pixbuf_get_n_channels(APixbuf), rowstride = DrawLibs().gdk_pixbuf_get_rowstride(APixbuf);
  const bool alpha = DrawLibs().gdk_pixbuf_get_has_alpha(APixbuf);
  const guchar* pixels = DrawLibs().gdk_pixbuf_read_pixels(APixbuf);
  cairo_surface_t* surface = DrawLibs().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  DrawLibs().cairo_surface_flush(surface);
  unsigned char* target = DrawLibs().cairo_image_surface_get_data(surface);
  const int stride = DrawLibs().cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // Both row distances may include padding and differ from each other, so source and target rows
    // are located separately.
    const guchar* from = pixels + static_cast<std::ptrdiff_t>(y) * rowstride;
    auto* to = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x, from += channels) {
      // A pixbuf keeps straight colours as separate bytes in the order red, green, blue and
      // perhaps alpha, while Cairo wants one premultiplied word. Without an alpha channel, from[3]
      // would be the next pixel's red.
      const unsigned a = alpha ? from[3] : 255;
      const unsigned r = from[0] * a / 255, g = from[1] * a / 255, b = from[2] * a / 255;
      to[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  DrawLibs().cairo_surface_mark_dirty(surface);
  return surface;
}

// The caller owns the pixbuf. With AOpaque the alpha is dropped and the straight colours stay, not
// blended with any background.
GdkPixbuf* PixbufOfSurface(cairo_surface_t* ASurface, bool AOpaque) {
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = StraightPixels(ASurface, w, h);
  // gdk-pixbuf wants sides of at least 1, so a side of 0 is raised; the loops below still use the
  // real size.
  GdkPixbuf* pixbuf = DrawLibs().gdk_pixbuf_new(GDK_COLORSPACE_RGB, !AOpaque, 8, std::max(1, w), std::max(1, h));
  const int channels = AOpaque ? 3 : 4, rowstride = DrawLibs().gdk_pixbuf_get_rowstride(pixbuf);
  guchar* to = DrawLibs().gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * w + x];
      guchar* px = to + y * rowstride + x * channels;
      px[0] = static_cast<guchar>(p >> 16), px[1] = static_cast<guchar>(p >> 8), px[2] = static_cast<guchar>(p);
      if (!AOpaque) px[3] = static_cast<guchar>(p >> 24);
    }
  return pixbuf;
}

namespace {

// PNG stores its numbers with the highest byte first.
std::uint32_t Be32(const unsigned char* P) {
  return static_cast<std::uint32_t>(P[0]) << 24 | static_cast<std::uint32_t>(P[1]) << 16 |
         static_cast<std::uint32_t>(P[2]) << 8 | P[3];
}

// gdk-pixbuf shows what it got of a cut PNG or PNM file: those must be
// whole.  A PNG file's chunks must reach its end chunk; a PNM file must
// hold the samples its header counts.
bool Whole(std::string_view B) {
  const auto* p = reinterpret_cast<const unsigned char*>(B.data());
  if (B.substr(0, 8) == "\x89PNG\r\n\x1A\n") {
    // A chunk is 12 bytes (length, type, checksum) and its data, so at least 12 must be left to
    // read one.
    for (std::size_t at = 8; at + 12 <= B.size();) {
      const std::uint32_t length = Be32(p + at);
      // Compared with what is left, so that a huge length cannot move the position past the end
      // and wrap.
      if (length > B.size() - at - 12) return false;
      // Bytes after the end chunk are not looked at.
      if (B.substr(at + 4, 4) == "IEND") return true;
      at += 12 + length;
    }
    return false;
  }
  if (B.size() > 2 && B[0] == 'P' && B[1] >= '1' && B[1] <= '6') {
    // The header's numbers, then (binary kinds) one white-space byte.
    const int kind = B[1] - '0';
    // The bitmap kinds, 1 and 4, have a width and a height; the others also give the largest
    // sample value, which otherwise stays at 1.
    const int fields = kind == 1 || kind == 4 ? 2 : 3;
    std::size_t at = 2;
    std::uint64_t values[3] = {0, 0, 1};
    // White space and comments, which run from # to the end of the line, may stand before each
    // number of the header.
    auto skip = [&] {
      while (at < B.size() && (g_ascii_isspace(B[at]) || B[at] == '#')) {
        if (B[at] == '#')
          while (at < B.size() && B[at] != '\n') ++at;
        else
          ++at;
      }
    };
    for (int i = 0; i < fields; ++i) {
      skip();
      if (at >= B.size() || !g_ascii_isdigit(B[at])) return false;
      values[i] = 0;
      while (at < B.size() && g_ascii_isdigit(B[at]) && values[i] < (1u << 30)) values[i] = values[i] * 10 + (B[at++] - '0');
    }
    // DecodeImage calls DeclaredSizeFits first, so both sides are at most 32767 by now and these
    // products stay far inside 64 bits.
    const std::uint64_t channels = kind == 3 || kind == 6 ? 3 : 1, pixels = values[0] * values[1];
    if (kind <= 3) {
      // Text samples: count them.
      std::uint64_t count = 0;
      // Stops as soon as there are enough samples; more text after them does no harm.
      for (std::size_t i = at; i < B.size() && count < pixels * channels;) {
        while (i < B.size() && !g_ascii_isdigit(B[i])) ++i;
        if (i >= B.size()) break;
        ++count;
        // In kind 1 each digit is a sample of its own, as they may stand without spaces: "0110"
        // counts as four. In kinds 2 and 3 a run of digits is one sample.
        if (kind == 1) ++i;
        else
          while (i < B.size() && g_ascii_isdigit(B[i])) ++i;
      }
      return count >= pixels * channels;
    }
    // Kind 4 packs eight pixels in a byte and starts each row on a new one: 10 pixels take (10 +
    // 7) / 8 = 2 bytes. Samples above 255 take two bytes, so 10 pixels of kind 6 with a largest
    // value of 65535 take 60.
    const std::uint64_t rowBytes = kind == 4 ? (values[0] + 7) / 8 : values[0] * channels * (values[2] > 255 ? 2 : 1);
    // at + 1 steps over the one white-space byte after the header; the minimum keeps the
    // subtraction from going below zero when the file ends there.
    return B.size() - std::min(B.size(), at + 1) >= rowBytes * values[1];
  }
  return true;
}

}  // namespace

namespace {

std::uint16_t Be16(const unsigned char* P) { return static_cast<std::uint16_t>(P[0] << 8 | P[1]); }

// Atomic, so that the limit can be changed while another thread decodes. NewSurface and the checks
// of declared sizes both use it.
std::atomic<Int64> gMaxImagePixels{Int64(100) * 1000 * 1000};

// A bitmap's height is negative when its rows run from the top down, hence the absolute values.
// The sides are tested before the product, which therefore stays below 2^30.
bool SizeFits(Int64 AWidth, Int64 AHeight) {
  AWidth = std::abs(AWidth), AHeight = std::abs(AHeight);
  return AWidth <= 32767 && AHeight <= 32767 && AWidth * AHeight <= gMaxImagePixels;
}

// A bitmap's information header (in a file, or an icon's image whose
// height counts its mask too: AHeightParts 2): one of the known sizes, the
// pixels within the limit, a palette of 256 colours at most.
bool BitmapHeaderFits(std::string_view B, int AHeightParts) {
  const auto* p = reinterpret_cast<const unsigned char*>(B.data());
  if (B.size() < 12) return false;
  const std::uint32_t size = Le32(p);
  // The oldest header, of 12 bytes, has 16-bit sides without a sign; the later ones have signed
  // 32-bit sides.
  if (size == 12) return SizeFits(Le16(p + 4), Le16(p + 6) / AHeightParts);
  if (size != 16 && size != 40 && size != 52 && size != 56 && size != 64 && size != 108 && size != 124) return false;
  if (B.size() < 36 || !SizeFits(static_cast<std::int32_t>(Le32(p + 4)), static_cast<std::int32_t>(Le32(p + 8)) / AHeightParts))
    return false;
  // A header of 16 bytes ends before the colour count at byte 32, so it has none to test.
  return size == 16 || B.size() < 40 || Le32(p + 32) <= 256;
}

// The size a file declares, checked before anything of that size is made;
// false for a size past the limit, or a file of another format.
bool DeclaredSizeFits(std::string_view B) {
  const auto* p = reinterpret_cast<const unsigned char*>(B.data());
  const TClass format = GraphicClassOfSignature(B);
  if (!format) return false;
  // The first chunk's data begin after the 8-byte signature and 8 bytes of length and type: the
  // width is at byte 16, the height at 20.
  if (format == TPortableNetworkGraphic::StaticClass()) return B.size() >= 24 && SizeFits(Be32(p + 16), Be32(p + 20));
  if (format == TGIFImage::StaticClass()) {
    // The size of the whole picture follows the 6-byte signature. Frames are then measured by
    // their right and bottom edges, position plus size, so a small frame placed far out is refused
    // too.
    if (B.size() < 10 || !SizeFits(Le16(p + 6), Le16(p + 8))) return false;
    // Each frame's place and size too.
    for (std::size_t at = 0; (at = B.find(',', at)) != std::string_view::npos && at + 9 <= B.size(); ++at)
      if (!SizeFits(Le16(p + at + 1) + Le16(p + at + 5), Le16(p + at + 3) + Le16(p + at + 7))) return false;
    return true;
  }
  // A bitmap file: its pixels begin inside it, after the headers.
  if (format == TBitmap::StaticClass())
    return B.size() >= 18 && Le32(p + 10) >= 14 + Le32(p + 14) && Le32(p + 10) <= B.size() &&
           BitmapHeaderFits(B.substr(14), 1);
  // Markers C0 to CF start a frame, except C4, C8 and CC, which have other uses. The height comes
  // before the width there, so the width is read from the later bytes.
  if (format == TJpegImage::StaticClass()) {
    // Every frame header's height and width.
    for (std::size_t at = 2; at + 9 <= B.size(); ++at)
      if (p[at] == 0xFF && p[at + 1] >= 0xC0 && p[at + 1] <= 0xCF && p[at + 1] != 0xC4 && p[at + 1] != 0xC8 &&
          p[at + 1] != 0xCC && !SizeFits(Be16(p + at + 7), Be16(p + at + 5)))
        return false;
    return true;
  }
  if (format == TIcon::StaticClass()) {
    // Each image: a PNG file or a bitmap's header (twice the height).
    const std::size_t count = B.size() >= 6 ? Le16(p + 4) : 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Entry i must lie wholly inside the file before its offset is read.
      if (6 + (i + 1) * 16 > B.size()) return false;
      const std::uint32_t offset = Le32(p + 6 + i * 16 + 12);
      if (offset > B.size()) return false;
      // The view runs to the end of the file, as just the headers at its start are read here;
      // DecodeIconFile checks the length of each image.
      const std::string_view image = B.substr(offset);
      // The call to itself goes one level deep at most: bytes that begin this way are either a PNG
      // file or of no known format.
      if (image.substr(0, 4) == "\x89PNG" ? !DeclaredSizeFits(image) : !BitmapHeaderFits(image, 2)) return false;
    }
    return true;
  }
  // XPM and PNM: their first numbers (an XPM's also count its colours and
  // the characters of a pixel).
  const bool xpm = format == TPixmap::StaticClass();
  // An XPM's numbers are in the first quoted string after the opening brace, for example "16 16 4
  // 1"; a PNM's follow the two characters of its kind. If no such string is found the position is
  // past the end and every value stays 0, which the test of values[3] refuses.
  std::size_t at = xpm ? B.find('"', B.find('{')) : 2;
  Int64 values[4] = {0, 0, 0, 1};
  for (Int64& value : std::span<Int64>(values, xpm ? 4 : 2)) {
    value = 0;
    while (at < B.size() && !g_ascii_isdigit(B[at])) {
      if (format == TPortableAnyMapGraphic::StaticClass() && B[at] == '#')
        while (at < B.size() && B[at] != '\n') ++at;
      else
        ++at;
    }
    while (at < B.size() && g_ascii_isdigit(B[at]) && value < (Int64(1) << 40)) value = value * 10 + (B[at++] - '0');
  }
  return SizeFits(values[0], values[1]) && (!xpm || (values[2] <= 65536 && values[3] >= 1 && values[3] <= 8));
}

}  // namespace

Int64 MaxImagePixels() { return gMaxImagePixels; }

void SetMaxImagePixels(Int64 AValue) { gMaxImagePixels = AValue; }

// Gives a new surface that the caller owns, or null when the bytes are of no known format, too
// large, cut short or unreadable; each caller turns null into its own error.
cairo_surface_t* DecodeImage(const void* AData, std::size_t ASize) {
  const std::string_view bytes(static_cast<const char*>(AData), ASize);
  // The declared size is tested first, because Whole computes with the sides and gdk-pixbuf
  // allocates memory for them.
  if (!DeclaredSizeFits(bytes) || !Whole(bytes)) return nullptr;
  GdkPixbufLoader* loader = DrawLibs().gdk_pixbuf_loader_new();
  GError* error = nullptr;
  const bool written = ASize > 0 && DrawLibs().gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(AData), ASize, &error);
  if (error) g_clear_error(&error);
  // A loader must be closed before it is released, so this happens whether or not the write
  // succeeded; errors that show only at the end of the data are reported here.
  const bool closed = DrawLibs().gdk_pixbuf_loader_close(loader, &error);
  if (error) g_clear_error(&error);
  // The pixbuf belongs to the loader, so it is converted before the loader is released and is not
  // released itself.
  GdkPixbuf* pixbuf = written && closed ? DrawLibs().gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  cairo_surface_t* surface = pixbuf ? SurfaceOfPixbuf(pixbuf) : nullptr;
  DrawLibs().g_object_unref(loader);
  return surface;
}

// --- Formats -------------------------------------------------------------------------------

TClass GraphicClassOfExtension(const AnsiString& AExtension) {
  AnsiString ext = LowerCase(AExtension);
  // The extension may come with or without its dot: ".JPEG" becomes "jpeg" and matches the second
  // item of the JPEG list.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.empty()) return nullptr;
  for (const TGraphicFormat& format : kFormats) {
    std::string_view list = format.Extensions;
    while (!list.empty()) {
      // The last item has no semicolon after it, so a failed search counts as the end of the list.
      const std::size_t end = std::min(list.find(';'), list.size());
      if (list.substr(0, end) == ext) return format.Class();
      list.remove_prefix(std::min(end + 1, list.size()));
    }
  }
  return nullptr;
}

// Judges by the first bytes alone and gives null for anything else; an input shorter than a
// signature simply does not match it.
TClass GraphicClassOfSignature(std::string_view B) {
  auto starts = [&](std::string_view AHead) { return B.substr(0, AHead.size()) == AHead; };
  if (starts("\x89PNG\r\n\x1A\n")) return TPortableNetworkGraphic::StaticClass();
  if (starts("\xFF\xD8\xFF")) return TJpegImage::StaticClass();
  if (starts("GIF87a") || starts("GIF89a")) return TGIFImage::StaticClass();
  if (starts("BM")) return TBitmap::StaticClass();
  // The lengths are given because a zero byte would otherwise end these strings at once.
  if (starts(std::string_view("\0\0\1\0", 4)) || starts(std::string_view("\0\0\2\0", 4))) return TIcon::StaticClass();
  const std::size_t text = B.find_first_not_of(" \t\r\n");
  // An XPM is text, so white space may stand before its opening comment.
  if (text != std::string_view::npos && B.substr(text, 9) == "/* XPM */") return TPixmap::StaticClass();
  if (B.size() > 2 && B[0] == 'P' && B[1] >= '1' && B[1] <= '6' && g_ascii_isspace(B[2]))
    return TPortableAnyMapGraphic::StaticClass();
  return nullptr;
}

// Finds the class for the name stored with a picture, without regard to case; null for a name that
// is not in the table.
TClass GraphicClassOfName(const AnsiString& AName) {
  for (const TGraphicFormat& format : kFormats)
    if (AnsiSameText(format.Class()->ClassName, AName)) return format.Class();
  return nullptr;
}

// --- TGraphic -------------------------------------------------------------------------------

void TGraphic::SetWidth(Integer) {}
void TGraphic::SetHeight(Integer) {}

void TGraphic::LoadFromStream(TStream*) {
  RaiseNew<EInvalidGraphicOperation>(AnsiString(ClassName()) + " cannot hold an image");
}

void TGraphic::SaveToStream(TStream*) {
  RaiseNew<EInvalidGraphicOperation>(AnsiString(ClassName()) + " cannot hold an image");
}

void TGraphic::LoadFromFile(const AnsiString& AFileName) {
  TOwned<TFileStream> stream(MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(stream.get());
}

void TGraphic::SaveToFile(const AnsiString& AFileName) {
  // Encoded first, so that a failure leaves the file as it was.
  const AnsiString bytes = SaveToBytes();
  TOwned<TFileStream> stream(MakeOwned<TFileStream>(AFileName, fmCreate));
  WriteBytes(stream.get(), bytes);
}

// Goes through a memory stream, so that a graphic class needs to supply loading from a stream and
// nothing more.
void TGraphic::LoadFromBytes(const AnsiString& ABytes) {
  TOwned<TMemoryStream> stream(MakeOwned<TMemoryStream>());
  WriteBytes(stream.get(), ABytes);
  // Writing left the position at the end, where LoadFromStream would find nothing.
  stream->SetPosition(0);
  LoadFromStream(stream.get());
}

AnsiString TGraphic::SaveToBytes() {
  TOwned<TMemoryStream> stream(MakeOwned<TMemoryStream>());
  SaveToStream(stream.get());
  stream->SetPosition(0);
  return ReadRest(stream.get());
}

void TGraphic::ReadData(TStream* AStream) {
  AnsiString bytes = ReadRest(AStream);
  // The file's length, then the file; a text that gives the file alone
  // (an older writer's icons) is taken whole.
  if (bytes.size() >= 4) {
    const std::uint32_t length = Le32(reinterpret_cast<const unsigned char*>(bytes.data()));
    // The number counts as a length when that many bytes follow. An icon file alone begins with 00
    // 00 01 00, which reads as 65536, so one of 1000 bytes is kept whole; 06 00 00 00 followed by
    // 6 bytes gives those 6.
    if (length <= bytes.size() - 4) bytes = bytes.substr(4, length);
  }
  // A stored length of 0 is an empty graphic, not a broken one.
  if (bytes.empty()) return Clear();
  LoadFromBytes(bytes);
}

void TGraphic::WriteData(TStream* AStream) {
  // An empty graphic is written as four zero bytes, which ReadData turns back into Clear.
  const AnsiString bytes = Empty() ? AnsiString() : SaveToBytes();
  AnsiString length;
  PutLe32(length, static_cast<std::uint32_t>(bytes.size()));
  WriteBytes(AStream, length + bytes);
}

void TGraphic::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  AFiler->DefineBinaryProperty(
      "Data", [this](TStream* AStream) { ReadData(AStream); }, [this](TStream* AStream) { WriteData(AStream); },
      !Empty());
}

// --- TRasterImage ----------------------------------------------------------------------------

TRasterImage::~TRasterImage() {
  if (FCanvasContext) DrawLibs().cairo_destroy(FCanvasContext);
  FreeObject(FCanvas);
  if (FSurface) DrawLibs().cairo_surface_destroy(FSurface);
}

// The size is kept apart from the surface, because an image of 10 x 0 has a width but no surface.
Integer TRasterImage::Width() const { return FWidth; }

Integer TRasterImage::Height() const { return FHeight; }

// Takes over the caller's reference and drops the one held before, so a surface that must live on
// elsewhere needs a reference of its own, as TIcon::SetCurrent adds. The canvas object survives
// and is given a context for the new surface, or null when there is none. The kept file bytes are
// not touched here.
void TRasterImage::SetSurface(cairo_surface_t* ASurface) {
  if (FCanvasContext) DrawLibs().cairo_destroy(FCanvasContext);
  FCanvasContext = nullptr;
  if (FSurface) DrawLibs().cairo_surface_destroy(FSurface);
  FSurface = ASurface;
  FWidth = FSurface ? DrawLibs().cairo_image_surface_get_width(FSurface) : 0;
  FHeight = FSurface ? DrawLibs().cairo_image_surface_get_height(FSurface) : 0;
  if (FCanvas) {
    if (FSurface) FCanvasContext = DrawLibs().cairo_create(FSurface);
    FCanvas->SetHandle(FCanvasContext);
  }
}

// Drops the bytes kept from loading, so that the next save encodes the changed pixels instead of
// writing the old file.
void TRasterImage::Modified() { FOriginal.clear(); }

void TRasterImage::SetSize(Integer AWidth, Integer AHeight) {
  AWidth = std::max(0, AWidth), AHeight = std::max(0, AHeight);
  // The same size changes nothing, so the pixels and the bytes kept from loading stay.
  if (AWidth == Width() && AHeight == Height()) return;
  cairo_surface_t* surface = nullptr;
  if (AWidth > 0 && AHeight > 0) {
    // New area is opaque black; the old image is laid over it from the top left corner.
    surface = NewSurface(AWidth, AHeight, 0xFF000000u);
    if (FSurface) {
      cairo_t* cr = DrawLibs().cairo_create(surface);
      DrawLibs().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      DrawLibs().cairo_set_source_surface(cr, FSurface, 0, 0);
      // The fill is limited to the part both sizes share. Outside the old surface its pixels count
      // as transparent, and SOURCE would write that over the black.
      DrawLibs().cairo_rectangle(cr, 0, 0, std::min(AWidth, DrawLibs().cairo_image_surface_get_width(FSurface)),
                      std::min(AHeight, DrawLibs().cairo_image_surface_get_height(FSurface)));
      DrawLibs().cairo_fill(cr);
      DrawLibs().cairo_destroy(cr);
    }
  }
  // Comes after the copy, since it releases the surface copied from.
  SetSurface(surface);
  // A size of no pixels keeps its one dimension that is not 0.
  FWidth = AWidth, FHeight = AHeight;
  Modified();
}

void TRasterImage::Clear() {
  SetSurface(nullptr);
  Modified();
}

// The canvas is made on first use and belongs to the image. It then stays the same object while
// SetSurface changes the surface under it.
TCanvas* TRasterImage::Canvas() {
  if (!FCanvas) {
    FCanvas = new TCanvas();
    FCanvas->OnChange = TNotifyEvent::Of<&TRasterImage::CanvasChanged>(this);
    if (FSurface) FCanvasContext = DrawLibs().cairo_create(FSurface);
    FCanvas->SetHandle(FCanvasContext);
  }
  return FCanvas;
}

void TRasterImage::Mask(TColor ATransparentColor) {
  if (!FSurface) return;
  const LongInt rgb = ColorToRGB(ATransparentColor, 0);
  // A TColor has red in its lowest byte and a pixel has blue there, so the two are swapped: red,
  // 0x0000FF, becomes 0xFF0000.
  const std::uint32_t key = static_cast<std::uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  DrawLibs().cairo_surface_flush(FSurface);
  unsigned char* data = DrawLibs().cairo_image_surface_get_data(FSurface);
  const int stride = DrawLibs().cairo_image_surface_get_stride(FSurface);
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) {
      std::uint32_t& p = reinterpret_cast<std::uint32_t*>(data + y * stride)[x];
      // Only fully opaque pixels are compared, as the stored colour of a translucent one is scaled
      // by its alpha. A match becomes 0, wholly transparent.
      if ((p >> 24) == 255 && (p & 0xFFFFFF) == key) p = 0;
    }
  DrawLibs().cairo_surface_mark_dirty(FSurface);
  SetTransparent(true);
  Modified();
}

void TRasterImage::Assign(TPersistent* ASource) {
  if (!ASource) return Clear();
  // A picture stands for the graphic inside it; an empty picture passes null on and so clears the
  // image.
  if (auto* picture = dynamic_cast<TPicture*>(ASource)) return Assign(picture->Graphic());
  auto* image = dynamic_cast<TRasterImage*>(ASource);
  if (!image) return inherited::Assign(ASource);
  if (image == this) return;
  // The pixels are copied, so drawing on one image later does not show in the other.
  SetSurface(CopySurface(image->FSurface));
  SetTransparent(image->Transparent());
  // The kept bytes are in the format of the source's class, so they are taken over only by an
  // image of the same class.
  FOriginal = image->ClassType() == ClassType() ? image->FOriginal : AnsiString();
}

void TRasterImage::Decode(const AnsiString& ABytes) {
  // Decoded before the old surface is let go, so bytes that cannot be read leave the image as it
  // was.
  cairo_surface_t* surface = DecodeImage(ABytes.data(), ABytes.size());
  if (!surface) RaiseWrongFormat();
  SetSurface(surface);
}

void TRasterImage::LoadFromStream(TStream* AStream) {
  const AnsiString bytes = ReadRest(AStream);
  if (bytes.empty()) RaiseWrongFormat();
  // Decoding goes by the bytes and not by the class, so a TBitmap can read a PNG file; its bytes
  // are then not kept and a save encodes it as BMP.
  Decode(bytes);
  // The bytes are written back as they are while they are of this class's
  // format and the pixels stay as they were read.
  FOriginal = GraphicClassOfSignature(bytes) == ClassType() ? bytes : AnsiString();
}

void TRasterImage::SaveToStream(TStream* AStream) {
  // An empty image writes nothing at all and raises no error.
  if (Empty()) return;
  WriteBytes(AStream, FOriginal.empty() ? Encode() : FOriginal);
}

AnsiString TRasterImage::Encode() const { return SaveWithPixbuf(FSurface, "png", false); }

// Written without alpha: translucent pixels keep their straight colour and become opaque.
AnsiString TBitmap::Encode() const { return SaveWithPixbuf(Surface(), "bmp", true); }

AnsiString TPortableNetworkGraphic::Encode() const { return SaveWithPixbuf(Surface(), "png", false); }

AnsiString EncodeSurfacePng(cairo_surface_t* ASurface) { return SaveWithPixbuf(ASurface, "png", false); }

AnsiString TPortableAnyMapGraphic::Encode() const { return EncodePnm(Surface()); }

AnsiString TJpegImage::Encode() const {
  // A quality outside the range is moved to its nearest end: 0 becomes 1 and 150 becomes 100. The
  // temporary string lives until the call returns, so its c_str() holds long enough.
  return SaveWithPixbuf(Surface(), "jpeg", true, "quality", IntToStr(std::clamp(CompressionQuality, 1, 100)).c_str());
}

AnsiString TGIFImage::Encode() const { return EncodeGif(Surface()); }

AnsiString TPixmap::Encode() const { return EncodeXpm(Surface()); }

// --- TIcon ---------------------------------------------------------------------------------------
// The current image is the raster image's surface, shared with its entry
// in the list (so drawing on the canvas changes both).

TIcon::~TIcon() {
  // Releases the list's references; the raster image's destructor releases its own reference to
  // the current surface.
  for (cairo_surface_t* image : FImages) DrawLibs().cairo_surface_destroy(image);
}

void TIcon::StoreCurrent() const {}

Integer TIcon::Count() const { return static_cast<Integer>(FImages.size()); }

void TIcon::SetCurrent(Integer AIndex) {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EInvalidGraphicOperation>("Icon image index out of bounds (" + IntToStr(AIndex) + ")");
  FCurrent = AIndex;
  // SetSurface keeps the reference it is given, so one is added and the list keeps its own.
  // Choosing an image changes no pixels, so the bytes kept from loading stay valid.
  TRasterImage::SetSurface(DrawLibs().cairo_surface_reference(FImages[static_cast<std::size_t>(AIndex)]));
}

void TIcon::Add(Integer AWidth, Integer AHeight) {
  // The new image is fully transparent and at least 1 x 1; it becomes the current one.
  FImages.push_back(NewSurface(std::max(1, AWidth), std::max(1, AHeight), 0));
  SetCurrent(Count() - 1);
  Modified();
}

void TIcon::Delete(Integer AIndex) {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EInvalidGraphicOperation>("Icon image index out of bounds (" + IntToStr(AIndex) + ")");
  // If this is the current image, the raster image's own reference keeps the surface alive until
  // another one is set below.
  DrawLibs().cairo_surface_destroy(FImages[static_cast<std::size_t>(AIndex)]);
  FImages.erase(FImages.begin() + AIndex);
  Modified();
  if (FImages.empty()) {
    FCurrent = -1;
    return TRasterImage::SetSurface(nullptr);
  }
  // The current image stays the same one where it can: with image 2 current, deleting 0 makes it
  // 1. If the current one goes, the next takes its place, or the last when there is none: deleting
  // 2 of three images leaves 1 current.
  SetCurrent(AIndex < FCurrent ? FCurrent - 1 : std::min(FCurrent, Count() - 1));
}

void TIcon::SetSize(Integer AWidth, Integer AHeight) {
  // The raster image may now have a new surface, so the list entry is brought into line below;
  // otherwise the two would part and a save would write the old image.
  TRasterImage::SetSize(AWidth, AHeight);
  if (FCurrent < 0) {
    if (!Surface()) return;
    // An icon without images gets its first one this way.
    FImages.push_back(DrawLibs().cairo_surface_reference(Surface()));
    FCurrent = 0;
  } else if (Surface()) {
    // When the size did not change this is the same surface; the raster image's reference keeps it
    // alive between the release and the new reference.
    DrawLibs().cairo_surface_destroy(FImages[static_cast<std::size_t>(FCurrent)]);
    FImages[static_cast<std::size_t>(FCurrent)] = DrawLibs().cairo_surface_reference(Surface());
  } else {
    // A size of no pixels removes the image from the icon, and Delete chooses another as the
    // current one.
    Delete(FCurrent);
  }
}

void TIcon::Clear() {
  for (cairo_surface_t* image : FImages) DrawLibs().cairo_surface_destroy(image);
  FImages.clear();
  FCurrent = -1;
  TRasterImage::Clear();
}

void TIcon::Assign(TPersistent* ASource) {
  auto* icon = dynamic_cast<TIcon*>(ASource);
  if (!icon) {
    // Another image is an icon of one image.
    Clear();
    TRasterImage::Assign(ASource);
    if (Surface()) {
      FImages.push_back(DrawLibs().cairo_surface_reference(Surface()));
      FCurrent = 0;
    }
    return;
  }
  if (icon == this) return;
  Clear();
  for (cairo_surface_t* image : icon->FImages) FImages.push_back(CopySurface(image));
  TRasterImage::Assign(icon);
  // The raster image made a separate copy of the current surface; this replaces it with the one in
  // the list, so that drawing reaches the list again.
  if (icon->FCurrent >= 0) SetCurrent(icon->FCurrent);
}

void TIcon::Decode(const AnsiString& ABytes) {
  std::vector<cairo_surface_t*> images;
  if (GraphicClassOfSignature(ABytes) == TIcon::StaticClass()) {
    images = DecodeIconFile(ABytes);
  } else {
    cairo_surface_t* image = DecodeImage(ABytes.data(), ABytes.size());
    if (!image) RaiseWrongFormat();
    images.push_back(image);
  }
  // Everything is decoded by now, so a bad file leaves the old images in place. LoadFromStream
  // sets the kept bytes after Decode, because Clear empties them.
  Clear();
  FImages = std::move(images);
  SetCurrent(0);
}

// Writes all the images of the list, not just the current one.
AnsiString TIcon::Encode() const { return EncodeIconFile(FImages); }

// --- TPicture ------------------------------------------------------------------------------------

TPicture::~TPicture() { FreeObject(FGraphic); }

// Owns AGraphic from here on and frees the one before, so it must not be given the graphic already
// held.
void TPicture::Take(TGraphic* AGraphic) {
  FreeObject(FGraphic);
  FGraphic = AGraphic;
}

void TPicture::Clear() { Take(nullptr); }

void TPicture::SetGraphic(TGraphic* AValue) {
  if (AValue == FGraphic) return;
  if (!AValue) return Clear();
  // The picture keeps a copy of the same class and the caller keeps AValue. The old graphic is
  // freed once the copy is complete, so a failing Assign loses nothing.
  TOwned<TGraphic> copy(static_cast<TGraphic*>(AValue->ClassType()->NewInstance()));
  copy->Assign(AValue);
  Take(copy.release());
}

void TPicture::Assign(TPersistent* ASource) {
  if (!ASource) return Clear();
  if (auto* picture = dynamic_cast<TPicture*>(ASource)) return SetGraphic(picture->FGraphic);
  if (auto* graphic = dynamic_cast<TGraphic*>(ASource)) return SetGraphic(graphic);
  inherited::Assign(ASource);
}

void TPicture::LoadFromFile(const AnsiString& AFileName) {
  // The extension decides the class that holds the image, while the bytes decide how it is
  // decoded.
  TClass graphicClass = GraphicClassOfExtension(ExtractFileExt(AFileName));
  if (!graphicClass) RaiseNew<EInvalidGraphic>("Unknown picture extension");
  TOwned<TGraphic> graphic(static_cast<TGraphic*>(graphicClass->NewInstance()));
  graphic->LoadFromFile(AFileName);
  // Reached only after a successful load; an error before this leaves the old graphic in place and
  // frees the new one.
  Take(graphic.release());
}

void TPicture::LoadFromStreamWithFileExt(TStream* AStream, const AnsiString& AFileExt) {
  TClass graphicClass = GraphicClassOfExtension(AFileExt);
  if (!graphicClass) RaiseNew<EInvalidGraphic>("Unknown picture extension");
  TOwned<TGraphic> graphic(static_cast<TGraphic*>(graphicClass->NewInstance()));
  graphic->LoadFromStream(AStream);
  Take(graphic.release());
}

void TPicture::LoadFromStream(TStream* AStream) {
  const Int64 start = AStream->Position();
  char head[16] = {};
  const Int64 got = AStream->Read(head, sizeof head);
  // Goes back to where the stream stood, as the graphic must read the signature again as part of
  // its file.
  AStream->SetPosition(start);
  // Only the bytes really read are compared, so the zeros left in head by a short stream are not
  // taken for a signature.
  TClass graphicClass = GraphicClassOfSignature(std::string_view(head, static_cast<std::size_t>(std::max<Int64>(0, got))));
  if (!graphicClass) RaiseNew<EInvalidGraphic>("Unknown picture format");
  TOwned<TGraphic> graphic(static_cast<TGraphic*>(graphicClass->NewInstance()));
  graphic->LoadFromStream(AStream);
  Take(graphic.release());
}

void TPicture::SaveToStream(TStream* AStream) {
  if (FGraphic) FGraphic->SaveToStream(AStream);
}

void TPicture::SaveToStreamWithFileExt(TStream* AStream, const AnsiString& AFileExt) {
  if (!FGraphic) return;
  TClass graphicClass = GraphicClassOfExtension(AFileExt);
  // With an unknown or empty extension, or that of its own class, the graphic is written in its
  // own format; otherwise a graphic of the wanted class is made from it and encoded.
  if (!graphicClass || graphicClass == FGraphic->ClassType()) return FGraphic->SaveToStream(AStream);
  TOwned<TGraphic> converted(static_cast<TGraphic*>(graphicClass->NewInstance()));
  converted->Assign(FGraphic);
  converted->SaveToStream(AStream);
}

void TPicture::SaveToFile(const AnsiString& AFileName, const AnsiString& AFileExt) {
  if (!FGraphic) return;
  TOwned<TMemoryStream> stream(MakeOwned<TMemoryStream>());
  // AFileExt, when given, outranks the extension in the file name.
  SaveToStreamWithFileExt(stream.get(), AFileExt.empty() ? ExtractFileExt(AFileName) : AFileExt);
  stream->SetPosition(0);
  const AnsiString bytes = ReadRest(stream.get());
  // fmCreate empties an existing file, so this comes after the encoding, which may fail.
  TOwned<TFileStream> file(MakeOwned<TFileStream>(AFileName, fmCreate));
  WriteBytes(file.get(), bytes);
}

void TPicture::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  AFiler->DefineBinaryProperty(
      "Data",
      [this](TStream* AStream) {
        // The class name (a length byte and the name), then the graphic's
        // own data; a class nobody knows leaves the picture empty.
        unsigned char length = 0;
        // Data without even a length byte leave the picture empty.
        if (AStream->Read(&length, 1) != 1) return Clear();
        AnsiString name(length, '\0');
        if (length) AStream->ReadBuffer(name.data(), length);
        TClass graphicClass = GraphicClassOfName(name);
        if (!graphicClass) return Clear();
        TOwned<TGraphic> graphic(static_cast<TGraphic*>(graphicClass->NewInstance()));
        graphic->ReadData(AStream);
        // The picture changes once the graphic's data have been read; an error before that keeps
        // the old one.
        Take(graphic.release());
      },
      [this](TStream* AStream) {
        // FGraphic is used without a test, as the flag passed last to DefineBinaryProperty says
        // there are data only while a graphic is held.
        const AnsiString name = FGraphic->ClassName();
        // The length has one byte, so a name can have 255 characters at most. A TIcon is stored as
        // 5, the five letters, the four length bytes of WriteData and then the icon file.
        const auto length = static_cast<unsigned char>(name.size());
        AStream->WriteBuffer(&length, 1);
        WriteBytes(AStream, name);
        FGraphic->WriteData(AStream);
      },
      FGraphic != nullptr);
}
