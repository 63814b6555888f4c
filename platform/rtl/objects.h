// TObject, metaclasses and the live-object registry.
//
// Every TObject registers its address in a process-wide registry when it is
// constructed and leaves it when it is destroyed.  Scripts hold objects as
// their address in a 64-bit integer; the one road back from such a number to
// an object is ObjectFromAddress, which checks the registry and the class, so
// that a freed, forged or wrong-class address raises instead of crashing.
#pragma once

#include <cstdint>
#include <exception>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/types.h"

// Set before a second thread starts to use objects or Variants, as the
// platform's BeginThread sets it: from then on the live-object registry
// takes its lock and Variants change their reference counts with locked
// instructions.  While the process has one thread, neither needs to.
inline bool IsMultiThread = false;

class TObject;
class TComponent;
class TCollection;
class TPublisher;
struct TTypeInfo;
struct TClassInfo;

using TClass = const TClassInfo*;

// The metaclass of a host class: its name, its parent and the constructors a
// metaclass reference can call (any of them may be absent).
struct TClassInfo {
  const char* ClassName = "";
  TClass Parent = nullptr;
  // constructor Create
  TObject* (*NewInstance)() = nullptr;
  // constructor Create(AOwner: TComponent) of components
  TObject* (*NewComponent)(TComponent* AOwner) = nullptr;
  // constructor Create(ACollection: TCollection) of collection items
  TObject* (*NewItem)(TCollection* ACollection) = nullptr;
  // Type information of the class (kind tkClass), published properties
  // included; made on first use (platform/rtti.h).
  const TTypeInfo* (*TypeInfoFn)() = nullptr;
  // The interfaces the class itself declares it implements (VP_IMPLEMENTS,
  // platform/rtti.h); nil when it declares none.
  const std::vector<const TTypeInfo*>& (*InterfacesFn)() = nullptr;

  bool InheritsFrom(TClass AClass) const;
  const TTypeInfo* TypeInfo() const { return TypeInfoFn ? TypeInfoFn() : nullptr; }
};

// True in builds with sanitizers: pools of memory then leave every block to
// the heap, which the sanitizers watch.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif
#else
inline constexpr bool SanitizedBuild = false;
#endif

class TObject {
 public:
  TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }

  const char* ClassName() const { return ClassType()->ClassName; }
  bool InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }

  // The release operation: the object's destroy handlers run first
  // (DoDestroyHandlers), then its script data goes, then teardown runs while
  // the object is still whole (BeforeDestruction), then the object leaves the
  // registry and is deleted.
  void Free();
  // Called by Free first, while the script's handlers bound to the object
  // (through its script data) still work: a form's or data module's
  // OnDestroy.  An exception goes on once the object is gone.
  virtual void DoDestroyHandlers() {}
  // Called by Free before any C++ destructor runs.
  virtual void BeforeDestruction() {}

  // Hook for the platform's "free notification" of non-component objects.
  bool Destroying() const { return (FWord & kDestroyingBit) != 0; }

  // The memory of small objects (up to 128 bytes): blocks of a few sizes
  // cut from chunks without the heap's bytes between them, and each thread
  // keeps the blocks of the objects it frees for its next objects of their
  // size (making and freeing many objects in turn is slow on the heap).
  // The blocks never go back to the heap.  Builds with sanitizers use the
  // heap directly, so that they see every object's life.
  static void* operator new(std::size_t ASize);
  static void operator delete(void* ABlock, std::size_t ASize) noexcept;

  // The object belongs to another object or to the platform (a process's
  // pipes, the shared encodings, the main thread's object): only its owner
  // releases it, and a script's Free is refused.
  bool OwnedElsewhere() const { return (FWord & kOwnedElsewhereBit) != 0; }
  void SetOwnedElsewhere(bool AValue) { SetBit(kOwnedElsewhereBit, AValue); }

  // The script-class data that the script core keeps for the object (its
  // own structure, at least 4-byte aligned; nil for none): when an object
  // with data goes, ScriptDataGone is called first.
  void* ScriptData() const { return reinterpret_cast<void*>(FWord & ~kFlagBits); }
  void SetScriptData(void* AData) {
    FWord = reinterpret_cast<std::uintptr_t>(AData) | (FWord & kFlagBits);
  }

 private:
  // The script data's address and, in its two low bits, the two flags: an
  // object is a virtual table and one word (many scripts make millions).
  static constexpr std::uintptr_t kDestroyingBit = 1;
  static constexpr std::uintptr_t kOwnedElsewhereBit = 2;
  static constexpr std::uintptr_t kFlagBits = kDestroyingBit | kOwnedElsewhereBit;
  void SetBit(std::uintptr_t ABit, bool AValue) { FWord = AValue ? (FWord | ABit) : (FWord & ~ABit); }
  std::uintptr_t FWord = 0;
};

// Called when an object that has script data goes: from Free (AWhole true:
// before its teardown, so that script code may still run on it; an
// exception is raised again once the object is gone) or from its destructor
// when it was deleted without Free (AWhole false: the call must not raise).
using TScriptDataGone = void (*)(TObject* AObject, bool AWhole);
inline TScriptDataGone ScriptDataGone = nullptr;

// Free an object that may be nil.
inline void FreeObject(TObject* AObject) {
  if (AObject) AObject->Free();
}
template <class T>
inline void FreeAndNil(T*& AObject) {
  T* obj = AObject;
  AObject = nullptr;
  FreeObject(obj);
}

// An owning pointer for an object released with Free (it may hold nil):
// TOwned<TStringList> list = MakeOwned<TStringList>();  The object goes with
// the pointer, also when the code that holds it returns early or raises.
struct TFreeObject {
  void operator()(TObject* AObject) const { FreeObject(AObject); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject>;
template <class T, class... A>
TOwned<T> MakeOwned(A&&... AArgs) {
  return TOwned<T>(new T(std::forward<A>(AArgs)...));
}

// The owning guard of an object a scope makes or uses and may hand over:
// frees the object (with Free; nil is allowed) when the scope ends, also by
// an exception, unless Release handed it over first.
//   auto* list = new TStringList();
//   TFreeGuard guard(list);
//   list->LoadFromFile(AName);  // raises: the list goes
//   return guard.Release();
// Unlike TOwned it lets an exception of Free itself go on, and drops it
// while another exception is on its way (the first one goes on): Free runs
// script code (OnDestroy) that may raise.
template <class T>
class TFreeGuard {
 public:
  explicit TFreeGuard(T* AObject) noexcept : FObject(AObject), FExceptions(std::uncaught_exceptions()) {}
  ~TFreeGuard() noexcept(false) {
    if (!FObject) return;
    if (std::uncaught_exceptions() == FExceptions) {
      FObject->Free();
      return;
    }
    try {
      FObject->Free();
    } catch (...) {
    }
  }
  TFreeGuard(const TFreeGuard&) = delete;
  TFreeGuard& operator=(const TFreeGuard&) = delete;
  // Hands the object over: the guard no longer frees it.
  T* Release() noexcept { return std::exchange(FObject, nullptr); }

 private:
  T* FObject;
  int FExceptions;
};

// --- Metaclass plumbing -------------------------------------------------

namespace vp_detail {
template <class T>
TObject* NewPlain() { return new T(); }
template <class T>
TObject* NewComponentOf(TComponent* AOwner) { return new T(AOwner); }
template <class T>
TObject* NewItemOf(TCollection* ACollection) { return new T(ACollection); }

// Declares a class's own published properties (see TPublisher in
// platform/rtti.h).
using TPublishFn = void (*)(TPublisher& P);
// Builds a class's type information: the parent's published properties
// followed by those APublish declares (none when it is nil).
const TTypeInfo* NewClassTypeInfo(TClass AClass, TPublishFn APublish);
template <class T, TPublishFn APublish>
const TTypeInfo* ClassTypeInfo() {
  static const TTypeInfo* const info = NewClassTypeInfo(T::StaticClass(), APublish);
  return info;
}

// Raises EInvalidCast for an object of class AActual used as an AExpected.
[[noreturn]] void RaiseInvalidCast(TClass AActual, TClass AExpected);
}  // namespace vp_detail

template <class T, vp_detail::TPublishFn APublish = nullptr>
TClassInfo MakeClassInfo(const char* AName, TClass AParent) {
  TClassInfo info;
  info.ClassName = AName;
  info.Parent = AParent;
  info.TypeInfoFn = &vp_detail::ClassTypeInfo<T, APublish>;
  if constexpr (requires { T::DeclaredInterfaces(); }) info.InterfacesFn = &T::DeclaredInterfaces;
  if constexpr (!std::is_abstract_v<T>) {
    if constexpr (std::is_constructible_v<T, TComponent*>)
      info.NewComponent = &vp_detail::NewComponentOf<T>;
    else if constexpr (std::is_constructible_v<T, TCollection*>)
      info.NewItem = &vp_detail::NewItemOf<T>;
    if constexpr (std::is_default_constructible_v<T>)
      info.NewInstance = &vp_detail::NewPlain<T>;
  }
  return info;
}

// In a class body: VP_CLASS(TFoo, TBar).  In one .cpp: VP_IMPLEMENT_CLASS(TFoo),
// or VP_IMPLEMENT_CLASS_PUBLISHED(TFoo) for a class that declares
// "static void Publish(TPublisher& P);" listing its published properties.
#define VP_CLASS(Self, Parent)                                  \
 public:                                                        \
  using inherited = Parent;                                     \
  static TClass StaticClass();                                  \
  TClass ClassType() const override { return Self::StaticClass(); }

// Functions that every start runs (the registration of classes and types)
// are kept together by the linker, so that a start reads few pages of the
// program.
#define VP_STARTUP [[gnu::hot]]

#define VP_IMPLEMENT_CLASS(Self)                                             \
  VP_STARTUP TClass Self::StaticClass() {                                               \
    static const TClassInfo info =                                           \
        MakeClassInfo<Self>(#Self, Self::inherited::StaticClass());          \
    return &info;                                                            \
  }

#define VP_IMPLEMENT_CLASS_PUBLISHED(Self)                                   \
  VP_STARTUP TClass Self::StaticClass() {                                               \
    static const TClassInfo info = MakeClassInfo<Self, &Self::Publish>(      \
        #Self, Self::inherited::StaticClass());                              \
    return &info;                                                            \
  }

// --- Live-object registry -----------------------------------------------

// The address of an object as scripts hold it (0 for nil).
inline Int64 ObjectToAddress(const TObject* AObject) {
  return static_cast<Int64>(reinterpret_cast<PtrInt>(AObject));
}
// True when the address is a live TObject.
bool IsLiveObject(const void* AAddress);
// The object at a script-held address: nil for 0; raises EAccessViolation for
// an address that is no live object and EInvalidCast when the object is not
// of AExpected (when given).
TObject* ObjectFromAddress(Int64 AAddress, TClass AExpected = nullptr);
template <class T>
T* ObjectFromAddressAs(Int64 AAddress) {
  return static_cast<T*>(ObjectFromAddress(AAddress, T::StaticClass()));
}
// Number of live objects (for leak checks in tests).
std::size_t LiveObjectCount();
// A number that changes whenever an object leaves the registry: an address
// found live stays live while the number stays the same (for caches of
// checked addresses).
std::uint64_t LiveObjectGeneration() noexcept;
