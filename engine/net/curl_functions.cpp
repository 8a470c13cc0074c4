#include "engine/net/curl_functions.h"

#include "engine/core/on_demand_library.h"

namespace nuvo {
namespace {

CurlFunctions functions;

// Binds every function, then sets libcurl up (and the TLS library under it) once for the process.
OnDemandLibrary& Library() {
  static OnDemandLibrary library("the HTTP library", {"libcurl.so.4"}, "install libcurl4",
                                 [](const OnDemandLibrary& l, std::string* why) {
#define HOLDFASTS_CURL_BIND(name) l.Bind(functions.name, #name, why) &&
                                   if (!(HOLDFASTS_CURL_FUNCTIONS(HOLDFASTS_CURL_BIND) true)) return false;
#undef HOLDFASTS_CURL_BIND
                                   functions.curl_global_init(CURL_GLOBAL_DEFAULT);
                                   return true;
                                 });
  return library;
}

}  // namespace

const CurlFunctions* CurlFunctions::Load(std::string* error) { return Library().Load(error) ? &functions : nullptr; }

void CurlFunctions::LoadInBackground() { Library().LoadInBackground(); }

const CurlFunctions& CurlFunctions::Loaded() { return functions; }

}  // namespace nuvo
