// A PDF file written straight from the report's pages: paths (lines,
// rectangles, Bézier curves) stroked, filled and clipped, solid colours,
// glyphs placed as Pango shaped them and pictures.  The fonts are embedded as
// subsets (HarfBuzz's subsetter) with their widths and a ToUnicode map, so a
// reader finds, copies and extracts the texts, Cyrillic included.
//
// Page content is given in units of the page's own (a pixel of 1/96 inch for
// the reports) with y growing downwards; BeginPage says how many points one
// unit is.  Errors of the file (it cannot be created or written) come back
// from Open and Finish; the writer raises nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/drawlibs.h"

class TPdfWriter {
 public:
  TPdfWriter();
  ~TPdfWriter();
  TPdfWriter(const TPdfWriter&) = delete;
  TPdfWriter& operator=(const TPdfWriter&) = delete;

  // Creates the file; false when it cannot be.
  bool Open(const std::string& AFileName);
  // A page of AWidth x AHeight points whose unit is AScale points.
  void BeginPage(double AWidth, double AHeight, double AScale);
  void EndPage();
  // Whether a text came in a font the writer cannot embed as it shows (a
  // face that is not TrueType or CFF outlines, a variable one, or one
  // made bold or slanted by the font configuration): its glyphs were left
  // out, and the pages should be drawn by Cairo instead.
  bool NeedsCairo() const { return FNeedsCairo; }
  // Writes the fonts, the page tree and the cross-reference table and
  // closes the file; false when something could not be written.
  bool Finish();

  // The graphics state (colours, line width, dash and clip).
  void Save();
  void Restore();
  void SetFillColor(double ARed, double AGreen, double ABlue);
  void SetStrokeColor(double ARed, double AGreen, double ABlue);
  void SetLineWidth(double AWidth);
  void SetDash(const double* ADashes, int ACount);

  // The current path.
  void NewPath();  // forgets the current point (a path just painted has none)
  void MoveTo(double AX, double AY);
  void LineTo(double AX, double AY);
  void CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3);
  void Rectangle(double AX, double AY, double AWidth, double AHeight);
  void ClosePath();
  // An arc of the circle at (AX, AY) from angle A1 to A2 (radians, going
  // the way of growing angles), joined to the path by a line.
  void Arc(double AX, double AY, double ARadius, double A1, double A2);
  void Stroke();
  void Fill();
  void FillStroke();  // filled with the fill colour, then stroked
  void Clip();        // the path becomes part of the clip; the path goes

  // The glyphs AGlyphs of one run shaped by Pango in AFont, the first on
  // the baseline at (AX, AY), in the fill colour.  AText is the run's text
  // (AGlyphs' clusters index it).  With AClip (left, top, right, bottom),
  // glyphs wholly outside that rectangle are left out, as they would not
  // show and should not be found in the text.
  void ShowGlyphs(PangoFont* AFont, double AX, double AY, const PangoGlyphString* AGlyphs, const char* AText,
                  int ALength, const double* AClip = nullptr);

  // A picture of AWidth x AHeight pixels (RGB, 3 bytes a pixel, rows after
  // each other; AAlpha one byte a pixel or nil) filling the rectangle at
  // (AX, AY) of ADestWidth x ADestHeight.
  void Image(const std::vector<uint8_t>& ARGB, const std::vector<uint8_t>* AAlpha, int AWidth, int AHeight,
             double AX, double AY, double ADestWidth, double ADestHeight);

 private:
  struct TFont;
  struct TFontSize {
    TFont* Font;
    double Size;
  };
  struct TState {
    double Fill[3], Stroke[3], LineWidth;
    bool HasFill, HasStroke, HasWidth;
  };

  void Write(const char* AData, size_t ASize);
  void Write(const std::string& AText) { Write(AText.data(), AText.size()); }
  int NewObject();  // reserves an object number
  void BeginObject(int ANumber);
  void StreamObject(int ANumber, const std::string& ADict, const std::string& AData, bool ACompress);
  const TFontSize& FontOf(PangoFont* AFont);
  void WriteFont(TFont& AFont);
  void Point(double AX, double AY);
  void SetColor(double (&ASlot)[3], bool& AHas, double ARed, double AGreen, double ABlue, const char* AOperator);
  void Paint(const char* AOperator);

  FILE* FFile = nullptr;
  bool FFailed = false;
  uint64_t FOffset = 0;
  std::string FOut;                 // bytes not yet written to the file
  std::vector<uint64_t> FOffsets;   // of each object, by number (0: none)
  std::vector<int> FPages;          // page objects
  std::string FContent;             // the current page's content
  double FPageWidth = 0, FPageHeight = 0;
  int FResources = 0;
  std::vector<std::unique_ptr<TFont>> FFonts;
  std::unordered_map<PangoFont*, TFontSize> FFontSizes;
  std::string FImages;  // the resource entries of the pictures
  int FImageCount = 0;
  TState FState{};
  std::vector<TState> FStates;
  bool FHasPoint = false;  // whether the path has a current point
  bool FNeedsCairo = false;
  struct TGlyphAt {
    unsigned Glyph;
    double x, y;
  };
  std::vector<TGlyphAt> FGlyphAt;  // the glyphs of a cluster that show
  std::vector<int> FStarts;        // the cluster starts of a run, in order
};
