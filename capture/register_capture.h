#pragma once
// The capture module (engine/core/module.h). Screen capture: the ScreenCapture document type, its
// script members and CaptureMethod.

#include "engine/core/module.h"

nuvo::Module CaptureModule();
