// Words of mail headers: RFC 2047 encoded words ("=?UTF-8?B?...?=") and the
// parameters of structured headers (Content-Type, Content-Disposition) with
// RFC 2231 extended values ("filename*=UTF-8''%D0%BE...", continuations).
#pragma once

#include <utility>
#include <vector>

#include "platform/net/synachar.h"
#include "platform/rtl/types.h"

// The text with every encoded word decoded into ACP (blanks between two
// encoded words dropped); other text is taken as ADefault and converted.
AnsiString InlineDecode(const AnsiString& AValue, TMimeChar ACP = TMimeChar::UTF_8,
                        TMimeChar ADefault = TMimeChar::UTF_8);
// The text (in AFrom) as encoded words in UTF-8 when it holds anything
// outside printable ASCII, else unchanged; each word stays within the line
// length mail wants.
AnsiString InlineEncode(const AnsiString& AValue, TMimeChar AFrom = TMimeChar::UTF_8);
// Whether the text must be written as encoded words.
bool NeedInline(const AnsiString& AValue);
// An address "Name <addr>" with the name encoded when it needs it (and
// quoted when it holds specials), the address untouched.
AnsiString InlineEmail(const AnsiString& AValue);

// A structured header value "type/sub; name=value; name="quoted"": the part
// before the first ";" and the parameters (names lower-cased, values
// unquoted, RFC 2231 values decoded into UTF-8 and continuations joined).
struct THeaderParams {
  AnsiString Value;
  std::vector<std::pair<AnsiString, AnsiString>> Params;
  AnsiString Get(const AnsiString& AName) const;
};
THeaderParams ParseHeaderParams(const AnsiString& AValue);
// A parameter for a header: name="value" (quotes and backslashes escaped,
// CR and LF dropped), or name*=UTF-8''%XX... when the value is not ASCII.
AnsiString HeaderParam(const AnsiString& AName, const AnsiString& AValue);

// AValue with each CR and LF made a blank: a header value that cannot
// start a header line of its own.
AnsiString OneLine(const AnsiString& AValue);
