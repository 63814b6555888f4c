// The grid's widgetset class and its images.
#include "controls/WSXgrids.h"

#include <map>

#include "controls/xGrids.h"
#include "platform/rtl/unicode.h"

namespace {

TWSCustomXGrid& DefaultWSGrid() {
  static TWSCustomXGrid ws;
  return ws;
}
TWSCustomXGrid* gWSGrid = nullptr;
bool gGridRegistered = false;

struct TGridResource {
  AnsiString Text, Type;
};
std::map<AnsiString, TGridResource>& GridResources() {
  static std::map<AnsiString, TGridResource> resources;
  return resources;
}

// The three 13 x 13 check boxes: d #808080, w #FFFFFF, k #404040,
// l #D4D0C8, b #000000.
const char* const kUnchecked[13] = {"ddddddddddddw", "dkkkkkkkkkklw", "dkwwwwwwwwwlw", "dkwwwwwwwwwlw",
                                    "dkwwwwwwwwwlw", "dkwwwwwwwwwlw", "dkwwwwwwwwwlw", "dkwwwwwwwwwlw",
                                    "dkwwwwwwwwwlw", "dkwwwwwwwwwlw", "dkwwwwwwwwwlw", "dlllllllllllw",
                                    "wwwwwwwwwwwww"};
const char* const kChecked[13] = {"ddddddddddddw", "dkkkkkkkkkklw", "dkwwwwwwwwwlw", "dkwwwwwwwbwlw",
                                  "dkwwwwwwbbwlw", "dkwbwwwbbbwlw", "dkwbbwbbbwwlw", "dkwbbbbbwwwlw",
                                  "dkwwbbbwwwwlw", "dkwwwbwwwwwlw", "dkwwwwwwwwwlw", "dlllllllllllw",
                                  "wwwwwwwwwwwww"};
const char* const kGrayed[13] = {"llllllllllllw", "lddddddddddlw", "ldllllllllllw", "ldllllllldllw",
                                 "ldllllllddllw", "ldldllldddllw", "ldlddldddlllw", "ldldddddllllw",
                                 "ldlldddlllllw", "ldllldllllllw", "ldllllllllllw", "llllllllllllw",
                                 "wwwwwwwwwwwww"};

AnsiString XpmText(const char* AName, const char* const ARows[13]) {
  AnsiString text = "/* XPM */\nstatic char *" + AnsiString(AName) +
                    "[] = {\n\"13 13 5 1\",\n\"d c #808080\",\n\"w c #FFFFFF\",\n\"k c #404040\",\n"
                    "\"l c #D4D0C8\",\n\"b c #000000\",\n";
  for (int i = 0; i < 13; ++i) text += '"' + AnsiString(ARows[i]) + (i < 12 ? "\",\n" : "\"\n");
  return text + "};\n";
}

}  // namespace

TWSCustomXGrid* WSCustomXGrid() { return gWSGrid ? gWSGrid : &DefaultWSGrid(); }
void SetWSCustomXGrid(TWSCustomXGrid* AValue) { gWSGrid = AValue; }

void TWSCustomXGrid::SendCharToEditor(TWinControl* AEditor, const TUTF8Char& Ch) {
  if (!AEditor) return;
  TxGridMessage msg;
  msg.Msg = GM_GETGRID;
  DispatchGridMessage(AEditor, msg);
  const AnsiString value = Ch == "\b" ? AnsiString() : Ch;
  if (msg.Grid && (msg.Options & EO_IMPLEMENTED) != 0) {
    TxGridMessage set;
    set.Msg = GM_SETVALUE;
    set.Grid = msg.Grid;
    set.Value = value;
    DispatchGridMessage(AEditor, set);
  } else if (auto* edit = dynamic_cast<TCustomEdit*>(AEditor)) {
    edit->SetText(value);
    edit->SetSelStart(static_cast<Integer>(Utf8Length(value)));
  } else if (auto* combo = dynamic_cast<TCustomComboBox*>(AEditor)) {
    combo->SetText(value);
  }
}

bool RegisterCustomXGrid() {
  if (gGridRegistered) return false;
  gGridRegistered = true;
  GridResources()["dbgriduncheckedcb"] = {XpmText("dbgriduncheckedcb", kUnchecked), "XPM"};
  GridResources()["dbgridcheckedcb"] = {XpmText("dbgridcheckedcb", kChecked), "XPM"};
  GridResources()["dbgridgrayedcb"] = {XpmText("dbgridgrayedcb", kGrayed), "XPM"};
  return true;
}

bool FindGridResource(const AnsiString& AName, AnsiString& AText, AnsiString& AType) {
  auto it = GridResources().find(AName);
  if (it == GridResources().end()) return false;
  AText = it->second.Text;
  AType = it->second.Type;
  return true;
}

TBitmap* LoadGridImage(const AnsiString& AName) {
  AnsiString text, type;
  if (!FindGridResource(AName, text, type) || type != "XPM") return nullptr;
  // The image's rows and colours from its text.
  std::vector<AnsiString> strings;
  for (std::size_t at = text.find('"'); at != AnsiString::npos; at = text.find('"', at + 1)) {
    const std::size_t end = text.find('"', at + 1);
    if (end == AnsiString::npos) break;
    strings.push_back(text.substr(at + 1, end - at - 1));
    at = end;
  }
  if (strings.empty()) return nullptr;
  int width = 0, height = 0, colours = 0, perPixel = 0;
  if (std::sscanf(strings[0].c_str(), "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || perPixel != 1 ||
      static_cast<int>(strings.size()) < 1 + colours + height)
    return nullptr;
  std::map<char, TColor> palette;
  for (int i = 1; i <= colours; ++i) {
    const AnsiString& line = strings[i];
    const std::size_t hash = line.find('#');
    if (line.empty() || hash == AnsiString::npos) continue;
    const unsigned rgb = static_cast<unsigned>(std::stoul(line.substr(hash + 1), nullptr, 16));
    palette[line[0]] = RGBToColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  auto* bitmap = new TBitmap();
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    const AnsiString& row = strings[1 + colours + y];
    for (int x = 0; x < width && x < static_cast<int>(row.size()); ++x)
      bitmap->Canvas()->SetPixel(x, y, palette[row[x]]);
  }
  return bitmap;
}
