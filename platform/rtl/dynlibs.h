// Shared libraries opened at their first use rather than linked: a library
// and what it pulls in cost every start of a program that never calls it
// (mapping, relocating and binding thousands of symbols), which for the
// network clients (libcurl, OpenSSL) and archives (libzip) was most of the
// start-up of a program that does nothing.
//
// Every library opened at run time is opened the same way:
// - its header lists the functions called in an X-macro, one line each:
//   X(function), X(library, function) where one list spans several
//   libraries, or X(member, function) where the callers use short names;
// - a struct of pointers is made from the list (VP_LAZY_MEMBER,
//   VP_LAZY_MEMBER_OF, VP_LAZY_NAMED_MEMBER) and a table of TLazySymbol
//   rows in the same order (VP_LAZY_SYMBOL, VP_LAZY_SYMBOL_OF,
//   VP_LAZY_NAMED_SYMBOL);
// - OpenLazyLibrary (raises) or TryOpenLazyLibraries (reports) opens the
//   libraries and fills the struct, once, in a function-local static (a
//   library that did not open is tried again at the next call);
// - where the callers should keep writing the library's own names, object
//   macros read the struct: `#define SSL_new (OpenSSLLib().SSL_new)`.
// A library that cannot be used raises "Cannot load the <what> library
// <file>: <reason>" (LazyLibraryError); a library the program does without
// (printing, font subsetting, sound) is asked for with TryOpenLazyLibraries
// and its absence is an answer, not an error.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <span>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// The struct members and symbol rows of an X-macro list.
#define VP_LAZY_MEMBER(AFunction) decltype(&::AFunction) AFunction = nullptr;
#define VP_LAZY_SYMBOL(AFunction) vp_detail::TLazySymbol{#AFunction},
#define VP_LAZY_MEMBER_OF(ALibrary, AFunction) decltype(&::AFunction) AFunction = nullptr;
#define VP_LAZY_SYMBOL_OF(ALibrary, AFunction) vp_detail::TLazySymbol{#AFunction, ALibrary},
#define VP_LAZY_NAMED_MEMBER(AMember, AFunction) decltype(&::AFunction) AMember = nullptr;
#define VP_LAZY_NAMED_SYMBOL(AMember, AFunction) vp_detail::TLazySymbol{#AFunction},
#define VP_LAZY_OPTIONAL_SYMBOL(AMember, AFunction) vp_detail::TLazySymbol{#AFunction, 0, true},

namespace vp_detail {
// dlopen, keeping the floating-point environment as it was: a library built
// for fast arithmetic sets flush-to-zero and denormals-are-zero when it is
// loaded (libSoundTouch does), which would change every later calculation
// of the process.
void* OpenSharedLibrary(const char* AName, int AFlags);

// One library of a list: the file names to try in turn (the first that
// loads is used) and how to open it; Handle and FileName tell what opened.
// Opened libraries are kept for the life of the process, as linked ones
// are, unless their owner closes the handle (the sound libraries).
struct TLazyLibrary {
  std::vector<AnsiString> Names;
  int Flags = RTLD_NOW | RTLD_LOCAL;
  void* Handle = nullptr;
  AnsiString FileName = {};
};

// One function: its name, the index of the library in the list that has
// it, and whether the program does without it (left nil when missing).
struct TLazySymbol {
  const char* Name;
  int Library = 0;
  bool Optional = false;
};

// Why a list did not open: the index of the library, the file name it is
// known by (the first tried), and the reason (the loader's message, or "no
// function NAME").  Function is set when the library lacks a function.
struct TLazyFailure {
  int Library = -1;
  AnsiString FileName = {};
  AnsiString Reason;
  AnsiString Function;
};

// Opens the libraries of the list, all of them first, then fills APointers
// (one pointer a symbol, in ASymbols' order: the struct made from the
// list).  False, with AFailure telling the first that failed, when a
// library does not open or lacks a function that is not optional.
bool TryOpenLazyLibraries(std::span<TLazyLibrary> ALibraries, std::span<const TLazySymbol> ASymbols, void** APointers,
                          TLazyFailure& AFailure);

// "Cannot load the <what> library <file>: <reason>"; AWhat says what the
// library is for.
AnsiString LazyLibraryError(const char* AWhat, const TLazyFailure& AFailure);

// The same, filling ATable, the struct made from the list ASymbols is
// made from.
template <class T, std::size_t N>
bool TryOpenLazyLibraries(std::span<TLazyLibrary> ALibraries, const TLazySymbol (&ASymbols)[N], T& ATable,
                          TLazyFailure& AFailure) {
  static_assert(sizeof(T) == N * sizeof(void*), "a struct made from the symbols' list");
  return TryOpenLazyLibraries(ALibraries, std::span<const TLazySymbol>(ASymbols), reinterpret_cast<void**>(&ATable),
                              AFailure);
}

// The functions of a list with one library, which must open (T: the
// struct made from the list): raises E with LazyLibraryError's text when it
// does not.
//   static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_ZIP_FUNCTIONS(VP_LAZY_SYMBOL)};
//   static const TZipLib functions =
//       vp_detail::OpenLazyLibrary<TZipLib>("zip archive (libzip)", {"libzip.so.4"}, kSymbols);
template <class T, class E = Exception, std::size_t N>
T OpenLazyLibrary(const char* AWhat, std::vector<AnsiString> ANames, const TLazySymbol (&ASymbols)[N],
                  int AFlags = RTLD_NOW | RTLD_LOCAL) {
  T table;
  TLazyLibrary library{std::move(ANames), AFlags};
  TLazyFailure failure;
  if (!TryOpenLazyLibraries({&library, 1}, ASymbols, table, failure)) RaiseNew<E>(LazyLibraryError(AWhat, failure));
  return table;
}
}  // namespace vp_detail
