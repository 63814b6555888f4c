// The XML writer: UTF-8 text laid out as the platform's writer lays it out.
//
// A document starts with its XML declaration (its version, encoding
// "utf-8", standalone="yes" when set); each of its children goes on a line
// of its own and a line end closes the text.  Inside an element whose first
// child is text (or a character-data section), the children follow each
// other as they are; otherwise every child other than text starts on a new
// line indented by two blanks per level, and the end tag does too unless
// the last child is text.  Line breaks inside text are written as line
// feeds.  Elements and attributes made with a namespace get the xmlns
// declarations they need where no enclosing element declares them.
// Nothing recurses: trees of any depth are written.
#pragma once

#include "platform/rtl/types.h"
#include "platform/xml/dom.h"

class TStream;

// The text of a document (see above), or of any other node and its subtree
// (an element starts with a line end, as when it is written on its own).
AnsiString WriteXMLText(const TDOMNode* ANode);
// Creates or overwrites the file.
void WriteXMLFile(const TDOMDocument* ADoc, const AnsiString& AFileName);
// Writes at the stream's position.
void WriteXMLFile(const TDOMDocument* ADoc, TStream* AStream);
void WriteXML(const TDOMNode* ANode, const AnsiString& AFileName);
void WriteXML(const TDOMNode* ANode, TStream* AStream);
