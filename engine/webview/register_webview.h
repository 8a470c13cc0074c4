#pragma once
// The webview module (engine/core/module.h). The web view and its records (after the UI's and the
// render module's types its members take).

#include "engine/core/module.h"

namespace nuvo {

Module WebViewModule();

}  // namespace nuvo
