// The XML reader (expat underneath): documents, fragments and DTDs into the
// DOM of platform/xml/dom.h, with the platform reader's reading rules.
//
// Reading rules, as the platform's reader applies them by default:
// - a text node made only of white space (blank, tab, CR, LF written as
//   such) is dropped; a text node that directly follows a start tag loses its
//   leading white space; white space written as a character reference stays;
// - comments, processing instructions and character-data sections are nodes
//   of their own kinds; the reader is not namespace-aware (prefixed names
//   are plain names);
// - nothing outside the document is ever loaded: an external DTD is not
//   read and a reference to an external entity stays an unexpanded entity
//   reference node; base addresses are only recorded.
// Entity declarations: refused by default (the project reader's rule); with
// AllowDTD the internal subset's entities and notations appear in the
// document type, and a reference to an internal entity in content is an
// entity-reference node holding the nodes of the entity's replacement text
// (nested references likewise), as the platform's reader builds it; the
// writer writes it back as "&name;".  References in attribute values are
// expanded into the value.  What references copy is limited as expat limits
// expansion (100 times the document, at least 8 MiB): a document that
// breaches it, or whose entities refer to themselves, is refused.
// Besides expat's own encodings (UTF-8, UTF-16, ISO-8859-1, US-ASCII), a
// document may declare any single-byte encoding that a registered decoder
// answers (RegisterDecoder).
#pragma once

#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"
#include "platform/xml/dom.h"

class TStream;

VP_EXCEPTION(EXMLReadError, Exception)

// A decoder of a single-byte encoding, as a lookup fills it: its context,
// its decode function and the clean-up of its context (either may be nil).
// Decode converts min(AInCnt, AOutCnt) bytes at AInBuf into as many UTF-16
// code units at AOutBuf, decreases both counts by what it consumed and
// produced and returns the number of units, or a negative number for
// invalid input.  The reader asks a decoder one byte at a time; a byte that
// gives no unit, a surrogate or U+0000 is malformed in a document.
using TDecodeProc = Integer (*)(void* AContext, const char* AInBuf, LongWord& AInCnt, char16_t* AOutBuf,
                                LongWord& AOutCnt);
using TCleanupProc = void (*)(void* AContext);
struct TDecoder {
  void* Context = nullptr;
  TDecodeProc Decode = nullptr;
  TCleanupProc Cleanup = nullptr;
};
// Answers whether it decodes the encoding named AEncoding (as the document
// declares it) and fills ADecoder when it does.
using TGetDecoderProc = bool (*)(const AnsiString& AEncoding, TDecoder& ADecoder);
// Decoders are asked in the order of registration, for names that the
// reader does not know itself.  Registering the same procedure again does
// nothing.
void RegisterDecoder(TGetDecoderProc AProc);

// Documents nested deeper than this are refused.
inline constexpr Integer MaxXMLDepth = 4096;
// Entities whose texts name entities nested deeper than this are refused
// (each level is read by a parser of its own).
inline constexpr Integer MaxXMLEntityDepth = 256;

struct TXMLReadOptions {
  // Accept an internal DTD subset (see above); off: entity declarations are
  // refused.
  bool AllowDTD = false;
};

// Parse errors raise EXMLReadError "In '<ABaseURI>' (line L pos P): <reason>".
TXMLDocument* ReadXMLText(std::string_view AText, const AnsiString& ABaseURI = "stream:",
                          const TXMLReadOptions& AOptions = {});
// The rest of the stream from its position.
void ReadXMLFile(TXMLDocument*& ADoc, TStream* AStream, const AnsiString& ABaseURI = "stream:",
                 const TXMLReadOptions& AOptions = {});
// A file by name (its file: address is the base URI of messages); a file that
// cannot be opened raises the stream's error.
void ReadXMLFile(TXMLDocument*& ADoc, const AnsiString& AFileName, const TXMLReadOptions& AOptions = {});

// A fragment (content: elements, text, comments... with any number of top
// elements) appended below AParentNode, a node of a document.
void ReadXMLFragmentText(TDOMNode* AParentNode, std::string_view AText, const AnsiString& ABaseURI = "stream:");
void ReadXMLFragment(TDOMNode* AParentNode, TStream* AStream, const AnsiString& ABaseURI = "stream:");
void ReadXMLFragment(TDOMNode* AParentNode, const AnsiString& AFileName);

// A DTD (declarations only) into a new document whose only child is a
// document type without a name, holding the entities and notations.
TXMLDocument* ReadDTDText(std::string_view AText, const AnsiString& ABaseURI = "stream:");
void ReadDTDFile(TXMLDocument*& ADoc, TStream* AStream, const AnsiString& ABaseURI = "stream:");
void ReadDTDFile(TXMLDocument*& ADoc, const AnsiString& AFileName);

// The bytes of a file, or the rest of a stream.
AnsiString ReadXMLSource(TStream* AStream);
AnsiString ReadXMLSource(const AnsiString& AFileName);
