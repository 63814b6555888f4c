#include "platform/gtk/gtkkeys.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "platform/rtl/unicode.h"
#include "platform/ui/keys.h"

namespace {

// The GDK keys of the virtual keys outside the ranges of letters, digits
// and function keys, both ways; Shown: the key a shortcut shows (the first
// of a virtual key's rows).  The keypad's keys without NumLock are the
// keys they stand for; its operators keep codes of their own.
struct TGdkKey {
  guint Keyval;
  Word Key;
  bool Shown;
};
// clang-format off
constexpr TGdkKey kGdkKeys[] = {
    {GDK_KEY_BackSpace, VK_BACK, true},  {GDK_KEY_Tab, VK_TAB, true},          {GDK_KEY_ISO_Left_Tab, VK_TAB, false},
    {GDK_KEY_Return, VK_RETURN, true},   {GDK_KEY_KP_Enter, VK_RETURN, false}, {GDK_KEY_Shift_L, VK_SHIFT, false},
    {GDK_KEY_Shift_R, VK_SHIFT, false},  {GDK_KEY_Control_L, VK_CONTROL, false}, {GDK_KEY_Control_R, VK_CONTROL, false},
    {GDK_KEY_Alt_L, VK_MENU, false},     {GDK_KEY_Alt_R, VK_MENU, false},      {GDK_KEY_Pause, VK_PAUSE, false},
    {GDK_KEY_Meta_L, VK_MENU, false},    {GDK_KEY_Meta_R, VK_MENU, false},
    {GDK_KEY_ISO_Level3_Shift, VK_MENU, false}, {GDK_KEY_Mode_switch, VK_MENU, false},
    {GDK_KEY_Escape, VK_ESCAPE, true},   {GDK_KEY_space, VK_SPACE, true},      {GDK_KEY_Page_Up, VK_PRIOR, true},
    {GDK_KEY_Page_Down, VK_NEXT, true},  {GDK_KEY_End, VK_END, true},          {GDK_KEY_Home, VK_HOME, true},
    {GDK_KEY_Left, VK_LEFT, true},       {GDK_KEY_Up, VK_UP, true},            {GDK_KEY_Right, VK_RIGHT, true},
    {GDK_KEY_Down, VK_DOWN, true},       {GDK_KEY_Insert, VK_INSERT, true},    {GDK_KEY_Delete, VK_DELETE, true},
    {GDK_KEY_KP_Space, VK_SPACE, false}, {GDK_KEY_KP_Tab, VK_TAB, false},      {GDK_KEY_KP_Home, VK_HOME, false},
    {GDK_KEY_KP_Left, VK_LEFT, false},   {GDK_KEY_KP_Up, VK_UP, false},        {GDK_KEY_KP_Right, VK_RIGHT, false},
    {GDK_KEY_KP_Down, VK_DOWN, false},   {GDK_KEY_KP_Page_Up, VK_PRIOR, false}, {GDK_KEY_KP_Page_Down, VK_NEXT, false},
    {GDK_KEY_KP_End, VK_END, false},     {GDK_KEY_KP_Begin, VK_CLEAR, false},  {GDK_KEY_KP_Insert, VK_INSERT, false},
    {GDK_KEY_KP_Delete, VK_DELETE, false}, {GDK_KEY_KP_Multiply, VK_MULTIPLY, true}, {GDK_KEY_KP_Add, VK_ADD, true},
    {GDK_KEY_KP_Separator, VK_SEPARATOR, true}, {GDK_KEY_KP_Subtract, VK_SUBTRACT, true},
    {GDK_KEY_KP_Decimal, VK_DECIMAL, true}, {GDK_KEY_KP_Divide, VK_DIVIDE, true},
    {GDK_KEY_Menu, VK_APPS, true},       {GDK_KEY_Caps_Lock, VK_CAPITAL, false}, {GDK_KEY_Num_Lock, VK_NUMLOCK, false},
    {GDK_KEY_Scroll_Lock, VK_SCROLL, false}, {GDK_KEY_Print, VK_SNAPSHOT, false}, {GDK_KEY_Super_L, VK_LWIN, false},
    {GDK_KEY_Super_R, VK_RWIN, false},   {GDK_KEY_Clear, VK_CLEAR, false},     {GDK_KEY_Help, VK_HELP, false},
    {GDK_KEY_Cancel, VK_CANCEL, false},  {GDK_KEY_Select, VK_SELECT, false},   {GDK_KEY_Execute, VK_EXECUTE, false},
    {GDK_KEY_AudioMute, VK_VOLUME_MUTE, false}, {GDK_KEY_AudioLowerVolume, VK_VOLUME_DOWN, false},
    {GDK_KEY_AudioRaiseVolume, VK_VOLUME_UP, false}, {GDK_KEY_AudioNext, VK_MEDIA_NEXT_TRACK, false},
    {GDK_KEY_AudioPrev, VK_MEDIA_PREV_TRACK, false}, {GDK_KEY_AudioStop, VK_MEDIA_STOP, false},
    {GDK_KEY_AudioPlay, VK_MEDIA_PLAY_PAUSE, false}, {GDK_KEY_AudioPause, VK_MEDIA_PLAY_PAUSE, false},
    {GDK_KEY_Back, VK_BROWSER_BACK, false}, {GDK_KEY_Forward, VK_BROWSER_FORWARD, false},
    {GDK_KEY_Refresh, VK_BROWSER_REFRESH, false}, {GDK_KEY_Stop, VK_BROWSER_STOP, false},
    {GDK_KEY_Search, VK_BROWSER_SEARCH, false}, {GDK_KEY_Favorites, VK_BROWSER_FAVORITES, false},
    {GDK_KEY_HomePage, VK_BROWSER_HOME, false}, {GDK_KEY_Mail, VK_LAUNCH_MAIL, false},
    {GDK_KEY_AudioMedia, VK_LAUNCH_MEDIA_SELECT, false}, {GDK_KEY_MyComputer, VK_LAUNCH_APP1, false},
    {GDK_KEY_Calculator, VK_LAUNCH_APP2, false}, {GDK_KEY_Sleep, VK_SLEEP, false},
    {GDK_KEY_semicolon, VK_OEM_1, true}, {GDK_KEY_colon, VK_OEM_1, false},     {GDK_KEY_equal, VK_OEM_PLUS, true},
    {GDK_KEY_plus, VK_OEM_PLUS, false},  {GDK_KEY_comma, VK_OEM_COMMA, true},  {GDK_KEY_less, VK_OEM_COMMA, false},
    {GDK_KEY_minus, VK_OEM_MINUS, true}, {GDK_KEY_underscore, VK_OEM_MINUS, false}, {GDK_KEY_period, VK_OEM_PERIOD, true},
    {GDK_KEY_greater, VK_OEM_PERIOD, false}, {GDK_KEY_slash, VK_OEM_2, true}, {GDK_KEY_question, VK_OEM_2, false},
    {GDK_KEY_grave, VK_OEM_3, true},     {GDK_KEY_asciitilde, VK_OEM_3, false}, {GDK_KEY_bracketleft, VK_OEM_4, true},
    {GDK_KEY_braceleft, VK_OEM_4, false}, {GDK_KEY_backslash, VK_OEM_5, true}, {GDK_KEY_bar, VK_OEM_5, false},
    {GDK_KEY_bracketright, VK_OEM_6, true}, {GDK_KEY_braceright, VK_OEM_6, false}, {GDK_KEY_apostrophe, VK_OEM_7, true},
    {GDK_KEY_quotedbl, VK_OEM_7, false},
};

// The keys of the typing block and the modifiers by their place, as the X
// servers of Linux number them (evdev's numbers): the virtual key of the
// key at that place on the US keyboard.
struct TPlacedKey {
  guint Keycode;
  Word Key;
};
constexpr TPlacedKey kPlacedKeys[] = {
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'}, {18, '9'}, {19, '0'},
    {20, VK_OEM_MINUS}, {21, VK_OEM_PLUS},
    {24, VK_Q}, {25, VK_W}, {26, VK_E}, {27, VK_R}, {28, VK_T}, {29, VK_Y}, {30, VK_U}, {31, VK_I}, {32, VK_O},
    {33, VK_P}, {34, VK_OEM_4}, {35, VK_OEM_6},
    {38, VK_A}, {39, VK_S}, {40, VK_D}, {41, VK_F}, {42, VK_G}, {43, VK_H}, {44, VK_J}, {45, VK_K}, {46, VK_L},
    {47, VK_OEM_1}, {48, VK_OEM_7}, {49, VK_OEM_3}, {51, VK_OEM_5},
    {52, VK_Z}, {53, VK_X}, {54, VK_C}, {55, VK_V}, {56, VK_B}, {57, VK_N}, {58, VK_M},
    {59, VK_OEM_COMMA}, {60, VK_OEM_PERIOD}, {61, VK_OEM_2}, {94, VK_OEM_102},
    // The modifiers' places, for a key an option gives another symbol (the
    // Compose key on the right Alt or Caps Lock, a layout switch).
    {37, VK_CONTROL}, {50, VK_SHIFT}, {62, VK_SHIFT}, {64, VK_MENU}, {66, VK_CAPITAL}, {105, VK_CONTROL},
    {108, VK_MENU}, {133, VK_LWIN}, {134, VK_RWIN}, {135, VK_APPS},
};
// clang-format on

bool IsLetterOrDigit(Word AKey) { return (AKey >= VK_A && AKey <= VK_Z) || (AKey >= '0' && AKey <= '9'); }

// A symbol of a key that types no character (a function key, an arrow, a
// modifier, the keypad's keys, the multimedia keys).
bool IsFunctionKeyval(guint AKeyval) {
  return (AKeyval >= 0xFF00 && AKeyval <= 0xFFFF) || (AKeyval >= 0xFE00 && AKeyval < GDK_KEY_dead_grave) ||
         (AKeyval & 0xFFFF0000) == 0x10080000;
}

// The key of the first of the key's unshifted and shifted symbols, in the
// group in use (AInGroup) or in the others, whose key AAccept takes (the
// symbols that AltGr reaches are the key's extras).
template <class F>
Word FirstKey(const TKeyStroke& AStroke, bool AInGroup, F AAccept) {
  std::vector<TKeySymbol> symbols;
  for (const TKeySymbol& symbol : AStroke.Symbols)
    if ((symbol.Group == AStroke.Group) == AInGroup && symbol.Level <= 1) symbols.push_back(symbol);
  // Group by group, each from its first level.
  std::stable_sort(symbols.begin(), symbols.end(), [](const TKeySymbol& A, const TKeySymbol& B) {
    return A.Group != B.Group ? A.Group < B.Group : A.Level < B.Level;
  });
  for (const TKeySymbol& symbol : symbols) {
    // The keypad's keys stand for themselves alone.
    if (symbol.Keyval >= GDK_KEY_KP_Space && symbol.Keyval <= GDK_KEY_KP_9) continue;
    const Word key = KeyOfKeyval(symbol.Keyval);
    if (key && AAccept(key)) return key;
  }
  return 0;
}

}  // namespace

Word KeyOfKeyval(guint AKeyval) {
  const guint upper = gdk_keyval_to_upper(AKeyval);
  if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return static_cast<Word>(VK_A + (upper - GDK_KEY_A));
  if (AKeyval >= GDK_KEY_0 && AKeyval <= GDK_KEY_9) return static_cast<Word>('0' + (AKeyval - GDK_KEY_0));
  if (AKeyval >= GDK_KEY_F1 && AKeyval <= GDK_KEY_F24) return static_cast<Word>(VK_F1 + (AKeyval - GDK_KEY_F1));
  if (AKeyval >= GDK_KEY_KP_0 && AKeyval <= GDK_KEY_KP_9)
    return static_cast<Word>(VK_NUMPAD0 + (AKeyval - GDK_KEY_KP_0));
  for (const TGdkKey& key : kGdkKeys)
    if (key.Keyval == AKeyval) return key.Key;
  return 0;
}

guint KeyvalOf(Word AKey) {
  if (AKey >= VK_A && AKey <= VK_Z) return GDK_KEY_a + (AKey - VK_A);
  if (AKey >= '0' && AKey <= '9') return GDK_KEY_0 + (AKey - '0');
  if (AKey >= VK_F1 && AKey <= VK_F24) return GDK_KEY_F1 + (AKey - VK_F1);
  for (const TGdkKey& key : kGdkKeys)
    if (key.Key == AKey && key.Shown) return key.Keyval;
  return 0;
}

TTranslatedKey TranslateKey(const TKeyStroke& AStroke) {
  TTranslatedKey result;
  const gunichar code = gdk_keyval_to_unicode(AStroke.Keyval);
  if (code >= 32 && code != 0x7F && !(AStroke.State & GDK_CONTROL_MASK)) result.Char = Utf8FromCodePoint(code);
  const Word own = KeyOfKeyval(AStroke.Keyval);
  if (own && IsFunctionKeyval(AStroke.Keyval)) {
    result.Key = own;
    return result;
  }
  const auto any = [](Word) { return true; };
  const Word placed = KeyAtPlace(AStroke.Keycode);
  Word key = FirstKey(AStroke, true, IsLetterOrDigit);
  if (!key && !AStroke.PlaceLetterTyped && placed >= VK_A && placed <= VK_Z) key = placed;
  if (!key) key = FirstKey(AStroke, true, any);
  if (!key) key = FirstKey(AStroke, false, IsLetterOrDigit);
  if (!key) key = FirstKey(AStroke, false, any);
  // The symbol itself only for a key the map does not know: another level's
  // (AltGr's brace on a Spanish layout's dead-acute key) is not the key's.
  if (!key && AStroke.Symbols.empty()) key = own;
  if (!key) key = placed;
  if (!key) key = own;
  result.Key = key;
  return result;
}

Word KeyAtPlace(guint AKeycode) {
  for (const TPlacedKey& placed : kPlacedKeys)
    if (placed.Keycode == AKeycode) return placed.Key;
  return 0;
}

std::vector<AnsiString> CharsInOtherGroups(const TKeyStroke& AStroke) {
  std::vector<AnsiString> chars;
  for (const TKeySymbol& symbol : AStroke.Symbols) {
    if (symbol.Group == AStroke.Group || symbol.Level != 0) continue;
    const gunichar code = gdk_keyval_to_unicode(symbol.Keyval);
    if (code >= 32) chars.push_back(Utf8FromCodePoint(code));
  }
  return chars;
}

TKeyStroke StrokeOf(const GdkEventKey* AEvent) {
  TKeyStroke stroke;
  stroke.Keyval = AEvent->keyval;
  stroke.Keycode = AEvent->hardware_keycode;
  stroke.Group = AEvent->group;
  stroke.State = AEvent->state;
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keycode(gdk_keymap_get_default(), AEvent->hardware_keycode, &keys, &keyvals, &n)) {
    for (gint i = 0; i < n; ++i) stroke.Symbols.push_back({keys[i].group, keys[i].level, keyvals[i]});
    g_free(keys);
    g_free(keyvals);
  }
  const Word placed = KeyAtPlace(AEvent->hardware_keycode);
  if (placed >= VK_A && placed <= VK_Z) {
    stroke.PlaceLetterTyped = false;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), GDK_KEY_a + (placed - VK_A), &keys, &n)) {
      for (gint i = 0; i < n; ++i) stroke.PlaceLetterTyped = stroke.PlaceLetterTyped || keys[i].group == AEvent->group;
      g_free(keys);
    }
  }
  return stroke;
}
