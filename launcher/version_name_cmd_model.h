#pragma once
// The version endpoint's request body: {"cmd":"version","args":{"platform":"android"}}.

#include <string>

#include "engine/json/json_record.h"
#include "launcher/version_name_args_model.h"

namespace Zel_Framework {

class VersionNameCmdModel {
 public:
  std::string cmd = "version";
  VersionNameArgsModel args;
  NUVO_JSON_FIELDS(VersionNameCmdModel, cmd, args)
};

}  // namespace Zel_Framework
