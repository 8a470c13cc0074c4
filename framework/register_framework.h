#pragma once
// The framework module (engine/core/module.h). The framework's resource classes, downloads and
// content records.

#include "engine/core/module.h"

namespace Zel_Framework {

nuvo::Module FrameworkModule();

}  // namespace Zel_Framework
