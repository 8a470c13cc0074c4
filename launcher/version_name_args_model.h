#pragma once
// The arguments of the version endpoint's request: the platform in lower case ("android", "ios").

#include <string>

#include "engine/json/json_record.h"

namespace Zel_Framework {

class VersionNameArgsModel {
 public:
  std::string platform;
  NUVO_JSON_FIELDS(VersionNameArgsModel, platform)
};

}  // namespace Zel_Framework
