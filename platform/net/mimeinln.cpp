/*
 * Converts mail header text between its readable form and the ASCII forms used on the wire:
 * encoded words ("=?charset?B?...?=") and parameters with a charset and percent escapes. Reading
 * goes through InlineDecode for free text and ParseHeaderParams for values such as "attachment;
 * filename=...", which calls InlineDecode for parameters in the plain form. Writing goes through
 * InlineEncode, InlineEmail and HeaderParam, and NeedInline decides in each of them whether
 * encoding is required.
 */
#include "platform/net/mimeinln.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/net/synacode.h"
#include "platform/rtl/sysutils.h"

namespace {

// RFC 2231 allows "charset*lang" in encoded words too.
AnsiString SeparateLang(const AnsiString& ACharset) {
  const std::size_t star = ACharset.find('*');
  return star == AnsiString::npos ? ACharset : ACharset.substr(0, star);
}

// A search in one text that remembers its last answer: a search from
// further on, up to what was found, finds the same (nothing, when nothing
// was found).  A text of many "=?" that are no encoded words is so read in
// one pass, not one for each of them.
class TFinder {
 public:
  explicit TFinder(std::string_view AWhat) : FWhat(AWhat) {}
  std::size_t Find(const AnsiString& S, std::size_t AFrom) {
    // FFrom is npos until the first search. If a search from 2 found 10, one from 5 returns 10 at
    // once and one from 11 searches again. The text itself is not compared, so a finder must stay
    // with one unchanged text.
    if (FFrom != AnsiString::npos && AFrom >= FFrom && (FAt == AnsiString::npos || AFrom <= FAt)) return FAt;
    FFrom = AFrom;
    FAt = S.find(FWhat, AFrom);
    return FAt;
  }

 private:
  std::string_view FWhat;
  std::size_t FFrom = AnsiString::npos, FAt = AnsiString::npos;
};

// Each pattern needs its own finder, because a finder remembers the answer for one pattern only.
struct TWordSearch {
  TFinder Mark{"?"}, End{"?="};
};

// AEnd and ADecoded are set only on success. In "=?UTF-8?Q?a_b?=" at 0, q1 is 7, the kind is at 8,
// the text runs from 10 to 12, and AEnd is 15, just past the word.
bool IsEncodedWordAt(const AnsiString& S, std::size_t AAt, std::size_t& AEnd, AnsiString& ADecoded,
                     TMimeChar ACP, TWordSearch& ASearch) {
  if (S.compare(AAt, 2, "=?") != 0) return false;
  const std::size_t q1 = ASearch.Mark.Find(S, AAt + 2);
  if (q1 == AnsiString::npos || q1 + 2 >= S.size() || S[q1 + 2] != '?') return false;
  // Starts after the "?" that follows the kind. Otherwise, in "?Q?=41?=", that "?" and the "=" of
  // the first escape would pass for the end of the word.
  const std::size_t end = ASearch.End.Find(S, q1 + 3);
  if (end == AnsiString::npos) return false;
  AnsiString charset = S.substr(AAt + 2, q1 - AAt - 2);
  charset = SeparateLang(charset);
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(S[q1 + 1])));
  const AnsiString text = S.substr(q1 + 3, end - q1 - 3);
  AnsiString bytes;
  if (kind == 'B') {
    bytes = DecodeBase64(text);
  } else if (kind == 'Q') {
    AnsiString t = text;
    // Underscores become blanks before the escapes are decoded, so that a real underscore, written
    // "=5F", survives.
    for (char& c : t)
      if (c == '_') c = ' ';
    bytes = DecodeQuotedPrintable(t);
  } else {
    return false;
  }
  ADecoded = CharsetConversion(bytes, GetCPFromID(charset, TMimeChar::UTF_8), ACP);
  AEnd = end + 2;
  return true;
}

}  // namespace

AnsiString InlineDecode(const AnsiString& AValue, TMimeChar ACP, TMimeChar ADefault) {
  AnsiString result;
  AnsiString plain;
  // Never goes back to false, and need not: plain holds just the text since the last encoded word,
  // so the blank test below always concerns the gap after it.
  bool lastEncoded = false;
  TWordSearch search;
  std::size_t i = 0;
  while (i < AValue.size()) {
    std::size_t end = 0;
    AnsiString decoded;
    if (AValue[i] == '=' && IsEncodedWordAt(AValue, i, end, decoded, ACP, search)) {
      // Blanks between two encoded words are no text.
      if (!(lastEncoded && Trim(plain).empty())) result += CharsetConversion(plain, ADefault, ACP);
      plain.clear();
      result += decoded;
      lastEncoded = true;
      i = end;
      continue;
    }
    plain += AValue[i++];
  }
  // Text after the last word is kept even when it is all blanks; only gaps between two words are
  // dropped.
  result += CharsetConversion(plain, ADefault, ACP);
  return result;
}

bool NeedInline(const AnsiString& AValue) {
  for (char c : AValue) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 127 || (u < 32 && c != '\t')) return true;
  }
  // Plain text containing "=?" is encoded too, or a reader could take it for an encoded word.
  return AValue.find("=?") != AnsiString::npos;
}

AnsiString InlineEncode(const AnsiString& AValue, TMimeChar AFrom) {
  if (!NeedInline(AValue)) return AValue;
  const AnsiString utf8 = CharsetConversion(AValue, AFrom, TMimeChar::UTF_8);
  // Words of at most 45 bytes of text, cut between UTF-8 characters.
  AnsiString result;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // 45 bytes become 60 base64 characters, and with the 12 around them a word is 72 long, within
    // the 75 that RFC 2047 allows. If a two-byte character starts at byte 44, n drops to 44 and
    // the character moves to the next word.
    const std::size_t most = std::min<std::size_t>(45, utf8.size() - i);
    std::size_t n = most;
    while (n > 0 && i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) --n;
    // A run of continuation bytes longer than a word (text that is not
    // UTF-8) is cut where the word is full.
    if (n == 0) n = most;
    // The break and blank fold the header line; InlineDecode drops such blanks between words, so
    // the text comes back joined.
    if (!result.empty()) result += "\r\n ";
    result += "=?UTF-8?B?" + EncodeBase64(utf8.substr(i, n)) + "?=";
    i += n;
  }
  return result;
}

AnsiString InlineEmail(const AnsiString& AValue) {
  const std::size_t lt = AValue.find('<');
  if (lt == AnsiString::npos) return AValue;
  AnsiString name = Trim(AValue.substr(0, lt));
  const AnsiString rest = AValue.substr(lt);
  if (name.empty()) return rest;
  // The outer quotes are syntax and not part of the name, so they are removed before the name is
  // encoded or quoted anew.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (NeedInline(name)) return InlineEncode(name) + " " + rest;
  if (name.find_first_of(",;:@<>()[]\\\".") != AnsiString::npos) {
    AnsiString quoted = "\"";
    for (char c : name) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\" " + rest;
  }
  return name + " " + rest;
}

AnsiString THeaderParams::Get(const AnsiString& AName) const {
  // ParseHeaderParams stores names in lower case, so lowering the key makes the lookup ignore
  // case. A missing parameter and an empty one both give "".
  const AnsiString key = LowerCase(AName);
  for (const auto& p : Params)
    if (p.first == key) return p.second;
  return "";
}

THeaderParams ParseHeaderParams(const AnsiString& AValue) {
  THeaderParams result;
  // Split at ";" outside quotes.
  std::vector<AnsiString> items;
  AnsiString item;
  bool quoted = false;
  for (std::size_t i = 0; i < AValue.size(); ++i) {
    const char c = AValue[i];
    // An escaped quote must not toggle the quoted state. The backslash is kept here and removed
    // when the value is unquoted below.
    if (quoted && c == '\\' && i + 1 < AValue.size()) {
      item += c;
      item += AValue[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      items.push_back(item);
      item.clear();
      continue;
    }
    item += c;
  }
  // The last item has no ";" after it. Adding it here also means items[0] exists for an empty
  // value.
  items.push_back(item);
  result.Value = Trim(items[0]);
  // Extended values and continuations: name*0*=..., name*1=..., name*=...
  struct TPiece {
    AnsiString Name;
    int Index;
    bool Extended;
    AnsiString Value;
  };
  std::vector<TPiece> pieces;
  for (std::size_t k = 1; k < items.size(); ++k) {
    const std::size_t eq = items[k].find('=');
    if (eq == AnsiString::npos) continue;
    AnsiString name = LowerCase(Trim(items[k].substr(0, eq)));
    AnsiString value = Trim(items[k].substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      AnsiString unq;
      for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        unq += value[i];
      }
      value = unq;
    }
    TPiece piece{name, -1, false, value};
    // The trailing star is taken off before the index is looked for: "filename*0*" is extended
    // with index 0, "filename*1" is plain with index 1, and "filename*" is extended with index -1.
    if (!name.empty() && name.back() == '*') {
      piece.Extended = true;
      name.pop_back();
    }
    const std::size_t star = name.find('*');
    if (star != AnsiString::npos) {
      piece.Index = StrToIntDef(name.substr(star + 1), 0);
      name = name.substr(0, star);
    }
    piece.Name = name;
    pieces.push_back(piece);
  }
  for (const TPiece& p : pieces) {
    bool seen = false;
    for (const auto& existing : result.Params)
      if (existing.first == p.Name) seen = true;
    if (seen) continue;
    // Join every piece of this name in index order.
    AnsiString joined;
    AnsiString charset;
    bool extended = false;
    // With filename*0*=UTF-8''a%20 and filename*1=b.txt, index -1 finds nothing, 0 gives "a ", 1
    // adds "b.txt", and 2 ends the loop. A gap after index 0 ends the value, whatever pieces
    // follow.
    for (int index = -1; index < 1000; ++index) {
      bool found = false;
      for (const TPiece& q : pieces) {
        if (q.Name != p.Name || q.Index != index) continue;
        found = true;
        AnsiString v = q.Value;
        if (q.Extended) {
          extended = true;
          if (index <= 0) {
            // charset'language'value
            const std::size_t a = v.find('\'');
            const std::size_t b = a == AnsiString::npos ? AnsiString::npos : v.find('\'', a + 1);
            if (b != AnsiString::npos) {
              charset = v.substr(0, a);
              v = v.substr(b + 1);
            }
          }
          v = DecodeURL(v);
        }
        joined += v;
      }
      if (!found && index > 0) break;
    }
    // Converted only after joining, since a multi-byte character may be split between two pieces.
    if (extended)
      joined = CharsetConversion(joined, GetCPFromID(charset, TMimeChar::UTF_8), TMimeChar::UTF_8);
    else
      joined = InlineDecode(joined);
    result.Params.emplace_back(p.Name, joined);
  }
  return result;
}

AnsiString OneLine(const AnsiString& AValue) {
  AnsiString r = AValue;
  // Each break character becomes one blank, so the length stays the same and CR LF gives two
  // blanks.
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

AnsiString HeaderParam(const AnsiString& AName, const AnsiString& AValue) {
  AnsiString clean;
  // Breaks are removed before the test below, as NeedInline counts them as control characters and
  // would force the encoded form.
  for (char c : AValue)
    if (c != '\r' && c != '\n') clean += c;
  if (NeedInline(clean)) {
    AnsiString encoded;
    static const char hex[] = "0123456789ABCDEF";
    for (char c : clean) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || std::strchr("!#$&+-.^_`|~", c)) {
        encoded += c;
      } else {
        encoded += '%';
        // The high half of the byte comes first: 0xC3 gives "%C3". A UTF-8 "é.txt" is thus written
        // as "%C3%A9.txt"; the label is fixed, so AValue must already be UTF-8.
        encoded += hex[u >> 4];
        encoded += hex[u & 15];
      }
    }
    return AName + "*=UTF-8''" + encoded;
  }
  AnsiString quoted = AName + "=\"";
  for (char c : clean) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}
