// The run-time layer's message texts, in one table.  Texts with %s/%d are
// Format patterns.
#pragma once

namespace RtlMsg {
// The table holds pointers to string literals, so nobody frees or writes to them, and inline gives
// every source file that includes the header the same constant. The compiler does not match a
// pattern against its arguments: a change to the number, order or kind of placeholders needs the
// same change wherever the text is formatted.
inline constexpr const char* SInvalidInteger = "\"%s\" is not a valid integer value";
inline constexpr const char* SInvalidFloat = "\"%s\" is an invalid float";
inline constexpr const char* SInvalidDate = "\"%s\" is not a valid date";
inline constexpr const char* SInvalidDateTime = "\"%s\" is not a valid date and time";
inline constexpr const char* SInvalidTime = "\"%s\" is not a valid time";
inline constexpr const char* SInvalidCurrency = "Invalid currency: \"%s\"";
inline constexpr const char* SInvalidDateFormat = "\"%s\" is not a valid date format";
// Takes no argument, unlike SInvalidDate, so it suits a value that has no source text to quote.
inline constexpr const char* SInvalidDateValue = "Invalid date";
// Three integers, printed without padding in the order they are passed: 2023, 2 and 30 give
// "2023-2-30 is not a valid date specification".
inline constexpr const char* SInvalidDateSpec = "%d-%d-%d is not a valid date specification";
// Four integers, again unpadded, so a last part of 7 prints as ".7" and not ".007": 25, 0, 0 and 7
// give "25:0:0.7".
inline constexpr const char* SInvalidTimeSpec = "%d:%d:%d.%d is not a valid time specification";
inline constexpr const char* SInvalidTimeStamp = "Invalid date/timestamp : \"%s\"";
inline constexpr const char* SIllegalDateFormatChar = "Illegal character in format string";
// A character the XML writer cannot write.
inline constexpr const char* SXMLIllegalChar = "Illegal character";
inline constexpr const char* SInvalidBoolean = "\"%s\" is not a valid boolean.";
// The placeholder receives the faulty pattern itself. Because it goes in as an argument, percent
// signs inside it are printed and not read as specifiers again.
inline constexpr const char* SInvalidFormat = "Invalid format specifier : \"%s\"";
inline constexpr const char* SArgumentMissing = "Missing argument in format \"%s\"";
inline constexpr const char* SInvalidArgIndex = "Invalid argument index in format \"%s\"";
inline constexpr const char* SDivByZero = "Division by zero";
inline constexpr const char* SRangeError = "Range error";
// The text for integer arithmetic; SOverflow is the floating point counterpart, just as SDivByZero
// pairs with SZeroDivide.
inline constexpr const char* SIntOverflow = "Arithmetic overflow";
inline constexpr const char* SInvalidOp = "Invalid floating point operation";
inline constexpr const char* SZeroDivide = "Floating point division by zero";
inline constexpr const char* SOverflow = "Floating point overflow";
inline constexpr const char* SUnderflow = "Floating point underflow";
inline constexpr const char* SInvalidPointer = "Invalid pointer operation";
inline constexpr const char* SInvalidCast = "Invalid type cast";
// A fixed text without an address; SNotLiveObject is the pattern that names one.
inline constexpr const char* SAccessViolation = "Access violation";
inline constexpr const char* SStackOverflow = "Stack overflow";
inline constexpr const char* SOutOfMemory = "Out of memory";
inline constexpr const char* SAbortError = "Operation aborted";
inline constexpr const char* SAssertionFailed = "Assertion failed";
inline constexpr const char* SAbstractError = "Abstract method called";
inline constexpr const char* SInvalidVarCast = "Invalid variant type cast";
inline constexpr const char* SInvalidVarOp = "Invalid variant operation";
inline constexpr const char* SVarArrayBounds = "Variant array bounds error";
inline constexpr const char* SVarArrayCreate = "Variant array cannot be created";
inline constexpr const char* SVarBadType = "Invalid variant type";
inline constexpr const char* SVarNotArray = "Variant doesn't contain an array";
inline constexpr const char* SVarOverflow = "Variant overflow";
// Both placeholders are strings, so the types go in as names and not as numeric codes, the source
// type first: "String" and "Integer" give "Could not convert variant of type (String) into type
// (Integer)". SVarTypeConvertOverflow and SVarTypeRangeCheck2 keep the same order.
inline constexpr const char* SVarTypeCouldNotConvert = "Could not convert variant of type (%s) into type (%s)";
inline constexpr const char* SVarTypeConvertOverflow = "Overflow while converting variant of type (%s) into type (%s)";
inline constexpr const char* SVarInvalid = "Invalid argument";
// SVarInvalid with a detail added after the colon; use the plain one when there is nothing to add.
inline constexpr const char* SVarInvalidOfType = "Invalid argument: %s";
// Three strings separated by single spaces, printed in the order given, so the operator belongs in
// the middle to read as an expression. SVarInvalidUnaryOp has only two places.
inline constexpr const char* SVarInvalidBinaryOp = "Invalid variant operation %s %s %s";
inline constexpr const char* SVarInvalidUnaryOp = "Invalid variant operation %s %s";
inline constexpr const char* SVarParamNotFound = "Variant Parameter not found";
inline constexpr const char* SVarArrayLocked = "Variant array locked";
inline constexpr const char* SVarUnexpected = "Unexpected variant error";
inline constexpr const char* SVarNotImplemented = "Operation not supported";
inline constexpr const char* SVarOutOfMemory = "Variant operation ran out memory";
// Names one type, while SVarTypeRangeCheck2 needs a source and a target; the two cannot be
// exchanged without changing the arguments.
inline constexpr const char* SVarTypeRangeCheck1 = "Range check error for variant of type (%s)";
inline constexpr const char* SVarTypeRangeCheck2 = "Range check error while converting variant of type (%s) into type (%s)";
// Reports the rejected index only, not the list's size: an index of -1 gives "List index (-1) out
// of bounds".
inline constexpr const char* SListIndexError = "List index (%d) out of bounds";
inline constexpr const char* SListCapacityError = "List capacity (%d) exceeded.";
inline constexpr const char* SListCountError = "List count (%d) out of bounds.";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted list";
// The reverse condition of SSortedListError: here the operation needs a sorted list, there sorting
// is what forbids it.
inline constexpr const char* SErrFindNeedsSortedList = "Cannot use find on unsorted list";
inline constexpr const char* SFCreateError = "Unable to create file \"%s\"";
inline constexpr const char* SFOpenError = "Unable to open file \"%s\"";
// The file name comes first and the reason second. The reason has no default, so a caller without
// one needs SFCreateError; SFOpenErrorEx and SFOpenError divide the same way.
inline constexpr const char* SFCreateErrorEx = "Unable to create file \"%s\": %s";
inline constexpr const char* SFOpenErrorEx = "Unable to open file \"%s\": %s";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SStreamSetSize = "Error setting stream size";
inline constexpr const char* SMemoryStreamError = "Out of memory while expanding memory stream";
inline constexpr const char* SDuplicateName = "Duplicate name: A component named \"%s\" already exists";
inline constexpr const char* SInvalidName = "\"%s\" is not a valid component name";
inline constexpr const char* SClassNotFound = "Class \"%s\" not found";
inline constexpr const char* SUnknownProperty = "Unknown property: \"%s\"";
inline constexpr const char* SInvalidPropertyValue = "Invalid value for property";
// The "$0" is literal text in front of the hexadecimal digits, so a value of 16 prints as
// "($010)".
inline constexpr const char* SDuplicateItem = "Duplicates not allowed in this list ($0%x)";
inline constexpr const char* SUnknownErrorCode = "Unknown error code: %d";
// The numeric code comes first, then the system's description, which the line break puts on a line
// of its own. SUnkOSError takes neither.
inline constexpr const char* SOSError = "System error, (OS Code %d):\n%s";
inline constexpr const char* SUnkOSError = "An operating system call failed.";
inline constexpr const char* SFileNotFound = "File not found";
inline constexpr const char* SInvalidFileName = "\"%s\" is not a valid file name.";
inline constexpr const char* SEndOfFile = "Read past end of file";
inline constexpr const char* SDiskFull = "Disk Full";
inline constexpr const char* SAccessDenied = "Access denied";
inline constexpr const char* SNoError = "No error.";
// The first three strings are joined with nothing between them, so a separator must be passed as
// one of them: "Button1", ".", "Caption" and "bad value" give "Error reading Button1.Caption: bad
// value".
inline constexpr const char* SPropertyException = "Error reading %s%s%s: %s";
inline constexpr const char* SParseError = "%s on line %d";
inline constexpr const char* SParUnterminatedString = "Unterminated string";
// The expected token comes first and the found one second, as in SParWrongTokenSymbol; swapped
// arguments still format but reverse the meaning. SParExpected serves when the found token is not
// reported.
inline constexpr const char* SParWrongTokenType = "Wrong token type: %s expected but %s found";
inline constexpr const char* SParInvalidInteger = "Invalid integer number: %s";
inline constexpr const char* SParInvalidFloat = "Invalid floating point number: %s";
inline constexpr const char* SParExpected = "Wrong token type: %s expected";
inline constexpr const char* SParWrongTokenSymbol = "Wrong token symbol: %s expected but %s found";
inline constexpr const char* SParUnterminatedBinValue = "Unterminated byte value";
inline constexpr const char* SParInvalidPropertyValue = "Invalid property value";
// Raised for a stored component text nested deeper than the reader allows.
inline constexpr const char* SParNestingTooDeep = "Objects and values nested too deeply";
inline constexpr const char* SAncestorNotFound = "Ancestor class for \"%s\" not found.";
// Takes the type as a number, unlike the variant conversion texts above, which take names.
// SErrInvalidPropertyType does the same.
inline constexpr const char* SUnsupportedPropertyVariantType = "Unsupported property variant type %d";
inline constexpr const char* SInvalidBinary = "Invalid binary value";
inline constexpr const char* SInvalidImage = "Invalid stream format";
inline constexpr const char* SReadOnlyProperty = "Property is read-only";
inline constexpr const char* SErrInvalidPropertyType = "Invalid property type from streamed property: %d";
// The same wording as SUnknownProperty under a separate name, so an edit to one does not carry
// over to the other.
inline constexpr const char* SErrPropertyNotFound = "Unknown property: \"%s\"";
inline constexpr const char* SErrUnknownEnumValue = "Unknown enumeration value: \"%s\"";
inline constexpr const char* SInvalidPropertyPath = "Invalid property path";
inline constexpr const char* SInvalidPropertyElement = "Invalid property element: \"%s\"";
inline constexpr const char* SNoComSupport = "\"%s\" has not been registered as a COM class";
inline constexpr const char* SCannotReadProperty = "Cannot read property \"%s\".";
inline constexpr const char* SCannotWriteToProperty = "Cannot write to property \"%s\".";
// The source comes first and the target second: "TBitmap" and "TStringList" give "Cannot assign a
// TBitmap to a TStringList."
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s.";
inline constexpr const char* SPropertyConvertError = "SetPropValue: Invalid Property Type %s";
// Raised by the type information routines for a property of a kind the
// operation cannot handle (the platform reads such memory blindly).
inline constexpr const char* SInvalidPropertyKind = "Invalid property type for \"%s\"";
// Raised instead of letting a component own itself or one of its owners.
inline constexpr const char* SComponentOwnerLoop = "A component cannot own itself or one of its owners";
// Text StrToInt and its kin raise (differs from SInvalidInteger above).
inline constexpr const char* SErrInvalidInteger = "\"%s\" is an invalid integer";
// Raised for an address that is no live object.
inline constexpr const char* SNotLiveObject = "Access violation: no object at address $%s";
// The XML reader's texts.
inline constexpr const char* SXMLReadError = "In '%s' (line %d pos %d): %s";
// Carries no position of its own; SXMLReadError has the places for the source, line and position,
// with a message such as this one last.
inline constexpr const char* SXMLRootMissing = "Root element is missing";
// The pattern supplies the angle brackets and the slash, so the argument is the bare element name:
// "item" gives (expected "</item>").
inline constexpr const char* SXMLEndTagMismatch = "Unmatching element end tag (expected \"</%s>\")";
inline constexpr const char* SXMLOneTopLevelElement = "Only one top-level element allowed";
inline constexpr const char* SXMLUndefinedEntity = "Reference to undefined entity '%s'";
inline constexpr const char* SXMLEncodingNotSupported = "Encoding '%s' is not supported";
// Raised instead of expanding entities a document declares itself.
inline constexpr const char* SXMLEntityDeclaration = "Entity declarations are not supported";
inline constexpr const char* SXMLTooDeep = "Elements are nested too deeply";
// Kept apart from SXMLTooDeep so that the message tells whether entities or elements passed their
// nesting limit.
inline constexpr const char* SXMLEntitiesTooDeep = "Entities are nested too deeply";
// The user-interface layer's texts.
inline constexpr const char* SInvalidHandle = "Invalid handle value";
inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";
inline constexpr const char* SCannotFocus = "Cannot focus a disabled or invisible window";
// Takes the control's name, which leaves an empty pair of quotes in the message when the name is
// empty.
inline constexpr const char* SControlHasNoParentWindow = "Control \"%s\" has no parent window";

}  // namespace RtlMsg
