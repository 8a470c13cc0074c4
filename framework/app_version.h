#pragma once
// Zel_Framework.AppVersion: the version record stored as version.txt, as the scripts know it. Its
// bytes are written and read by framework/content_format/version_record.h.

#include "framework/content_format/version_record.h"

namespace Zel_Framework {

using AppVersion = holdfasts::content_format::VersionRecord;

}  // namespace Zel_Framework
