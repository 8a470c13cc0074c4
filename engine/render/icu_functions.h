#pragma once
// The ICU functions the line breaker calls, taken from the library when the first paragraph is
// broken into lines (OnDemandLibrary): a run that lays out no text loads neither libicuuc nor its
// 30 MB data library.
//
// ICU names its functions after its version (ubrk_open is ubrk_open_72): the headers' macros give
// both the pointers' names and the names looked up, so the build's ICU version is the one opened.
// Each function is a pointer of that name in namespace nuvo, hiding the library's declaration there
// (as in gles_functions.h); the pointers are set once, by the first Load.

#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utypes.h>

#include <string>

#define HOLDFASTS_ICU_FUNCTIONS(X) \
  X(ubrk_open)                     \
  X(ubrk_setUText)                 \
  X(ubrk_next)                     \
  X(utext_openUTF8)                \
  X(utext_close)                   \
  X(u_errorName)

namespace nuvo {

#define HOLDFASTS_ICU_POINTER(name) inline decltype(&::name) name = nullptr;
HOLDFASTS_ICU_FUNCTIONS(HOLDFASTS_ICU_POINTER)
#undef HOLDFASTS_ICU_POINTER

struct IcuFunctions {
  // Opens libicuuc of the build's version and binds every function on the first call; later calls
  // give the first call's result. False, with what failed and what to do in `error`, when the
  // library or a function is missing.
  static bool Load(std::string* error = nullptr);
};

}  // namespace nuvo
