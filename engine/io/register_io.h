#pragma once
// The io module (engine/core/module.h). The scripts' own storage: Prefs and File.

#include "engine/core/module.h"

namespace nuvo {

Module IoModule();

}  // namespace nuvo
