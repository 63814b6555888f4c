#include "platform/rtl/environment.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// The scan state of one expansion step: the 1-based position of the
// reference's first character (0: none held) and the length of its name.
struct TRefScan {
  std::size_t Start = 0;
  Integer Length = 0;
  // A marker at position APos starts a reference unless one is held.
  bool Begin(std::size_t APos) {
    if (Start != 0) return false;
    Start = APos;
    Length = 0;
    return true;
  }
  void Drop() {
    Start = 0;
    Length = 0;
  }
};

// Replaces the held reference (APrefix characters before the name, ASuffix
// after it) by the variable's value.  An unset variable leaves the text and
// the scan state alone, so the scan goes on counting from the same start.
bool ReplaceEnvReference(AnsiString& AText, TRefScan& AScan, std::size_t APrefix,
                         std::size_t ASuffix) {
  if (AScan.Start == 0) return false;
  if (AScan.Length <= 0) {
    AScan.Drop();
    return false;
  }
  const std::size_t nameAt = AScan.Start - 1 + APrefix;
  const auto length = static_cast<std::size_t>(AScan.Length);
  AnsiString value = GetEnvironmentVariable(AText.substr(nameAt, length));
  if (value.empty()) return false;
  const std::size_t restAt = nameAt + length + ASuffix;
  AText = AText.substr(0, AScan.Start - 1) + value + (restAt < AText.size() ? AText.substr(restAt) : "");
  AScan.Drop();
  return true;
}

// %NAME% and !NAME!: a reference between two markers.
bool ExpandMarkedVars(AnsiString& AText, char AMarker) {
  TRefScan scan;
  for (std::size_t i = 1; i <= AText.size(); ++i) {
    if (AText[i - 1] == AMarker) {
      if (!scan.Begin(i) && ReplaceEnvReference(AText, scan, 1, 1)) return true;
    } else if (scan.Start != 0) {
      ++scan.Length;
    }
  }
  return false;
}

bool IsNameChar(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

bool ExpandPercentVars(AnsiString& AText, Integer AMode) {
  return (AMode & emExpandLikeWinC) != 0 && ExpandMarkedVars(AText, '%');
}

bool ExpandExclamationVars(AnsiString& AText, Integer AMode) {
  return (AMode & emExpandLikeWinE) != 0 && ExpandMarkedVars(AText, '!');
}

// $NAME: the name ends at the first character that cannot be in it, or at
// the end of the text.
bool ExpandDollarVars(AnsiString& AText, Integer AMode) {
  if ((AMode & emExpandLikeUnix) == 0) return false;
  TRefScan scan;
  for (std::size_t i = 1; i <= AText.size(); ++i) {
    const char c = AText[i - 1];
    if (c == '$') {
      scan.Begin(i);
    } else if (IsNameChar(c)) {
      if (scan.Start != 0) ++scan.Length;
    } else if (ReplaceEnvReference(AText, scan, 1, 0)) {
      return true;
    }
  }
  return ReplaceEnvReference(AText, scan, 1, 0);
}

// ${NAME}: a "{" anywhere but right after the "$" abandons the reference.
bool ExpandBraceVars(AnsiString& AText, Integer AMode) {
  if ((AMode & emExpandLikeBash) == 0) return false;
  TRefScan scan;
  for (std::size_t i = 1; i <= AText.size(); ++i) {
    const char c = AText[i - 1];
    if (c == '$') {
      scan.Begin(i);
    } else if (c == '{') {
      if (scan.Start != 0 && i != scan.Start + 1) scan.Drop();
    } else if (c == '}') {
      if (ReplaceEnvReference(AText, scan, 2, 1)) return true;
    } else if (scan.Start != 0) {
      ++scan.Length;
    }
  }
  return false;
}

using TExpandStep = bool (*)(AnsiString&, Integer);

// Up to 11 replacements, each found by a new scan from the start of the text.
void ExpandPass(AnsiString& AText, Integer AMode, TExpandStep AFirst, TExpandStep ASecond) {
  constexpr int MaxReplacements = 11;
  for (int done = 0; done < MaxReplacements; ++done) {
    if (!AFirst(AText, AMode) && !ASecond(AText, AMode)) return;
  }
}

}  // namespace

AnsiString GetEnvironmentVariable(const AnsiString& AName) {
  if (AName.empty()) return {};
  const char* value = std::getenv(AName.c_str());
  return value ? AnsiString(value) : AnsiString();
}

bool SetEnvironmentVariable(const AnsiString& AName, const AnsiString& AValue) {
  if (AName.empty()) return false;
  if (AValue.empty()) return ::unsetenv(AName.c_str()) == 0;
  return ::setenv(AName.c_str(), AValue.c_str(), 1) == 0;
}

AnsiString ExpandEnvironmentVariables(const AnsiString& AText, Integer AMode) {
  AnsiString result = AText;
  if (result.empty() || AMode == 0) return result;
  ExpandPass(result, AMode, ExpandExclamationVars, ExpandPercentVars);
  ExpandPass(result, AMode, ExpandBraceVars, ExpandDollarVars);
  return result;
}

std::vector<AnsiString> EnvironmentStrings() {
  std::vector<AnsiString> list;
  for (char** entry = environ; entry && *entry; ++entry) list.emplace_back(*entry);
  return list;
}
