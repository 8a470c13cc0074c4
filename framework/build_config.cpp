#include "framework/build_config.h"

#include <utility>

namespace Zel_Framework {
namespace {

struct Urls {
  std::string app = BuildConfig::DefaultAppUrl;
  std::string ab = BuildConfig::DefaultAbUrl;
};

Urls& State() {
  static Urls urls;
  return urls;
}

}  // namespace

const std::string& BuildConfig::app_url() { return State().app; }
const std::string& BuildConfig::ab_url() { return State().ab; }
void BuildConfig::SetAppUrl(std::string url) { State().app = std::move(url); }
void BuildConfig::SetAbUrl(std::string url) { State().ab = std::move(url); }

}  // namespace Zel_Framework
