#pragma once
// A request a script sets up before sending: method, headers, a body to upload and a time limit.
// `Send()` starts it on the engine's Http facility and gives the HttpRequest to wait on and read
// (status, headers, text, bytes, error). Script-made: only http and https locations are fetched.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nuvo {

class HttpRequest;

class ConfigurableHttpRequest {
 public:
  // `method` is an HTTP method token (GET, POST, PUT, DELETE, HEAD, PATCH, ...); a text that is no
  // token (empty, spaces, control characters) throws std::invalid_argument.
  ConfigurableHttpRequest(std::string method, std::string url);

  const std::string& Method() const { return method_; }
  const std::string& Url() const { return url_; }
  // Sets a request header, replacing one of the same name (case-insensitive). Names must be tokens
  // and values free of line breaks: anything else throws std::invalid_argument.
  void SetRequestHeader(const std::string& name, const std::string& value);
  const std::vector<std::pair<std::string, std::string>>& RequestHeaders() const { return headers_; }
  // The body to upload (sent with any method that has one).
  void SetBody(std::string body) { body_ = std::move(body); }
  const std::string& Body() const { return body_; }
  // The whole transfer's limit in seconds; 0 (the default) keeps the facility's limits.
  void SetTimeout(double seconds);
  double Timeout() const { return timeoutSeconds_; }

  // Starts the request. Each call starts a new one with the settings as they are.
  std::shared_ptr<HttpRequest> Send() const;

 private:
  std::string method_;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string body_;
  double timeoutSeconds_ = 0;
};

}  // namespace nuvo
