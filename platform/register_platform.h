#pragma once
// The platform module (engine/core/module.h). The platform services: the PlatformWrapper and
// GPSManager document types and script members (after capture's, whose component PlatformWrapper's
// members take).

#include "engine/core/module.h"

nuvo::Module PlatformModule();
