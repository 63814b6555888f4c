// Run-time texts of the script core (the compiler's message table is in
// vpCompilmsg).  Texts with %s/%d are Format patterns.
#pragma once

namespace VpMsg {
inline constexpr const char* SInvalidEnumValue = "Недопустимое значение для перечисления ";
inline constexpr const char* STypeObjectNil = " type object = nil";
inline constexpr const char* SRecordSizeMismatch = "Invalid type cast: a record of %d bytes where %d bytes are expected";
inline constexpr const char* SNotAScriptRecord = "Invalid type cast: the value is no record of this type";
inline constexpr const char* SEmptyCharacter = "Range error: an empty string is no character";
inline constexpr const char* SNilMethodCall = "Access violation: method %s called on nil";
inline constexpr const char* SNilMember = "Access violation: member %s of nil";
inline constexpr const char* SScriptClassMismatch = "Invalid type cast: %s is not %s";
inline constexpr const char* SNoDispatch = " не содержит интерфейс IDispatch";
inline constexpr const char* SNestedCallEnded =
    "Access violation: %s is nested in a call that has ended";
inline constexpr const char* SNoInstanceMember = "Invalid type cast: the object has no member %s";
}  // namespace VpMsg
