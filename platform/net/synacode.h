// Codings of the network layer: base64, quoted-printable, UU and XX lines,
// URL percent-encoding, and the MD5 digests the mail logins use.
//
// Every decoder takes any bytes: characters outside its alphabet are
// skipped, a truncated group gives what it holds.
#pragma once

#include "platform/rtl/types.h"

AnsiString EncodeBase64(const AnsiString& AValue);
AnsiString DecodeBase64(const AnsiString& AValue);

// "=XX" for '=', control characters other than TAB and the bytes from 127
// on; ASafe also encodes the characters mail gateways change
// (!"#$@[\]^`{|}~).  Lines are not wrapped here.
AnsiString EncodeQuotedPrintable(const AnsiString& AValue, bool ASafe = false);
AnsiString EncodeSafeQuotedPrintable(const AnsiString& AValue);
// "=XX" back to bytes; "=" before a line end or at the end joins the lines.
AnsiString DecodeQuotedPrintable(const AnsiString& AValue);

// One line of a UU or XX block: the length character and the groups of at
// most 45 bytes of AValue (EncodeUU and EncodeXX take at most 45 bytes).
AnsiString EncodeUU(const AnsiString& AValue);
AnsiString DecodeUU(const AnsiString& AValue);
AnsiString EncodeXX(const AnsiString& AValue);
AnsiString DecodeXX(const AnsiString& AValue);

// "%XX" (upper-case hex) for the characters a URL cannot carry: controls,
// blanks, "%<>[\]^`{|} and the bytes from 127 on; EncodeURLElement also for
// the separators ;/?:@=&#+ so that the text fits in one element.
AnsiString EncodeURL(const AnsiString& AValue);
AnsiString EncodeURLElement(const AnsiString& AValue);
// "%XX" back to its byte ("+" stays), by the rule of PercentDecode
// (platform/rtl/urls.h): a "%" before a line break goes with the break, one
// among the last two characters ends the text.
AnsiString DecodeURL(const AnsiString& AValue);

// Digests as raw bytes.
AnsiString MD5(const AnsiString& AValue);
AnsiString HMAC_MD5(const AnsiString& AText, const AnsiString& AKey);
// Bytes as lower-case hex.
AnsiString StrToHex(const AnsiString& AValue);
