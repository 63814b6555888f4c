// Splitting a URL into its parts, as the network library of scripts does
// (the routine ParseURL): no percent-decoding, the host without the
// brackets of an IPv6 address.  (The downloads of platform/inet have a
// parser of their own, which decodes the user and password.)  And the
// percent-coding of URL text that the network library's DecodeURL and
// EncodeURL and the recoding routine RecodeStr share.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

struct TURLFields {
  AnsiString Prot = "http";
  AnsiString User;
  AnsiString Pass;
  AnsiString Host;
  AnsiString Port = "80";
  // "/" and what follows the host up to "?".
  AnsiString Path;
  // What follows "?".
  AnsiString Para;
};

// The parts of AURL: the scheme before "://" (default "http"); a user and
// password before an "@" that comes before the first "/" (split at ":");
// the host, in square brackets for an IPv6 address, and the port after ":"
// (default "80", "443" for HTTPS, "21" for FTP, the scheme compared without
// regard to case); an empty host is "localhost".  Returns what follows the
// host ("/" when nothing does), parameters included.
AnsiString SplitURL(std::string_view AURL, TURLFields& AParts);

// The value of a hexadecimal digit (either case), -1 for another character.
int HexDigitOf(char C);

// Percent-decoding: "%" and two hexadecimal digits (either case) become the
// byte they give; "%" before CR or LF is dropped with that line break (CR LF
// and LF CR are one break); any other "%" stays; a "%" among the last two
// characters ends the text there (it and what follows are dropped).
AnsiString PercentDecode(std::string_view AText);
// Percent-encoding: the bytes 0 to 32 and 127 to 255, the characters
// "%<>[\]^`{|} and those of AAlso become "%" and two upper-case hexadecimal
// digits.
AnsiString PercentEncode(std::string_view ABytes, std::string_view AAlso = {});
