#pragma once
// The ui module (engine/core/module.h). The UI controls: their document types and their script
// types (events, controls, PointerEventData).

#include "engine/core/module.h"

namespace nuvo {

Module UiModule();

}  // namespace nuvo
