#pragma once
// The libcurl functions the HTTP facility calls, taken from the library when the first transfer
// starts (OnDemandLibrary): libcurl and the TLS, Kerberos, LDAP and SSH libraries it pulls in stay
// out of a run that never goes on the network (--help, a start with patching off).

// Plain declarations: the type-checking macros of curl.h would take the place of the calls below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <string>

#define HOLDFASTS_CURL_FUNCTIONS(X) \
  X(curl_global_init)               \
  X(curl_easy_init)                 \
  X(curl_easy_setopt)               \
  X(curl_easy_getinfo)              \
  X(curl_easy_cleanup)              \
  X(curl_easy_strerror)             \
  X(curl_slist_append)              \
  X(curl_slist_free_all)            \
  X(curl_multi_init)                \
  X(curl_multi_setopt)              \
  X(curl_multi_add_handle)          \
  X(curl_multi_remove_handle)       \
  X(curl_multi_perform)             \
  X(curl_multi_poll)                \
  X(curl_multi_info_read)           \
  X(curl_share_init)                \
  X(curl_share_setopt)

namespace nuvo {

struct CurlFunctions {
#define HOLDFASTS_CURL_POINTER(name) decltype(&::name) name = nullptr;
  HOLDFASTS_CURL_FUNCTIONS(HOLDFASTS_CURL_POINTER)
#undef HOLDFASTS_CURL_POINTER

  // Opens the library, binds every function and sets libcurl up (curl_global_init) on the first call;
  // later calls give the first call's result. Null, with what failed and what to do in `error`, when the library or a function is
  // missing.
  static const CurlFunctions* Load(std::string* error = nullptr);
  // Starts the first Load on a thread of its own and returns at once (OnDemandLibrary::LoadInBackground).
  static void LoadInBackground();
  // The functions, once Load succeeded (every transfer exists only after that).
  static const CurlFunctions& Loaded();
};

}  // namespace nuvo
