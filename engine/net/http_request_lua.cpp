// Script registration of HttpRequest, the simple request of the scripts: a GET that a script
// starts, waits on and reads, and the finished request the download manager hands out. The
// lower-case names are the scripts' own; the capitalised read properties are the ones scripts use
// on the download manager's requests, so either kind of script reads a request the same way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/lua/lua_class.h"
#include "engine/net/configurable_http_request.h"
#include "engine/net/http.h"
#include "engine/net/http_request.h"
#include "engine/net/net_lua.h"

namespace nuvo {
namespace {

const auto Status = [](const HttpRequest& r) -> std::int64_t { return static_cast<std::int64_t>(r.StatusCode()); };

const auto Body = [](const HttpRequest& r) {
  const auto bytes = r.Bytes();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
};

}  // namespace

void RegisterHttpRequestLua() {
  LuaClass<ConfigurableHttpRequest>("ConfigurableHttpRequest")
      .NoConstruction()
      .Property("method", &ConfigurableHttpRequest::Method)
      .Property("url", &ConfigurableHttpRequest::Url)
      .Property("body", &ConfigurableHttpRequest::Body, &ConfigurableHttpRequest::SetBody)
      .Property("timeout", &ConfigurableHttpRequest::Timeout, &ConfigurableHttpRequest::SetTimeout)
      .Method("SetRequestHeader", &ConfigurableHttpRequest::SetRequestHeader)
      .Method("Send", &ConfigurableHttpRequest::Send);

  LuaClass<HttpRequest> cls("HttpRequest");
  // An AsyncOperation to the step scheduler: IsDone() and Progress() come from there.
  cls.Base<AsyncOperation>();
  // The script's handle owns the request: dropping every handle (and every wait on it) aborts
  // the transfer.
  cls.NoConstruction()
      .StaticMethod("Get",
                    [](const std::string& url) -> std::shared_ptr<HttpRequest> {
                      return Http::Get(url, {.networkOnly = true});  // a script's transfer: http(s) only
                    })
      .Method("Abort", &HttpRequest::Abort)
      .Property("url", &HttpRequest::Url)
      .Property("isDone", &HttpRequest::IsDone)
      .Property("progress", &HttpRequest::DownloadProgress)
      .Property("status", Status)
      .Property("isNetworkError", &HttpRequest::IsNetworkError)
      .Property("error", &HttpRequest::Error)
      .Property("text", &HttpRequest::Text)
      .Property("bytes", Body)
      .Property("Url", &HttpRequest::Url)
      .Property("StatusCode", Status)
      .Property("IsNetworkError", &HttpRequest::IsNetworkError)
      .Property("Error", &HttpRequest::Error)
      .Property("DownloadProgress", &HttpRequest::DownloadProgress)
      .Property("Text", &HttpRequest::Text)
      .Property("Bytes", Body)
      .Method("GetResponseHeader",
              [](const HttpRequest& r, const std::string& name) { return r.ResponseHeader(name); })
      .StaticMethod("New", [](const std::string& method, const std::string& url) {
        return std::make_shared<ConfigurableHttpRequest>(method, url);
      })
      .Hide("movie")
      .Hide("GetMovieTexture");
}

}  // namespace nuvo
