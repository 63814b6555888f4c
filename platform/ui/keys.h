// The virtual key codes of the keyboard events (the Key of TKeyEvent and
// KeyDown), listed once: the controls, views, grids and the report preview
// compare keys with these names, the widget sets translate their key
// symbols to them, and the script bindings give scripts the same table as
// the VK_ constants.  X(name, code), in the order scripts see them (two
// names share a code where the keyboards do: VK_KANA and VK_HANGUL, VK_HANJA
// and VK_KANJI).
#pragma once

#include "platform/rtl/types.h"

// clang-format off
#define VP_VIRTUAL_KEYS(X) \
  X(VK_LBUTTON, 1) X(VK_RBUTTON, 2) X(VK_CANCEL, 3) X(VK_MBUTTON, 4) X(VK_XBUTTON1, 5)       \
  X(VK_XBUTTON2, 6) X(VK_BACK, 8) X(VK_TAB, 9) X(VK_CLEAR, 12) X(VK_RETURN, 13)              \
  X(VK_SHIFT, 16) X(VK_CONTROL, 17) X(VK_MENU, 18) X(VK_PAUSE, 19) X(VK_CAPITAL, 20)         \
  X(VK_KANA, 21) X(VK_HANGUL, 21) X(VK_JUNJA, 23) X(VK_FINAL, 24) X(VK_HANJA, 25)            \
  X(VK_KANJI, 25) X(VK_CONVERT, 28) X(VK_NONCONVERT, 29) X(VK_ACCEPT, 30)                    \
  X(VK_MODECHANGE, 31) X(VK_ESCAPE, 27) X(VK_SPACE, 32) X(VK_PRIOR, 33) X(VK_NEXT, 34)       \
  X(VK_END, 35) X(VK_HOME, 36) X(VK_LEFT, 37) X(VK_UP, 38) X(VK_RIGHT, 39)                   \
  X(VK_DOWN, 40) X(VK_SELECT, 41) X(VK_PRINT, 42) X(VK_EXECUTE, 43) X(VK_SNAPSHOT, 44)       \
  X(VK_INSERT, 45) X(VK_DELETE, 46) X(VK_HELP, 47) X(VK_LWIN, 91) X(VK_RWIN, 92)             \
  X(VK_APPS, 93) X(VK_SLEEP, 95)                                                             \
  X(VK_NUMPAD0, 96) X(VK_NUMPAD1, 97) X(VK_NUMPAD2, 98) X(VK_NUMPAD3, 99)                    \
  X(VK_NUMPAD4, 100) X(VK_NUMPAD5, 101) X(VK_NUMPAD6, 102) X(VK_NUMPAD7, 103)                \
  X(VK_NUMPAD8, 104) X(VK_NUMPAD9, 105)                                                      \
  X(VK_MULTIPLY, 106) X(VK_ADD, 107) X(VK_SEPARATOR, 108) X(VK_SUBTRACT, 109)                \
  X(VK_DECIMAL, 110) X(VK_DIVIDE, 111)                                                       \
  X(VK_F1, 112) X(VK_F2, 113) X(VK_F3, 114) X(VK_F4, 115) X(VK_F5, 116)                      \
  X(VK_F6, 117) X(VK_F7, 118) X(VK_F8, 119) X(VK_F9, 120) X(VK_F10, 121)                     \
  X(VK_F11, 122) X(VK_F12, 123) X(VK_F13, 124) X(VK_F14, 125) X(VK_F15, 126)                 \
  X(VK_F16, 127) X(VK_F17, 128) X(VK_F18, 129) X(VK_F19, 130) X(VK_F20, 131)                 \
  X(VK_F21, 132) X(VK_F22, 133) X(VK_F23, 134) X(VK_F24, 135)                                \
  X(VK_NUMLOCK, 144) X(VK_SCROLL, 145) X(VK_LSHIFT, 160) X(VK_RSHIFT, 161)                   \
  X(VK_LCONTROL, 162) X(VK_RCONTROL, 163) X(VK_LMENU, 164) X(VK_RMENU, 165)                  \
  X(VK_BROWSER_BACK, 166) X(VK_BROWSER_FORWARD, 167) X(VK_BROWSER_REFRESH, 168)              \
  X(VK_BROWSER_STOP, 169) X(VK_BROWSER_SEARCH, 170) X(VK_BROWSER_FAVORITES, 171)             \
  X(VK_BROWSER_HOME, 172) X(VK_VOLUME_MUTE, 173) X(VK_VOLUME_DOWN, 174) X(VK_VOLUME_UP, 175) \
  X(VK_MEDIA_NEXT_TRACK, 176) X(VK_MEDIA_PREV_TRACK, 177) X(VK_MEDIA_STOP, 178)              \
  X(VK_MEDIA_PLAY_PAUSE, 179) X(VK_LAUNCH_MAIL, 180) X(VK_LAUNCH_MEDIA_SELECT, 181)          \
  X(VK_LAUNCH_APP1, 182) X(VK_LAUNCH_APP2, 183)                                              \
  X(VK_OEM_1, 186) X(VK_OEM_PLUS, 187) X(VK_OEM_COMMA, 188) X(VK_OEM_MINUS, 189)             \
  X(VK_OEM_PERIOD, 190) X(VK_OEM_2, 191) X(VK_OEM_3, 192) X(VK_OEM_4, 219)                   \
  X(VK_OEM_5, 220) X(VK_OEM_6, 221) X(VK_OEM_7, 222) X(VK_OEM_8, 223) X(VK_OEM_102, 226)     \
  /* The Windows table has 229; the system has always used 231. */                           \
  X(VK_PROCESSKEY, 231)                                                                      \
  X(VK_ATTN, 246) X(VK_CRSEL, 247) X(VK_EXSEL, 248) X(VK_EREOF, 249) X(VK_PLAY, 250)         \
  X(VK_ZOOM, 251) X(VK_NONAME, 252) X(VK_PA1, 253) X(VK_OEM_CLEAR, 254)                      \
  X(VK_A, 65) X(VK_B, 66) X(VK_C, 67) X(VK_D, 68) X(VK_E, 69) X(VK_F, 70)                    \
  X(VK_G, 71) X(VK_H, 72) X(VK_I, 73) X(VK_J, 74) X(VK_K, 75) X(VK_L, 76)                    \
  X(VK_M, 77) X(VK_N, 78) X(VK_O, 79) X(VK_P, 80) X(VK_Q, 81) X(VK_R, 82)                    \
  X(VK_S, 83) X(VK_T, 84) X(VK_U, 85) X(VK_V, 86) X(VK_W, 87) X(VK_X, 88)                    \
  X(VK_Y, 89) X(VK_Z, 90)
// clang-format on

#define VP_VIRTUAL_KEY_CONSTANT(AName, ACode) inline constexpr Word AName = ACode;
VP_VIRTUAL_KEYS(VP_VIRTUAL_KEY_CONSTANT)
#undef VP_VIRTUAL_KEY_CONSTANT
