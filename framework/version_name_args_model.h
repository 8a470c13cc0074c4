#pragma once
// The arguments of the version endpoint's request under its documented name; the record itself is
// the content protocol's (framework/content_format/version_endpoint.h).

#include "framework/content_format/version_endpoint.h"

namespace Zel_Framework {

using VersionNameArgsModel = holdfasts::content_format::VersionRequestArgs;

}  // namespace Zel_Framework
