#pragma once
// The media module (engine/core/module.h). Video: the VideoPlayer document type.

#include "engine/core/module.h"

namespace nuvo {

Module MediaModule();

}  // namespace nuvo
