#pragma once
// The components module (engine/core/module.h). The game's UI components: their document types and
// script members.

#include "engine/core/module.h"

nuvo::Module ComponentsModule();
