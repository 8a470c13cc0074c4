/*
 * Collects the settings of one HTTP request and turns them into a call on Http. Method, headers
 * and time limit are checked on entry, with std::invalid_argument for bad input. Send copies the
 * stored settings into new options, so later changes don't reach a request already started.
 */
#include "engine/net/configurable_http_request.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "engine/net/http.h"
#include "engine/net/http_request.h"

namespace nuvo {
namespace {

// RFC 9110 token characters.
bool IsToken(const std::string& text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

ConfigurableHttpRequest::ConfigurableHttpRequest(std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)) {
  if (!IsToken(method_)) throw std::invalid_argument("'" + method_ + "' is not an HTTP method");
  // Send and Http compare the method with upper-case names, so "post" must become "POST".
  std::transform(method_.begin(), method_.end(), method_.begin(), [](unsigned char c) { return std::toupper(c); });
}

void ConfigurableHttpRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (!IsToken(name)) throw std::invalid_argument("'" + name + "' is not a header name");
  // A line break would end the header early and turn the rest of the value into another header.
  if (value.find_first_of("\r\n") != std::string::npos || value.find('\0') != std::string::npos)
    throw std::invalid_argument("the value of header " + name + " holds a line break");
  for (auto& [n, v] : headers_)
    if (SameName(n, name)) {
      v = value;
      return;
    }
  headers_.emplace_back(name, value);
}

void ConfigurableHttpRequest::SetTimeout(double seconds) {
  // NaN passes a plain `< 0` test, hence the finite check.
  if (!std::isfinite(seconds) || seconds < 0) throw std::invalid_argument("a time limit is 0 or more seconds");
  timeoutSeconds_ = seconds;
}

std::shared_ptr<HttpRequest> ConfigurableHttpRequest::Send() const {
  HttpOptions options;
  options.headers = headers_;
  options.networkOnly = true;
  options.method = method_;
  if (timeoutSeconds_ > 0) {
    HttpTimeouts t = Http::DefaultTimeouts();
    // Rounded up so that 0.0004 s gives 1 ms, not 0, which libcurl takes as no limit.
    t.total = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(timeoutSeconds_ * 1000)));
    options.timeouts = t;
  }
  // A DELETE with a body also goes through Post; options.method replaces its default "POST".
  const bool sendsBody = !body_.empty() || method_ == "POST" || method_ == "PUT" || method_ == "PATCH";
  if (sendsBody) return Http::Post(url_, body_, std::move(options));
  return Http::Get(url_, std::move(options));
}

}  // namespace nuvo
