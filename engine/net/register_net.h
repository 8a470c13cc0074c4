#pragma once
// The net module (engine/core/module.h). The HTTP request scripts start and wait on.

#include "engine/core/module.h"

namespace nuvo {

Module NetModule();

}  // namespace nuvo
