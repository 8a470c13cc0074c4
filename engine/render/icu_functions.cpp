/*
 * Fills the ICU pointers from the library whose file name carries the version of the headers in
 * the build.
 */
#include "engine/render/icu_functions.h"

#include "engine/core/on_demand_library.h"

// The name of a function after the headers' renaming macros have applied.
#define HOLDFASTS_ICU_NAME(name) HOLDFASTS_ICU_TEXT(name)
// The # operator takes its argument unexpanded, so HOLDFASTS_ICU_NAME expands it first; the text
// is then the versioned name.
#define HOLDFASTS_ICU_TEXT(name) #name

namespace nuvo {

bool IcuFunctions::Load(std::string* error) {
  static OnDemandLibrary library("the Unicode library", {"libicuuc.so." U_ICU_VERSION_SHORT},
                                 "install libicu" U_ICU_VERSION_SHORT, [](const OnDemandLibrary& l, std::string* why) {
#define HOLDFASTS_ICU_BIND(name) l.Bind(name, HOLDFASTS_ICU_NAME(name), why) &&
                                   return HOLDFASTS_ICU_FUNCTIONS(HOLDFASTS_ICU_BIND) true;
#undef HOLDFASTS_ICU_BIND
                                 });
  return library.Load(error);
}

}  // namespace nuvo
