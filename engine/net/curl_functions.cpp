#include "engine/net/curl_functions.h"

#include "engine/core/on_demand_library.h"

namespace nuvo {
namespace {

CurlFunctions functions;

}  // namespace

const CurlFunctions* CurlFunctions::Load(std::string* error) {
  static OnDemandLibrary library("the HTTP library", {"libcurl.so.4"}, "install libcurl4",
                                 [](const OnDemandLibrary& l, std::string* why) {
#define HOLDFASTS_CURL_BIND(name) l.Bind(functions.name, #name, why) &&
                                   return HOLDFASTS_CURL_FUNCTIONS(HOLDFASTS_CURL_BIND) true;
#undef HOLDFASTS_CURL_BIND
                                 });
  return library.Load(error) ? &functions : nullptr;
}

const CurlFunctions& CurlFunctions::Loaded() { return functions; }

}  // namespace nuvo
