#pragma once
// The audio module (engine/core/module.h). Sound: the AudioSource and AudioListener document types
// and the sound types scripts hold.

#include "engine/core/module.h"

namespace nuvo {

Module AudioModule();

}  // namespace nuvo
