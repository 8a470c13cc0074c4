#include "framework/build_config.h"

#include <utility>

#include "framework/update_config.h"

namespace Zel_Framework {

// BuildConfig.app_url and ab_url are static members of the scripts' API: they read the update
// configuration installed for the run.

const std::string& BuildConfig::app_url() {
  const std::string& url = nuvo::UpdateConfig::Current().appUrl;
  return url.empty() ? DefaultAppUrl : url;
}

const std::string& BuildConfig::ab_url() {
  const std::string& url = nuvo::UpdateConfig::Current().abUrl;
  return url.empty() ? DefaultAbUrl : url;
}

void BuildConfig::SetAppUrl(std::string url) { nuvo::UpdateConfig::Current().appUrl = std::move(url); }
void BuildConfig::SetAbUrl(std::string url) { nuvo::UpdateConfig::Current().abUrl = std::move(url); }

}  // namespace Zel_Framework
