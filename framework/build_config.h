#pragma once
// Facts about the build: the release version and the two base addresses supplied as settings.

#include <string>

namespace Zel_Framework {

class BuildConfig {
 public:
  static inline const std::string version = "3.0.1";

  // Base address of the share and download web page: the run's update configuration's
  // `appUrl` (nuvo::UpdateConfig), or the
  // shipped default while that is empty.
  static const std::string& app_url();
  // Base address of the asset-bundle CDN: the update configuration's `abUrl`, or the shipped default.
  static const std::string& ab_url();

  // Set the update configuration's values (empty: back to the shipped default).
  static void SetAppUrl(std::string url);
  static void SetAbUrl(std::string url);

  static inline const std::string DefaultAppUrl = "https://www.zavurud.com/webpomragame/share/";
  static inline const std::string DefaultAbUrl = "http://cdn.zavurud.com";
};

}  // namespace Zel_Framework
