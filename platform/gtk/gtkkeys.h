// The keys of the GTK backend: what a key event is to the controls, its
// virtual key code and the character it types by itself, worked out from
// what the event and the keyboard's map say of its key (its symbol, its
// hardware code, the group in use, the modifiers, and every symbol of the
// key in every group and level), so that the translation runs, and is
// checked, without a display.
#pragma once

#include <gdk/gdk.h>

#include <vector>

#include "platform/rtl/types.h"

// One symbol of a key: the group (layout) and the level (shift state) it
// is in.
struct TKeySymbol {
  gint Group = 0;
  gint Level = 0;
  guint Keyval = 0;
};

// A key as an event gives it, with its key's symbols from the keyboard's map.
struct TKeyStroke {
  guint Keyval = 0;   // the symbol the event carries
  guint Keycode = 0;  // the hardware key
  gint Group = 0;     // the group in use
  guint State = 0;    // the modifiers (GDK's mask)
  std::vector<TKeySymbol> Symbols;
  // Whether some key of the group in use types the Latin letter of this
  // key's place on the US keyboard (AZERTY's M key types it; no key of a
  // Greek layout types the q of its Q key's place).
  bool PlaceLetterTyped = true;
};

struct TTranslatedKey {
  // The virtual key: 0 only for a key unknown to the keyboard's map and to
  // the table of keys.
  Word Key = 0;
  // The character the key types by itself: empty for a key that types
  // none (a dead key, a function key, a control character, or any key with
  // Ctrl).
  AnsiString Char;
};

// The virtual key and the character of a key:
//   - keys that type no character (function keys, arrows, modifiers) and
//     the keypad's (as NumLock makes them) are their symbol's key;
//   - a key with a Latin letter or a digit among its unshifted and shifted
//     symbols in the group in use is that letter or digit, whatever the
//     shift (Shift+1 is '1', AZERTY's digit row gives digits unshifted);
//   - a key at a letter's place whose letter no key of the group types is
//     that letter (the Q key of a Greek layout, which types a semicolon);
//   - else the first of those symbols that has a key of its own (Shift+minus
//     is VK_OEM_MINUS, AZERTY's comma key with Shift too);
//   - else the letter, digit or key of those symbols in the keyboard's other
//     groups (the A key of a Cyrillic layout beside a Latin one is VK_A, its
//     comma key VK_OEM_COMMA);
//   - else the key at its place on the US keyboard (the umlauts and dead
//     keys of a German layout, the letters of a Cyrillic layout alone, the
//     Compose key that an option puts on the right Alt: VK_MENU).
// The symbols that AltGr reaches never decide the code: a key has one code
// whatever the modifiers held (its press and its release alike).
TTranslatedKey TranslateKey(const TKeyStroke& AStroke);

// The virtual key of the key at its place on the US keyboard, by the X
// server's key code (0 outside the typing block and the modifiers).
Word KeyAtPlace(guint AKeycode);

// The virtual key of a key symbol by itself (0 for none).
Word KeyOfKeyval(guint AKeyval);
// The key symbol a shortcut of the virtual key shows (0: none).
guint KeyvalOf(Word AKey);
// The characters the key types unshifted in the keyboard's groups other
// than the one in use, in their order.
std::vector<AnsiString> CharsInOtherGroups(const TKeyStroke& AStroke);

// The stroke of a key event, its key's symbols read from the keyboard's map.
TKeyStroke StrokeOf(const GdkEventKey* AEvent);
