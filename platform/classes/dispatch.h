// Late binding and component references: the two interfaces through which
// scripts reach host objects by member name at run time, and an interface
// property that stands for a component.
//
// The platform has no OLE automation; IVpDispatch is its own small dispatch
// interface with the automation's shape (an identifier per member name, one
// Invoke with flags and an argument vector) under the GUID of IDispatch.  A
// host object that wants late-bound calls derives from it (TObject stays its
// first base); scripts hold such an object as its address like any other.
#pragma once

#include <span>

#include "platform/rtl/rtti.h"
#include "platform/rtl/variants.h"

class TComponent;

// A late-bound call failed: "OLE error <status>: <member>: <status text>".
VP_EXCEPTION(EOleError, Exception)

using HRESULT = LongInt;
using TDispID = LongInt;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = HRESULT(0x80020003);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = HRESULT(0x80020006);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = HRESULT(0x8002000E);

inline constexpr TDispID DISPID_UNKNOWN = -1;
inline constexpr TDispID DISPID_PROPERTYPUT = -3;

inline constexpr Word DISPATCH_METHOD = 1;
inline constexpr Word DISPATCH_PROPERTYGET = 2;
inline constexpr Word DISPATCH_PROPERTYPUT = 4;

// The arguments of one late-bound call, last argument first (the order of
// the platform's automation).  For a property put, Args[0] is the value and
// NamedArgs holds DISPID_PROPERTYPUT.
struct TDispParams {
  std::span<Variant> Args;
  std::span<const TDispID> NamedArgs;
};

class IVpDispatch {
  VP_INTERFACE(IVpDispatch, nullptr, {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}})
 public:
  virtual ~IVpDispatch() = default;
  // The identifier of a member name; an error status (and DISPID_UNKNOWN)
  // when the object has no such member.
  virtual HRESULT GetIDsOfNames(const UnicodeString& AName, TDispID& ADispID) = 0;
  // Calls the member, reads it (DISPATCH_METHOD | DISPATCH_PROPERTYGET) or
  // writes it (DISPATCH_PROPERTYPUT, AResult nil).  A failure is a status
  // other than S_OK.
  virtual HRESULT Invoke(TDispID ADispID, Word AFlags, const TDispParams& AParams, Variant* AResult) = 0;
};

// An interface property that refers to a component: reading it gives the
// component.
class IInterfaceComponentReference {
  VP_INTERFACE(IInterfaceComponentReference, nullptr,
               {0x3FEEC8E1, 0xE400, 0x4A24, {0xBC, 0xAC, 0x1F, 0x01, 0x47, 0x64, 0x39, 0xB1}})
 public:
  virtual ~IInterfaceComponentReference() = default;
  virtual TComponent* GetComponent() = 0;
};
