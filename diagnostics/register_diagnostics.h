#pragma once
// The diagnostics module (engine/core/module.h). The diagnostics: the ErrUploader and OutLog
// document types and their script members.

#include "engine/core/module.h"

nuvo::Module DiagnosticsModule();
