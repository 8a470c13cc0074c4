#pragma once
// The version endpoint's answer: the current version file's CDN name, the CDN base, and the limits.

#include <string>

#include "engine/json/json_record.h"

namespace Zel_Framework {

class VersionNameResultModel {
 public:
  bool ok = false;           // carried by the server; the client does not read it
  std::string version;       // "<md5>!version.txt"
  std::string url;           // CDN base address, no trailing "/"
  int minimumVer = 0;        // lowest build code version still accepted; 0 or less: no limit
  int permissionsVer = 0;    // permission version; 0 or less: none
  NUVO_JSON_FIELDS(VersionNameResultModel, ok, version, url, minimumVer, permissionsVer)
};

}  // namespace Zel_Framework
