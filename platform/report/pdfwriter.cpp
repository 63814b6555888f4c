/*
 * Writes a PDF straight to disk: drawing calls append operators to the current page's content, and
 * finished objects pass through one buffer whose byte count supplies the offsets of the
 * cross-reference table. Open comes first, then BeginPage and EndPage around the drawing of a
 * page, and Finish last. Objects 1 to 3 are set aside at the start and a font's number at its
 * first use, but their bodies wait for Finish, when the pages, images and used glyphs are known.
 * Text arrives already shaped by Pango, so glyph numbers are written directly, with the source
 * text kept beside them for copying and searching. A font that cannot be embedded as it stands
 * raises a flag and its text is left out.
 */
#include "platform/report/pdfwriter.h"
#include "platform/rtl/dynlibs.h"

#include <dlfcn.h>
#include <hb-subset.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace {

// A number as the content wants it: at most three decimals, no exponent,
// no trailing zeros.
void AppendNumber(std::string& AOut, double AValue) {
  // NaN and infinity have no form in PDF content, so they become 0.
  if (!std::isfinite(AValue)) AValue = 0;
  // Works in whole thousandths, so rounding comes before the sign is looked at: -0.0004 gives n =
  // 0 and is written "0", not "-0".
  long long n = std::llround(AValue * 1000);
  if (n < 0) {
    AOut += '-';
    n = -n;
  }
  char buf[24];
  int len = 0;
  long long whole = n / 1000;
  // The digits come out lowest first and are turned round below; do-while gives a whole part of 0
  // its one digit.
  do {
    buf[len++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  while (len) AOut += buf[--len];
  int frac = static_cast<int>(n % 1000);
  if (frac) {
    AOut += '.';
    // Stops as soon as nothing is left, which drops trailing zeros but keeps leading ones: 12.05
    // gives frac 50, then '0' at div 100 and '5' at div 10.
    for (int div = 100; frac; div /= 10) {
      AOut += static_cast<char>('0' + frac / div);
      frac %= div;
    }
  }
}

void AppendHex4(std::string& AOut, unsigned AValue) {
  static const char kHex[] = "0123456789ABCDEF";
  AOut += kHex[(AValue >> 12) & 15];
  AOut += kHex[(AValue >> 8) & 15];
  AOut += kHex[(AValue >> 4) & 15];
  AOut += kHex[AValue & 15];
}

// UTF-8 text as UTF-16BE in hex digits (malformed bytes are skipped).
std::string Utf16Hex(std::string_view AText) {
  std::string out;
  for (size_t i = 0; i < AText.size();) {
    const unsigned char c = AText[i];
    unsigned cp = 0;
    int more = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      more = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      more = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      more = 3;
    } else {
      ++i;
      continue;
    }
    ++i;
    // A sequence cut short is dropped whole, and reading goes on at the byte that broke it, so the
    // character starting there is not lost.
    for (; more && i < AText.size() && (AText[i] & 0xC0) == 0x80; --more, ++i) cp = (cp << 6) | (AText[i] & 0x3F);
    if (more) continue;
    // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits give D83D
    // and lower ten bits DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      AppendHex4(out, 0xD800 + (cp >> 10));
      AppendHex4(out, 0xDC00 + (cp & 0x3FF));
    } else {
      AppendHex4(out, cp);
    }
  }
  return out;
}

// An empty result means failure and nothing else, since zlib's output has a header even for empty
// input; StreamObject relies on this to fall back to the plain data.
std::string Deflate(const std::string& AData) {
  uLongf size = compressBound(AData.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(AData.data()),
                AData.size(), Z_BEST_SPEED) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// A font's name as a PDF name: its PostScript name, letters and digits.
std::string PdfFontName(hb_face_t* AFace) {
  const auto& L = DrawLibs();
  // Zero-filled, so the loop below ends at once when the face has no such name, and "Font" is
  // returned.
  char buf[128] = {};
  unsigned len = sizeof buf;
  L.hb_ot_name_get_utf8(AFace, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, buf);
  std::string name;
  for (const char* p = buf; *p; ++p)
    if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-' || *p == '_')
      name += *p;
  return name.empty() ? std::string("Font") : name;
}

// HarfBuzz's font subsetter, a library of its own, opened at the first font
// written; without it fonts are embedded whole.
#define VP_SUBSET_FUNCTIONS(X)   \
  X(hb_subset_input_create_or_fail) \
  X(hb_subset_input_destroy)        \
  X(hb_subset_input_glyph_set)      \
  X(hb_subset_input_set)            \
  X(hb_subset_input_set_flags)      \
  X(hb_subset_or_fail)

// The members and the symbol table in Subsetter come from the one macro list, so a function added
// there reaches both.
struct TSubsetter {
  VP_SUBSET_FUNCTIONS(VP_LAZY_MEMBER)
};

// The subsetter's functions; nil when the library is missing.
const TSubsetter* Subsetter() {
  // The static initialiser runs once, so a missing library is also remembered and not searched for
  // again with the next font.
  static const TSubsetter* const subsetter = []() -> const TSubsetter* {
    static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_SUBSET_FUNCTIONS(VP_LAZY_SYMBOL)};
    static TSubsetter s;
    vp_detail::TLazyLibrary library{{"libharfbuzz-subset.so.0"}, RTLD_LAZY | RTLD_LOCAL};
    vp_detail::TLazyFailure failure;
    return vp_detail::TryOpenLazyLibraries({&library, 1}, kSymbols, s, failure) ? &s : nullptr;
  }();
  return subsetter;
}

bool HasTable(hb_face_t* AFace, hb_tag_t ATag) {
  const auto& L = DrawLibs();
  // HarfBuzz answers with an empty blob for a table the face lacks, so the length decides; the
  // reference has to be given back either way.
  hb_blob_t* blob = L.hb_face_reference_table(AFace, ATag);
  unsigned len = 0;
  L.hb_blob_get_data(blob, &len);
  L.hb_blob_destroy(blob);
  return len > 0;
}

}  // namespace

// One embedded font: a face of a font file, at any size.
struct TPdfWriter::TFont {
  hb_face_t* Face = nullptr;
  hb_font_t* Units = nullptr;  // the face at the scale of its design units
  int Object = 0;
  std::string Name;             // the resource name: F1, F2 ...
  unsigned Upem = 1000;
  std::vector<double> Widths;   // by glyph, in thousandths of the size; <0: not yet read
  double Ascent = 1000, Descent = 300;  // thousandths of the size, both upwards from the baseline
  // Filled by ShowGlyphs as glyphs are written; WriteFont takes both the subset and the width list
  // from it, and needs its ascending order for the runs.
  std::set<unsigned> Used;
  std::vector<std::string> Texts;  // by glyph: the text it stands for
  std::vector<bool> Mapped;        // by glyph: whether it has its text

  // Reads an advance once and keeps it. A glyph number outside the face gives 0.
  double Width(unsigned AGlyph) {
    if (AGlyph >= Widths.size()) return 0;
    if (Widths[AGlyph] < 0) {
      const double w = DrawLibs().hb_font_get_glyph_h_advance(Units, AGlyph) * 1000.0 / Upem;
      // Rounded to the three decimals AppendNumber writes, so the pen position ShowGlyphs reckons
      // with uses the very widths the reader finds in the file.
      Widths[AGlyph] = std::round(w * 1000) / 1000;
    }
    return Widths[AGlyph];
  }
};

TPdfWriter::TPdfWriter() = default;

// FFile is still set here only when Finish did not get to close it; the buffered rest is then not
// written. The font and face references taken in FontOf are released here.
TPdfWriter::~TPdfWriter() {
  const auto& L = DrawLibs();
  if (FFile) std::fclose(FFile);
  for (auto& f : FFonts) {
    L.hb_font_destroy(f->Units);
    L.hb_face_destroy(f->Face);
  }
  for (auto& each : FFontSizes) L.g_object_unref(each.first);
}

bool TPdfWriter::Open(const std::string& AFileName) {
  FFile = std::fopen(AFileName.c_str(), "wb");
  if (!FFile) return false;
  // The index into FOffsets is the object number. Slot 0 belongs to the free entry that heads the
  // cross-reference table, so the first number NewObject gives out is 4.
  FOffsets.assign(4, 0);  // 1: the catalog, 2: the page tree, 3: the resources
  FResources = 3;
  // The second line is a comment of bytes above 127, the usual PDF sign to transfer programs that
  // the file is binary.
  Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
  return true;
}

// FOffset counts bytes handed in, buffered or not, so it is the true file position of whatever
// comes next. A short write only sets FFailed, which Finish reports.
void TPdfWriter::Write(const char* AData, size_t ASize) {
  FOut.append(AData, ASize);
  FOffset += ASize;
  if (FOut.size() >= (1 << 20)) {
    if (FFile && std::fwrite(FOut.data(), 1, FOut.size(), FFile) != FOut.size()) FFailed = true;
    FOut.clear();
  }
}

// Reserves a number without writing anything, so an object can be referred to before its body
// exists.
int TPdfWriter::NewObject() {
  FOffsets.push_back(0);
  return static_cast<int>(FOffsets.size() - 1);
}

// Records where the object starts, so it must come right before the object's own bytes, and one
// object must be ended before the next begins.
void TPdfWriter::BeginObject(int ANumber) {
  FOffsets[ANumber] = FOffset;
  Write(std::to_string(ANumber) + " 0 obj\n");
}

// Compresses before BeginObject, because the dictionary in front of the data must already state
// the final length.
void TPdfWriter::StreamObject(int ANumber, const std::string& ADict, const std::string& AData, bool ACompress) {
  std::string packed;
  if (ACompress) packed = Deflate(AData);
  const bool deflated = ACompress && !packed.empty();
  const std::string& data = deflated ? packed : AData;
  BeginObject(ANumber);
  Write("<< " + ADict + (deflated ? " /Filter /FlateDecode" : "") + " /Length " + std::to_string(data.size()) +
        " >>\nstream\n");
  Write(data);
  Write("\nendstream\nendobj\n");
}

// Starts with a fresh state because a page's content begins with the reader's defaults: a colour
// remembered from the last page would wrongly suppress its operator. The matrix turns y over: with
// scale 0.75 and height 842, y = 0 lands at 842 and y = 100 at 767.
void TPdfWriter::BeginPage(double AWidth, double AHeight, double AScale) {
  FPageWidth = AWidth;
  FPageHeight = AHeight;
  FContent.clear();
  FState = TState{};
  FStates.clear();
  // Units of the page, y downwards, from the top left corner.
  AppendNumber(FContent, AScale);
  FContent += " 0 0 ";
  AppendNumber(FContent, -AScale);
  FContent += " 0 ";
  AppendNumber(FContent, AHeight);
  FContent += " cm\n";
}

// Writes the content stream, then the page object that points to it. The parent (2) and the shared
// resources are named by number here and written in Finish, which also lists the page from FPages.
void TPdfWriter::EndPage() {
  const int content = NewObject();
  StreamObject(content, "", FContent, true);
  const int page = NewObject();
  BeginObject(page);
  std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
  AppendNumber(dict, FPageWidth);
  dict += ' ';
  AppendNumber(dict, FPageHeight);
  dict += "] /Contents " + std::to_string(content) + " 0 R /Resources " + std::to_string(FResources) +
          " 0 R >>\nendobj\n";
  Write(dict);
  FPages.push_back(page);
}

// The remembered state is stacked together with the reader's own, so after Restore both hold the
// same colours and width again.
void TPdfWriter::Save() {
  FStates.push_back(FState);
  FContent += "q\n";
}

void TPdfWriter::Restore() {
  // A Restore without its Save writes no Q, which would unbalance the page's operators.
  if (FStates.empty()) return;
  FState = FStates.back();
  FStates.pop_back();
  FContent += "Q\n";
}

void TPdfWriter::SetColor(double (&ASlot)[3], bool& AHas, double ARed, double AGreen, double ABlue,
                          const char* AOperator) {
  // Skips the operator when the colour is already in force. AHas guards the first use, when the
  // slot holds no colour that was written to this page.
  if (AHas && ASlot[0] == ARed && ASlot[1] == AGreen && ASlot[2] == ABlue) return;
  AHas = true;
  ASlot[0] = ARed;
  ASlot[1] = AGreen;
  ASlot[2] = ABlue;
  for (double c : ASlot) {
    AppendNumber(FContent, c);
    FContent += ' ';
  }
  FContent += AOperator;
}

void TPdfWriter::SetFillColor(double ARed, double AGreen, double ABlue) {
  SetColor(FState.Fill, FState.HasFill, ARed, AGreen, ABlue, "rg\n");
}

void TPdfWriter::SetStrokeColor(double ARed, double AGreen, double ABlue) {
  SetColor(FState.Stroke, FState.HasStroke, ARed, AGreen, ABlue, "RG\n");
}

void TPdfWriter::SetLineWidth(double AWidth) {
  if (FState.HasWidth && FState.LineWidth == AWidth) return;
  FState.HasWidth = true;
  FState.LineWidth = AWidth;
  AppendNumber(FContent, AWidth);
  FContent += " w\n";
}

// Written at each call, as the dash is not part of the remembered state. A count of 0 gives "[] 0
// d", a solid line.
void TPdfWriter::SetDash(const double* ADashes, int ACount) {
  FContent += '[';
  for (int i = 0; i < ACount; ++i) {
    if (i) FContent += ' ';
    AppendNumber(FContent, ADashes[i]);
  }
  FContent += "] 0 d\n";
}

void TPdfWriter::Point(double AX, double AY) {
  AppendNumber(FContent, AX);
  FContent += ' ';
  AppendNumber(FContent, AY);
  FContent += ' ';
}

// FHasPoint tells Arc whether the path already has a current point to join on to.
void TPdfWriter::MoveTo(double AX, double AY) {
  FHasPoint = true;
  Point(AX, AY);
  FContent += "m\n";
}

void TPdfWriter::LineTo(double AX, double AY) {
  FHasPoint = true;
  Point(AX, AY);
  FContent += "l\n";
}

void TPdfWriter::CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3) {
  Point(AX1, AY1);
  Point(AX2, AY2);
  Point(AX3, AY3);
  FContent += "c\n";
}

void TPdfWriter::Rectangle(double AX, double AY, double AWidth, double AHeight) {
  FHasPoint = true;
  Point(AX, AY);
  Point(AWidth, AHeight);
  FContent += "re\n";
}

void TPdfWriter::ClosePath() { FContent += "h\n"; }

// Draws from angle A1 up to A2 in radians as Bézier curves; an end below the start is raised by
// full turns until it is not.
void TPdfWriter::Arc(double AX, double AY, double ARadius, double A1, double A2) {
  while (A2 < A1) A2 += 2 * M_PI;
  // One curve spans at most a quarter turn, which keeps it close to the circle. The small
  // subtraction stops rounding error from making a full circle five segments instead of four.
  const int segments = std::max(1, static_cast<int>(std::ceil((A2 - A1) / (M_PI / 2) - 1e-9)));
  const double step = (A2 - A1) / segments;
  // Distance of the control points along the tangents at both ends; for a quarter turn it is about
  // 0.5523 of the radius.
  const double k = 4.0 / 3.0 * std::tan(step / 4) * ARadius;
  double a = A1;
  Point(AX + ARadius * std::cos(a), AY + ARadius * std::sin(a));
  // Joins the arc to an open path with a straight line, or starts a new path at the arc's first
  // point.
  FContent += FHasPoint ? "l\n" : "m\n";
  FHasPoint = true;
  for (int i = 0; i < segments; ++i, a += step) {
    const double b = a + step;
    CurveTo(AX + ARadius * std::cos(a) - k * std::sin(a), AY + ARadius * std::sin(a) + k * std::cos(a),
            AX + ARadius * std::cos(b) + k * std::sin(b), AY + ARadius * std::sin(b) - k * std::cos(b),
            AX + ARadius * std::cos(b), AY + ARadius * std::sin(b));
  }
}

// Writes nothing, since a path in PDF starts with its first point; it only makes the next Arc
// begin with a move.
void TPdfWriter::NewPath() { FHasPoint = false; }
// A painting operator ends the path in the reader, so the current point is forgotten with it.
void TPdfWriter::Paint(const char* AOperator) {
  FContent += AOperator;
  FHasPoint = false;
}
void TPdfWriter::Stroke() { Paint("S\n"); }
void TPdfWriter::Fill() { Paint("f\n"); }
void TPdfWriter::FillStroke() { Paint("B\n"); }
// W marks the path as clip and n ends it unpainted. The clip can only shrink, so undoing it takes
// a Save before and a Restore after.
void TPdfWriter::Clip() { Paint("W n\n"); }

// Whether the glyphs of a font are its face's outlines as they stand: a
// face of TrueType or CFF outlines, not variable, not made bold or
// slanted by the font configuration.
bool Embeddable(PangoFont* AFont, hb_face_t* AFace) {
  const auto& L = DrawLibs();
  if (!AFace || L.hb_face_get_glyph_count(AFace) == 0) return false;
  if (!HasTable(AFace, HB_TAG('g', 'l', 'y', 'f')) && !HasTable(AFace, HB_TAG('C', 'F', 'F', ' '))) return false;
  // The outlines stored in a variable font are those of its default instance, which need not be
  // the one Pango laid out.
  if (HasTable(AFace, HB_TAG('f', 'v', 'a', 'r'))) return false;
  // The instance must be known to be a fontconfig font before the cast below may be used.
  if (!L.g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(AFont), L.pango_fc_font_get_type()))
    return false;
  FcPattern* pattern = L.pango_fc_font_get_pattern(reinterpret_cast<PangoFcFont*>(AFont));
  if (!pattern) return false;
  FcBool embolden = FcFalse;
  if (L.FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) return false;
  FcMatrix* matrix = nullptr;
  if (L.FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix &&
      (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1))
    return false;
  return true;
}

// Finds or makes the entry for a Pango font. Pango fonts that differ only in size share one TFont
// when HarfBuzz gives them the same face, so that face is embedded once.
const TPdfWriter::TFontSize& TPdfWriter::FontOf(PangoFont* AFont) {
  auto found = FFontSizes.find(AFont);
  if (found != FFontSizes.end()) return found->second;
  const auto& L = DrawLibs();
  hb_face_t* face = L.hb_font_get_face(L.pango_font_get_hb_font(AFont));
  (L.g_object_ref)(AFont);
  // An unsuitable font is stored too, with a null Font, so the test is made once. The reference
  // taken just before keeps the address used as key from passing to another font while the entry
  // exists.
  if (!Embeddable(AFont, face)) return FFontSizes.emplace(AFont, TFontSize{nullptr, 0}).first->second;
  TFont* font = nullptr;
  for (auto& f : FFonts)
    if (f->Face == face) font = f.get();
  if (!font) {
    auto made = std::make_unique<TFont>();
    // Holding the face keeps its address valid for the comparison above and its data available
    // until WriteFont.
    made->Face = L.hb_face_reference(face);
    made->Units = L.hb_font_create(face);
    made->Upem = std::max(1u, L.hb_face_get_upem(face));
    // Advances cannot be read as negative here, so -1 marks a glyph whose width Width has still to
    // fetch.
    made->Widths.assign(L.hb_face_get_glyph_count(face), -1);
    made->Texts.resize(made->Widths.size());
    made->Mapped.resize(made->Widths.size());
    hb_font_extents_t ext{};
    if (L.hb_font_get_h_extents(made->Units, &ext)) {
      made->Ascent = ext.ascender * 1000.0 / made->Upem;
      // HarfBuzz gives the descender as negative below the baseline; with the sign turned, -200
      // units of 1000 become a depth of 200.
      made->Descent = -ext.descender * 1000.0 / made->Upem;
    }
    // Only the number is taken now: pages name the font through the resources, and its body
    // depends on glyphs still to come.
    made->Object = NewObject();
    made->Name = "F" + std::to_string(FFonts.size() + 1);
    font = FFonts.emplace_back(std::move(made)).get();
  }
  PangoFontDescription* desc = L.pango_font_describe_with_absolute_size(AFont);
  // Pango counts sizes in 1024ths of a unit, so 12288 is 12.
  const double size = L.pango_font_description_get_size(desc) / static_cast<double>(PANGO_SCALE);
  L.pango_font_description_free(desc);
  return FFontSizes.emplace(AFont, TFontSize{font, size}).first->second;
}

// Writes one run with its baseline starting at AX, AY as a text object. Cluster by cluster it
// places the glyphs, decides how their text is recorded, and packs them into TJ arrays, starting a
// new array only for a new height or a text span.
void TPdfWriter::ShowGlyphs(PangoFont* AFont, double AX, double AY, const PangoGlyphString* AGlyphs,
                            const char* AText, int ALength, const double* AClip) {
  if (!AGlyphs || AGlyphs->num_glyphs == 0) return;
  const TFontSize& fs = FontOf(AFont);
  if (!fs.Font) {
    // Nothing of the run is written; the flag records that this document has text the writer could
    // not embed.
    FNeedsCairo = true;
    return;
  }
  TFont& font = *fs.Font;
  const double size = fs.Size;
  if (size <= 0) return;
  std::string& c = FContent;
  c += "BT\n/" + font.Name + ' ';
  AppendNumber(c, size);
  c += " Tf\n";
  // The byte ranges of the clusters: a cluster ends where the next higher
  // cluster start is (glyphs may run right to left).
  const int n = AGlyphs->num_glyphs;
  const int* clusters = AGlyphs->log_clusters;
  bool ascending = true;
  // Left-to-right runs have cluster starts that never fall, and then the next glyph's start is
  // enough. Otherwise the starts are sorted and searched: for 3 1 0 in 5 bytes, the cluster at 1
  // ends at 3 and the one at 3 ends at 5.
  for (int i = 1; i < n && ascending; ++i) ascending = clusters[i] >= clusters[i - 1];
  FStarts.clear();
  if (!ascending) {
    FStarts.assign(clusters, clusters + n);
    std::sort(FStarts.begin(), FStarts.end());
    FStarts.erase(std::unique(FStarts.begin(), FStarts.end()), FStarts.end());
  }
  auto clusterEnd = [&](int AStart, int ANextGlyph) {
    if (ascending) return ANextGlyph < n ? clusters[ANextGlyph] : ALength;
    auto next = std::upper_bound(FStarts.begin(), FStarts.end(), AStart);
    return next == FStarts.end() ? ALength : *next;
  };
  // The three nest: a hex string inside a TJ array inside a marked span. They must be closed from
  // the inside out, which closeArray does by calling closeHex first.
  bool inArray = false, inHex = false, inSpan = false;
  // x follows Pango's advances; pen follows where the reader will be after the glyphs written so
  // far. The difference is what the TJ numbers make up.
  double lineY = 0, pen = 0, x = AX;
  auto closeHex = [&] {
    if (inHex) c += '>';
    inHex = false;
  };
  auto closeArray = [&] {
    closeHex();
    if (inArray) c += "] TJ\n";
    inArray = false;
  };
  for (int i = 0; i < n;) {
    // One cluster: the glyphs that share its text.
    int j = i + 1;
    while (j < n && AGlyphs->log_clusters[j] == AGlyphs->log_clusters[i]) ++j;
    const int start = clusters[i];
    const std::string_view text(AText + start, std::max(0, std::min(clusterEnd(start, j), ALength) - start));
    // Where each glyph of the cluster goes, and whether it shows.
    FGlyphAt.clear();
    int shown = 0;
    for (int g = i; g < j; ++g) {
      const PangoGlyphInfo& gi = AGlyphs->glyphs[g];
      const unsigned glyph = gi.glyph;
      const double gx = x + gi.geometry.x_offset / static_cast<double>(PANGO_SCALE);
      const double gy = AY + gi.geometry.y_offset / static_cast<double>(PANGO_SCALE);
      // Advanced before any glyph is skipped, so hidden and clipped glyphs still take their space.
      x += gi.geometry.width / static_cast<double>(PANGO_SCALE);
      if ((glyph & PANGO_GLYPH_UNKNOWN_FLAG) || glyph == PANGO_GLYPH_EMPTY || glyph >= font.Widths.size()) continue;
      // AClip is left, top, right, bottom. The test uses the advance and the font's ascent and
      // descent, not the ink; the minimum of one thousandth gives zero-width marks some extent.
      if (AClip && (gx >= AClip[2] || gx + std::max(font.Width(glyph), 1.0) * size / 1000 <= AClip[0] ||
                    gy - font.Ascent * size / 1000 >= AClip[3] || gy + font.Descent * size / 1000 <= AClip[1]))
        continue;
      FGlyphAt.push_back({glyph, gx, gy});
      ++shown;
    }
    // A glyph stands for its text in the ToUnicode map when it is alone in
    // its cluster and the glyph stands for nothing else; otherwise the
    // cluster's text is given as the actual text of its glyphs.
    bool span = false;
    // Both conditions count: when clipping leaves one glyph of a larger cluster, the text belongs
    // to more than that glyph and goes into a span.
    if (shown == 1 && j - i == 1) {
      const unsigned glyph = FGlyphAt[0].Glyph;
      if (!font.Mapped[glyph]) {
        font.Mapped[glyph] = true;
        font.Texts[glyph] = text;
      } else {
        span = font.Texts[glyph] != text;
      }
    } else if (shown > 0) {
      span = true;
    }
    if (span) {
      // Marked content cannot start within a TJ array, so the open one is finished first.
      closeArray();
      c += "/Span << /ActualText <FEFF" + Utf16Hex(text) + "> >> BDC\n";
      inSpan = true;
    }
    for (const TGlyphAt& at : FGlyphAt) {
      const unsigned glyph = at.Glyph;
      const double gx = at.x, gy = at.y;
      // A TJ array moves only along its baseline, so a change of height needs a new text matrix.
      if (!inArray || gy != lineY) {
        closeArray();
        // The page matrix has y pointing down; the -1 turns the glyphs upright again.
        c += "1 0 0 -1 ";
        Point(gx, gy);
        c += "Tm\n[";
        inArray = true;
        lineY = gy;
        pen = gx;
      } else {
        // A TJ number is subtracted from the position, in thousandths of the size: at size 10 with
        // pen 50 and gx 50.2 it is -20, which moves 0.2 to the right.
        const double adjust = (pen - gx) * 1000 / size;
        // A smaller gap is left alone, but pen then keeps the reader's position, so small gaps add
        // up until they are corrected and never drift.
        if (std::abs(adjust) >= 0.5) {  // thousandths of the size: far below a pixel
          closeHex();
          AppendNumber(c, adjust);
          pen = gx;
        }
      }
      if (!inHex) c += '<';
      inHex = true;
      AppendHex4(c, glyph);
      font.Used.insert(glyph);
      // Uses the width from the file rather than Pango's advance, because that is how far the
      // reader moves.
      pen += font.Width(glyph) * size / 1000;
    }
    if (inSpan) {
      closeArray();
      c += "EMC\n";
      inSpan = false;
    }
    i = j;
  }
  closeArray();
  c += "ET\n";
}

// ARGB holds three bytes a pixel, red, green and blue, without row padding; AAlpha, when given,
// holds one byte a pixel. The picture is stored as an object of its own and drawn on the current
// page by name.
void TPdfWriter::Image(const std::vector<uint8_t>& ARGB, const std::vector<uint8_t>* AAlpha, int AWidth, int AHeight,
                       double AX, double AY, double ADestWidth, double ADestHeight) {
  const std::string size = " /Width " + std::to_string(AWidth) + " /Height " + std::to_string(AHeight);
  // The mask: none for an opaque picture, one bit a pixel where each is
  // either opaque or transparent (a hard edge however it is scaled).
  int mask = 0;
  bool opaque = true, binary = true;
  if (AAlpha)
    for (uint8_t a : *AAlpha) {
      opaque = opaque && a == 255;
      binary = binary && (a == 0 || a == 255);
    }
  if (AAlpha && !opaque) {
    mask = NewObject();
    std::string bits;
    if (binary) {
      // Rows of one-bit samples start on a byte boundary: a width of 10 takes 2 bytes, and pixel 9
      // is bit 0x40 of the second.
      const int rowBytes = (AWidth + 7) / 8;
      bits.assign(static_cast<size_t>(rowBytes) * AHeight, '\0');
      for (int y = 0; y < AHeight; ++y)
        for (int x = 0; x < AWidth; ++x)
          if ((*AAlpha)[static_cast<size_t>(y) * AWidth + x])
            bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    } else {
      bits.assign(AAlpha->begin(), AAlpha->end());
    }
    StreamObject(mask,
                 "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray /BitsPerComponent " +
                     (binary ? "1" : "8") + " /Interpolate true",
                 bits, true);
  }
  const int image = NewObject();
  StreamObject(image,
               "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true" +
                   (mask ? " /SMask " + std::to_string(mask) + " 0 R" : std::string()),
               std::string(ARGB.begin(), ARGB.end()), true);
  const std::string name = "Im" + std::to_string(++FImageCount);
  // Gathered for the resources that Finish writes, which all pages share.
  FImages += " /" + name + ' ' + std::to_string(image) + " 0 R";
  // The unit square holds the picture with its first row at the top.
  FContent += "q\n";
  // Builds the matrix "width 0 0 -height x y+height". The picture's top edge, at 1 in the unit
  // square, lands on y: for y = 100 and height 50, 150 - 50 = 100.
  Point(ADestWidth, 0);
  FContent += "0 ";
  Point(-ADestHeight, AX);
  AppendNumber(FContent, AY + ADestHeight);
  FContent += " cm\n/" + name + " Do\nQ\n";
}

// Writes the font file, descriptor, CID font and ToUnicode map under new numbers, then the Type0
// font under the number reserved in FontOf. It must run after the last page, when Used and Texts
// are complete.
void TPdfWriter::WriteFont(TFont& AFont) {
  const auto& L = DrawLibs();
  // The subset keeps the glyph numbers, so glyph number and CID are one.
  std::string fontData;
  bool subsetted = false;
  const TSubsetter* S = Subsetter();
  if (hb_subset_input_t* input = S ? S->hb_subset_input_create_or_fail() : nullptr) {
    hb_set_t* glyphs = S->hb_subset_input_glyph_set(input);
    for (unsigned g : AFont.Used) L.hb_set_add(glyphs, g);
    S->hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_t* drop = S->hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    // These tables serve shaping and layout, which Pango has already done, so the embedded font
    // can go without them.
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                         HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
                         HB_TAG('M', 'A', 'T', 'H')})
      L.hb_set_add(drop, tag);
    if (hb_face_t* subset = S->hb_subset_or_fail(AFont.Face, input)) {
      hb_blob_t* blob = L.hb_face_reference_blob(subset);
      unsigned len = 0;
      const char* data = L.hb_blob_get_data(blob, &len);
      if (data) fontData.assign(data, len);
      L.hb_blob_destroy(blob);
      L.hb_face_destroy(subset);
      subsetted = !fontData.empty();
    }
    S->hb_subset_input_destroy(input);
  }
  if (fontData.empty()) {  // the whole font, when it cannot be cut down
    hb_blob_t* blob = L.hb_face_reference_blob(AFont.Face);
    unsigned len = 0;
    const char* data = L.hb_blob_get_data(blob, &len);
    if (data) fontData.assign(data, len);
    L.hb_blob_destroy(blob);
  }
  const bool cff = HasTable(AFont.Face, HB_TAG('C', 'F', 'F', ' '));
  const int file = NewObject();
  // Length1 is the size of the font before compression; the stream's own Length is added by
  // StreamObject.
  StreamObject(file, cff ? "/Subtype /OpenType" : "/Length1 " + std::to_string(fontData.size()), fontData, true);

  // A subset's name has a tag: six capitals from the font's number and
  // glyphs.
  std::string name;
  if (subsetted) {
    // The letters are the hash's lowest base-26 digits, so equal input gives an equal tag: object
    // 4 with only glyph 1 gives 5385 * 33 + 1 = 177706 and the tag WWCKAA.
    unsigned long hash = 5381 + AFont.Object;
    for (unsigned g : AFont.Used) hash = hash * 33 + g;
    name.assign(6, 'A');
    for (char& ch : name) {
      ch = static_cast<char>('A' + hash % 26);
      hash /= 26;
    }
    name += '+';
  }
  name += PdfFontName(AFont.Face);

  auto toThousandths = [&](double AUnits) { return AUnits * 1000.0 / AFont.Upem; };
  hb_font_extents_t ext{};
  L.hb_font_get_h_extents(AFont.Units, &ext);
  // A stand-by box from the line extents, used when the head table is too short to hold one.
  double bbox[4] = {0, toThousandths(ext.descender), 1000, toThousandths(ext.ascender)};
  hb_blob_t* head = L.hb_face_reference_table(AFont.Face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned headLen = 0;
  const auto* h = reinterpret_cast<const unsigned char*>(L.hb_blob_get_data(head, &headLen));
  // The box is four big-endian 16-bit numbers at bytes 36 to 43, hence the 44. The cast brings
  // back the sign: FF 38 is -200.
  if (h && headLen >= 44)
    for (int i = 0; i < 4; ++i) bbox[i] = toThousandths(static_cast<int16_t>((h[36 + 2 * i] << 8) | h[37 + 2 * i]));
  L.hb_blob_destroy(head);

  const int descriptor = NewObject();
  BeginObject(descriptor);
  std::string d = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [";
  for (int i = 0; i < 4; ++i) {
    if (i) d += ' ';
    AppendNumber(d, std::round(bbox[i]));
  }
  d += "] /ItalicAngle 0 /Ascent ";
  AppendNumber(d, std::round(toThousandths(ext.ascender)));
  d += " /Descent ";
  AppendNumber(d, std::round(toThousandths(ext.descender)));
  d += " /CapHeight ";
  AppendNumber(d, std::round(toThousandths(ext.ascender)));
  d += " /StemV 80 " + std::string(cff ? "/FontFile3 " : "/FontFile2 ") + std::to_string(file) + " 0 R >>\nendobj\n";
  Write(d);

  // The widths, in runs of consecutive glyphs.
  std::string w = "[";
  unsigned previous = 0;
  bool open = false;
  // A gap in the glyph numbers closes one run and opens the next: glyphs 3, 4 and 7 with widths
  // 500, 520 and 600 give [3 [500 520] 7 [600]], with a line break between the runs.
  for (unsigned g : AFont.Used) {
    if (!open || g != previous + 1) {
      if (open) w += "]\n";
      w += std::to_string(g) + " [";
      open = true;
    } else {
      w += ' ';
    }
    AppendNumber(w, AFont.Width(g));
    previous = g;
  }
  if (open) w += ']';
  w += ']';
  const int cidFont = NewObject();
  BeginObject(cidFont);
  Write("<< /Type /Font /Subtype /" + std::string(cff ? "CIDFontType0" : "CIDFontType2") + " /BaseFont /" + name +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        std::to_string(descriptor) + " 0 R /W " + w + (cff ? "" : " /CIDToGIDMap /Identity") + " >>\nendobj\n");

  std::map<unsigned, std::string> texts;
  for (unsigned glyph = 0; glyph < AFont.Texts.size(); ++glyph) {
    if (!AFont.Mapped[glyph]) continue;
    std::string hex = Utf16Hex(AFont.Texts[glyph]);
    // Glyphs whose text gives no digits get no entry, nor do texts longer than 512 bytes of
    // UTF-16, which is 1024 hex digits.
    if (!hex.empty() && hex.size() <= 1024) texts.emplace(glyph, std::move(hex));
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  auto entry = texts.begin();
  while (entry != texts.end()) {
    // A bfchar block may hold at most 100 entries, so 250 glyphs are written as blocks of 100, 100
    // and 50.
    const size_t block = std::min<size_t>(100, std::distance(entry, texts.end()));
    cmap += std::to_string(block) + " beginbfchar\n";
    for (size_t i = 0; i < block; ++i, ++entry) {
      cmap += '<';
      AppendHex4(cmap, entry->first);
      cmap += "> <" + entry->second + ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  const int toUnicode = NewObject();
  StreamObject(toUnicode, "", cmap, true);

  BeginObject(AFont.Object);
  Write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
        std::to_string(cidFont) + " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>\nendobj\n");
}

// Writes all that had to wait, then closes the file. Fonts go first because WriteFont still takes
// new object numbers; the table must come after the last object, when every offset it lists is
// settled. A second call returns false.
bool TPdfWriter::Finish() {
  if (!FFile) return false;
  std::string fonts;
  for (auto& f : FFonts) {
    WriteFont(*f);
    fonts += " /" + f->Name + ' ' + std::to_string(f->Object) + " 0 R";
  }
  BeginObject(FResources);
  Write("<< /ProcSet [/PDF /Text /ImageB /ImageC]" + (fonts.empty() ? "" : " /Font <<" + fonts + " >>") +
        (FImages.empty() ? "" : " /XObject <<" + FImages + " >>") + " >>\nendobj\n");
  BeginObject(2);
  std::string kids;
  for (int p : FPages) kids += std::to_string(p) + " 0 R ";
  Write("<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(FPages.size()) + " >>\nendobj\n");
  BeginObject(1);
  Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  // Taken before the table is written, since startxref has to point at the table's first byte.
  const uint64_t xref = FOffset;
  std::string table = "xref\n0 " + std::to_string(FOffsets.size()) + "\n0000000000 65535 f \n";
  for (size_t i = 1; i < FOffsets.size(); ++i) {
    char line[24];
    // An entry must be exactly 20 bytes, which the space before the line end makes up: offset 15
    // becomes "0000000015 00000 n " and a newline.
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(FOffsets[i]));
    table += line;
  }
  table += "trailer\n<< /Size " + std::to_string(FOffsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
  Write(table);
  if (!FOut.empty() && std::fwrite(FOut.data(), 1, FOut.size(), FFile) != FOut.size()) FFailed = true;
  FOut.clear();
  // The C library may write its last bytes only on closing, so a full disk can first show here.
  if (std::fclose(FFile) != 0) FFailed = true;
  // Keeps the destructor from closing the file a second time.
  FFile = nullptr;
  return !FFailed;
}
