#include "framework/build_config.h"

#include <utility>

#include "engine/core/host_context.h"

namespace Zel_Framework {

const std::string& BuildConfig::app_url() {
  const std::string& url = nuvo::HostContext::Current().update.appUrl;
  return url.empty() ? DefaultAppUrl : url;
}

const std::string& BuildConfig::ab_url() {
  const std::string& url = nuvo::HostContext::Current().update.abUrl;
  return url.empty() ? DefaultAbUrl : url;
}

void BuildConfig::SetAppUrl(std::string url) { nuvo::HostContext::Current().update.appUrl = std::move(url); }
void BuildConfig::SetAbUrl(std::string url) { nuvo::HostContext::Current().update.abUrl = std::move(url); }

}  // namespace Zel_Framework
