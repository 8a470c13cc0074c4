#pragma once
// The version endpoint's answer under its documented name: the current version file's CDN name, the
// CDN base and the limits. The record is the content protocol's.

#include "framework/content_format/version_endpoint.h"

namespace Zel_Framework {

using VersionNameResultModel = holdfasts::content_format::VersionAnswer;

}  // namespace Zel_Framework
