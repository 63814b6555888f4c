// Messages of a compilation: errors (with their texts from a fixed table of
// codes), warnings, hints and information texts, each with its position and
// unit.  The compiler makes and owns them; the host turns each into one line
// with GetMessageText.
#pragma once

#include "core/vpUtils.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

class TVpCompilerMessage : public TObject {
  VP_CLASS(TVpCompilerMessage, TObject)
 public:
  // Message kinds.
  static constexpr Integer mkInformation = 0;
  static constexpr Integer mkError = 1;
  static constexpr Integer mkWarning = 2;
  static constexpr Integer mkHint = 3;
  // Number of error codes (0 .. ErrorCodeCount - 1).
  static constexpr Integer ErrorCodeCount = 58;
  // The error whose text is given as is.
  static constexpr Integer ecGivenText = 38;

  // ACol and ARow are 1-based (0 when there is no position).  An error takes
  // its text from the pattern of ACode (with AText as the argument of the
  // patterns that take one); other kinds carry AText; an unknown kind has an
  // empty text.
  TVpCompilerMessage(Integer ACol, Integer ARow, AnsiString AUnitName, Integer ACode, AnsiString AText,
                     Integer AKind, TMoLanguage ALanguage);

  // "[Ошибка] main(3,10): Ожидается ';'"; no bracketed kind word for kind 0.
  AnsiString GetMessageText() const;

  const Integer Row;
  const Integer Col;
  const AnsiString UnitName;
  const Integer Kind;
  const Integer Code;
  const AnsiString Text;
};
