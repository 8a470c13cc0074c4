#pragma once
// The version endpoint's request body under its documented name:
// {"cmd":"version","args":{"platform":"android"}}. The record is the content protocol's.

#include "framework/content_format/version_endpoint.h"
#include "framework/version_name_args_model.h"

namespace Zel_Framework {

using VersionNameCmdModel = holdfasts::content_format::VersionRequest;

}  // namespace Zel_Framework
