// The GTK backend's translation of keys without a display: each case's
// layout is compiled by libxkbcommon from the system's keyboard data (the
// rules an X server uses), the key that types the case's symbol is found
// there with all its symbols, and the translation gives its virtual key and
// its character.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "platform/gtk/gtkkeys.h"
#include "platform/ui/keys.h"

namespace {

// The keyboard maps of layouts, compiled once each.
class TLayouts {
 public:
  TLayouts() : FContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}
  ~TLayouts() {
    for (auto& [name, keymap] : FKeymaps) xkb_keymap_unref(keymap);
    xkb_context_unref(FContext);
  }
  xkb_keymap* Keymap(const std::string& ALayouts) {
    auto known = FKeymaps.find(ALayouts);
    if (known != FKeymaps.end()) return known->second;
    // A layout's variant in brackets, as setxkbmap takes it (us(intl)), and
    // options after a semicolon (us;compose:ralt).
    std::string layout = ALayouts, variant, options;
    if (const std::size_t semicolon = layout.find(';'); semicolon != std::string::npos) {
      options = layout.substr(semicolon + 1);
      layout.erase(semicolon);
    }
    if (const std::size_t open = layout.find('('); open != std::string::npos) {
      variant = layout.substr(open + 1, layout.size() - open - 2);
      layout.erase(open);
    }
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), options.c_str()};
    xkb_keymap* keymap = FContext ? xkb_keymap_new_from_names(FContext, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    FKeymaps[ALayouts] = keymap;
    return keymap;
  }

 private:
  xkb_context* FContext;
  std::map<std::string, xkb_keymap*> FKeymaps;
};

// The symbol of a key in a group and level (0: none).
xkb_keysym_t SymbolOf(xkb_keymap* AKeymap, xkb_keycode_t ACode, xkb_layout_index_t AGroup, xkb_level_index_t ALevel) {
  const xkb_keysym_t* syms = nullptr;
  return xkb_keymap_key_get_syms_by_level(AKeymap, ACode, AGroup, ALevel, &syms) == 1 ? syms[0] : 0;
}

// Whether a key of the first group types the symbol at some level.
bool GroupTypes(xkb_keymap* AKeymap, xkb_keysym_t ASymbol) {
  for (xkb_keycode_t code = xkb_keymap_min_keycode(AKeymap); code <= xkb_keymap_max_keycode(AKeymap); ++code)
    for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(AKeymap, code, 0); ++level)
      if (SymbolOf(AKeymap, code, 0, level) == ASymbol) return true;
  return false;
}

// A key's stroke at a level of the first group, with the modifiers.
TKeyStroke StrokeOfKey(xkb_keymap* AKeymap, xkb_keycode_t ACode, xkb_level_index_t ALevel, guint AState) {
  TKeyStroke stroke{SymbolOf(AKeymap, ACode, 0, ALevel), ACode, 0, AState, {}};
  for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts_for_key(AKeymap, ACode); ++group)
    for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(AKeymap, ACode, group); ++level)
      if (const xkb_keysym_t symbol = SymbolOf(AKeymap, ACode, group, level))
        stroke.Symbols.push_back({static_cast<gint>(group), static_cast<gint>(level), symbol});
  const Word placed = KeyAtPlace(ACode);
  if (placed >= VK_A && placed <= VK_Z) stroke.PlaceLetterTyped = GroupTypes(AKeymap, XKB_KEY_a + (placed - VK_A));
  return stroke;
}

// The stroke of the key that types the symbol in the first group of the
// layouts with the fewest modifiers (at the lowest level); Keyval 0 when no
// key types it.
TKeyStroke StrokeTyping(xkb_keymap* AKeymap, const char* AKeysym, guint AState) {
  const xkb_keysym_t wanted = xkb_keysym_from_name(AKeysym, XKB_KEYSYM_NO_FLAGS);
  for (xkb_level_index_t level = 0; level < 8; ++level)
    for (xkb_keycode_t code = xkb_keymap_min_keycode(AKeymap); code <= xkb_keymap_max_keycode(AKeymap); ++code)
      if (level < xkb_keymap_num_levels_for_key(AKeymap, code, 0) && SymbolOf(AKeymap, code, 0, level) == wanted)
        return StrokeOfKey(AKeymap, code, level, AState);
  return {};
}

struct TKeyCase {
  const char* Layouts;  // setxkbmap's -layout; the first group is in use
  const char* Keysym;   // the symbol typed
  guint State;          // the modifiers
  Word Key;
  const char* Char;
};

constexpr guint kShift = GDK_SHIFT_MASK, kCtrl = GDK_CONTROL_MASK, kNumLock = GDK_MOD2_MASK, kAltGr = GDK_MOD5_MASK;

const TKeyCase kKeyCases[] = {
    // The US keyboard: letters, digits, the punctuation unshifted and shifted.
    {"us", "a", 0, VK_A, "a"},
    {"us", "A", kShift, VK_A, "A"},
    {"us", "a", kCtrl, VK_A, ""},
    {"us", "1", 0, '1', "1"},
    {"us", "exclam", kShift, '1', "!"},
    {"us", "0", 0, '0', "0"},
    {"us", "minus", 0, VK_OEM_MINUS, "-"},
    {"us", "underscore", kShift, VK_OEM_MINUS, "_"},
    {"us", "equal", 0, VK_OEM_PLUS, "="},
    {"us", "plus", kShift, VK_OEM_PLUS, "+"},
    {"us", "bracketleft", 0, VK_OEM_4, "["},
    {"us", "braceright", kShift, VK_OEM_6, "}"},
    {"us", "semicolon", 0, VK_OEM_1, ";"},
    {"us", "quotedbl", kShift, VK_OEM_7, "\""},
    {"us", "grave", 0, VK_OEM_3, "`"},
    {"us", "backslash", 0, VK_OEM_5, "\\"},
    {"us", "comma", 0, VK_OEM_COMMA, ","},
    {"us", "greater", kShift, VK_OEM_PERIOD, ">"},
    {"us", "slash", 0, VK_OEM_2, "/"},
    {"us", "space", 0, VK_SPACE, " "},
    // Keys that type no character of their own.
    {"us", "Return", 0, VK_RETURN, ""},
    {"us", "Escape", 0, VK_ESCAPE, ""},
    {"us", "BackSpace", 0, VK_BACK, ""},
    {"us", "Delete", 0, VK_DELETE, ""},
    {"us", "Tab", 0, VK_TAB, ""},
    {"us", "ISO_Left_Tab", kShift, VK_TAB, ""},
    {"us", "F5", 0, VK_F5, ""},
    {"us", "Menu", 0, VK_APPS, ""},
    {"us", "Shift_L", 0, VK_SHIFT, ""},
    {"us", "Caps_Lock", 0, VK_CAPITAL, ""},
    // The keypad, as NumLock makes it.
    {"us", "KP_End", 0, VK_END, ""},
    {"us", "KP_1", kNumLock, VK_NUMPAD1, "1"},
    {"us", "KP_Add", 0, VK_ADD, "+"},
    {"us", "KP_Divide", 0, VK_DIVIDE, "/"},
    {"us", "KP_Enter", 0, VK_RETURN, ""},
    // A Cyrillic layout beside a Latin one: the Latin group's letters and
    // punctuation.
    {"ru,us", "Cyrillic_ef", 0, VK_A, "ф"},
    {"ru,us", "Cyrillic_EF", kShift, VK_A, "Ф"},
    {"ru,us", "Cyrillic_be", 0, VK_OEM_COMMA, "б"},
    {"ru,us", "Cyrillic_zhe", 0, VK_OEM_1, "ж"},
    {"ru,us", "Cyrillic_io", 0, VK_OEM_3, "ё"},
    {"ru,us", "numerosign", kShift, '3', "№"},
    {"ru,us", "period", 0, VK_OEM_PERIOD, "."},
    {"ru,us", "comma", kShift, VK_OEM_PERIOD, ","},
    // Cyrillic layouts alone: the keys at their places.
    {"ru", "Cyrillic_ef", 0, VK_A, "ф"},
    {"ru", "Cyrillic_ya", 0, VK_Z, "я"},
    {"ru", "Cyrillic_be", 0, VK_OEM_COMMA, "б"},
    {"ru", "Cyrillic_ha", 0, VK_OEM_4, "х"},
    {"ru", "Cyrillic_hardsign", 0, VK_OEM_6, "ъ"},
    {"ru", "Cyrillic_e", 0, VK_OEM_7, "э"},
    {"ua", "Ukrainian_i", 0, VK_S, "і"},
    {"ua", "Ukrainian_yi", 0, VK_OEM_6, "ї"},
    {"ua", "Ukrainian_ie", 0, VK_OEM_7, "є"},
    {"ua", "Ukrainian_ghe_with_upturn", 0, VK_OEM_5, "ґ"},
    {"ua", "apostrophe", 0, VK_OEM_7, "'"},
    {"ua", "Cyrillic_SHCHA", kShift, VK_O, "Щ"},
    {"ua", "3", 0, '3', "3"},
    {"by", "Byelorussian_shortu", 0, VK_O, "ў"},
    {"by", "Ukrainian_i", 0, VK_B, "і"},
    {"by", "Cyrillic_io", 0, VK_OEM_3, "ё"},
    {"by", "apostrophe", 0, VK_OEM_7, "'"},
    // German: the umlauts and the dead keys at their places, the rest by
    // their symbols.
    {"de", "z", 0, VK_Z, "z"},
    {"de", "y", 0, VK_Y, "y"},
    {"de", "at", kAltGr, VK_Q, "@"},
    {"de", "adiaeresis", 0, VK_OEM_7, "ä"},
    {"de", "Odiaeresis", kShift, VK_OEM_1, "Ö"},
    {"de", "udiaeresis", 0, VK_OEM_4, "ü"},
    {"de", "ssharp", 0, VK_OEM_2, "ß"},
    {"de", "dead_acute", 0, VK_OEM_PLUS, ""},
    {"de", "dead_grave", kShift, VK_OEM_PLUS, ""},
    {"de", "dead_circumflex", 0, VK_OEM_3, ""},
    {"de", "degree", kShift, VK_OEM_3, "°"},
    {"de", "plus", 0, VK_OEM_PLUS, "+"},
    {"de", "numbersign", 0, VK_OEM_7, "#"},
    {"de", "minus", 0, VK_OEM_MINUS, "-"},
    {"de", "section", kShift, '3', "§"},
    {"de", "ISO_Level3_Shift", 0, VK_MENU, ""},
    // French AZERTY: the digit row gives digits unshifted, the letters are
    // where the layout puts them.
    {"fr", "ampersand", 0, '1', "&"},
    {"fr", "eacute", 0, '2', "é"},
    {"fr", "quotedbl", 0, '3', "\""},
    {"fr", "apostrophe", 0, '4', "'"},
    {"fr", "parenleft", 0, '5', "("},
    {"fr", "minus", 0, '6', "-"},
    {"fr", "egrave", 0, '7', "è"},
    {"fr", "underscore", 0, '8', "_"},
    {"fr", "ccedilla", 0, '9', "ç"},
    {"fr", "agrave", 0, '0', "à"},
    {"fr", "3", kShift, '3', "3"},
    {"fr", "a", 0, VK_A, "a"},
    {"fr", "q", 0, VK_Q, "q"},
    {"fr", "m", 0, VK_M, "m"},
    {"fr", "comma", 0, VK_OEM_COMMA, ","},
    {"fr", "question", kShift, VK_OEM_COMMA, "?"},
    {"fr", "dead_circumflex", 0, VK_OEM_4, ""},
    {"fr", "dollar", 0, VK_OEM_6, "$"},
    {"fr", "ugrave", 0, VK_OEM_7, "ù"},
    {"fr", "asterisk", 0, VK_OEM_5, "*"},
    {"fr", "twosuperior", 0, VK_OEM_3, "²"},
    {"fr", "parenright", 0, VK_OEM_MINUS, ")"},
    {"fr", "exclam", 0, VK_OEM_2, "!"},
    // AltGr's characters: the key's own code, whatever its other levels
    // type (an Italian ì key's tilde, a Turkish ü key's).
    {"pl", "lstroke", kAltGr, VK_L, "ł"},
    {"pl", "Lstroke", kAltGr | kShift, VK_L, "Ł"},
    {"es", "dead_acute", 0, VK_OEM_7, ""},
    {"es", "ntilde", 0, VK_OEM_1, "ñ"},
    {"es", "exclamdown", 0, VK_OEM_PLUS, "¡"},
    {"it", "igrave", 0, VK_OEM_PLUS, "ì"},
    {"it", "asciitilde", kAltGr, VK_OEM_PLUS, "~"},
    {"it", "egrave", 0, VK_OEM_4, "è"},
    {"tr", "asciitilde", kAltGr, VK_OEM_6, "~"},
    {"gb", "sterling", kShift, '3', "£"},
    // The international US layout's dead keys.
    {"us(intl)", "dead_acute", 0, VK_OEM_7, ""},
    {"us(intl)", "dead_diaeresis", kShift, VK_OEM_7, ""},
    {"us(intl)", "apostrophe", kAltGr, VK_OEM_7, "'"},
    {"us(intl)", "dead_grave", 0, VK_OEM_3, ""},
    {"us(intl)", "dead_circumflex", kShift, '6', ""},
    {"us(intl)", "eacute", kAltGr, VK_E, "é"},
    // The digit row of accented letters (Czech): digits, with Ctrl too.
    {"cz", "plus", 0, '1', "+"},
    {"cz", "ecaron", 0, '2', "ě"},
    {"cz", "ecaron", kCtrl, '2', ""},
    {"cz", "eacute", 0, '0', "é"},
    {"cz", "2", kShift, '2', "2"},
    {"cz", "z", 0, VK_Z, "z"},
    // Turkish: both i keys are VK_I.
    {"tr", "idotless", 0, VK_I, "ı"},
    {"tr", "Iabovedot", kShift, VK_I, "İ"},
    {"tr", "gbreve", 0, VK_OEM_4, "ğ"},
    // Greek and Hebrew: the letters' keys at their places, the Q key too,
    // which types a semicolon (no key of the layout types q) or a slash.
    {"gr", "semicolon", 0, VK_Q, ";"},
    {"gr", "colon", kShift, VK_Q, ":"},
    {"gr", "semicolon", kCtrl, VK_Q, ""},
    {"gr", "Greek_finalsmallsigma", 0, VK_W, "ς"},
    {"gr", "Greek_psi", 0, VK_C, "ψ"},
    {"gr", "Greek_omega", kCtrl, VK_V, ""},
    {"gr", "dead_acute", 0, VK_OEM_1, ""},
    {"gr,us", "semicolon", 0, VK_Q, ";"},
    {"il", "slash", 0, VK_Q, "/"},
    {"il", "hebrew_shin", 0, VK_A, "ש"},
    // The phonetic Russian layout: letters where the Latin ones are.
    {"ru(phonetic)", "Cyrillic_ya", 0, VK_Q, "я"},
    {"ru(phonetic)", "Cyrillic_che", 0, VK_OEM_PLUS, "ч"},
    {"ru(phonetic)", "Cyrillic_yu", 0, VK_OEM_3, "ю"},
    {"ru(phonetic)", "Cyrillic_io", kShift, '3', "ё"},
    // Keys an option gives another symbol keep their places' codes.
    {"us;compose:ralt", "Multi_key", 0, VK_MENU, ""},
    {"us;compose:caps", "Multi_key", 0, VK_CAPITAL, ""},
    {"us;compose:menu", "Multi_key", 0, VK_APPS, ""},
    {"us,ru;grp:caps_toggle", "ISO_Next_Group", 0, VK_CAPITAL, ""},
    // German without dead keys.
    {"de(nodeadkeys)", "adiaeresis", 0, VK_OEM_7, "ä"},
    {"de(nodeadkeys)", "asciicircum", 0, VK_OEM_3, "^"},
};

TEST(KeyTranslation, EachLayoutsKeysGiveTheirCodesAndCharacters) {
  TLayouts layouts;
  for (const TKeyCase& c : kKeyCases) {
    SCOPED_TRACE(std::string(c.Keysym) + " in " + c.Layouts);
    xkb_keymap* keymap = layouts.Keymap(c.Layouts);
    if (!keymap) GTEST_SKIP() << "the keyboard data for " << c.Layouts << " is not installed";
    const TKeyStroke stroke = StrokeTyping(keymap, c.Keysym, c.State);
    ASSERT_NE(stroke.Keyval, 0u) << "no key types it";
    const TTranslatedKey key = TranslateKey(stroke);
    EXPECT_EQ(key.Key, c.Key);
    EXPECT_EQ(key.Char, c.Char);
  }
}

// Every key of each layout's typing block has a virtual key, the same in
// every shift state (AltGr's levels too); the digit row gives its digits.
TEST(KeyTranslation, EveryKeyOfTheTypingBlockHasACode) {
  TLayouts layouts;
  for (const char* name : {"us", "ru", "de", "fr", "ua", "by", "us(intl)", "gb", "es", "it", "pl", "cz", "tr", "gr", "il",
                           "ru(phonetic)", "de(nodeadkeys)"}) {
    SCOPED_TRACE(name);
    xkb_keymap* keymap = layouts.Keymap(name);
    if (!keymap) GTEST_SKIP() << "the keyboard data is not installed";
    // The typing block: the rows of digits and letters, and the key left
    // of Z (evdev's numbers).
    for (xkb_keycode_t code = 10; code <= 94; ++code) {
      if ((code > 61 && code != 94) || code == 22 || code == 23 || code == 36 || code == 37 || code == 50) continue;
      Word first = 0;
      const xkb_level_index_t levels = std::min<xkb_level_index_t>(4, xkb_keymap_num_levels_for_key(keymap, code, 0));
      for (xkb_level_index_t level = 0; level < levels; ++level) {
        const guint state = (level & 1 ? kShift : 0u) | (level & 2 ? kAltGr : 0u);
        const TKeyStroke stroke = StrokeOfKey(keymap, code, level, state);
        if (!stroke.Keyval) continue;
        const Word key = TranslateKey(stroke).Key;
        EXPECT_NE(key, 0) << "key code " << code << " level " << level;
        if (!first) first = key;
        EXPECT_EQ(key, first) << "key code " << code << " level " << level;
        if (code >= 10 && code <= 19) {
          EXPECT_EQ(key, code == 19 ? '0' : '1' + (code - 10)) << "key code " << code;
        }
      }
    }
  }
}

}  // namespace
