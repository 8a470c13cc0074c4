#pragma once
// The host's module list: every folder that registers document or script types
// (engine/core/module.h), each at its level. The runner, the tests that set up a whole host and the
// launcher benchmark all register through it, so they register the same types in the same order.

#include <memory>

#include "engine/core/module_list.h"

class PatchScreen;
namespace nuvo {
struct UpdateConfig;
}

namespace holdfasts {

// The list. A Launch the scenes make is made with `update` (which must outlive every Launch made)
// and writes its patch screen into `screen` (each one into a screen of its own when none is given).
nuvo::ModuleList HostModules(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen = nullptr);

// The list's script types alone, its document types left out: for a program or test that opens
// script environments without setting up a host's scenes.
nuvo::ModuleList HostScriptModules();

// Registers the list's document types now, and hands its script types to the script API, which
// registers them just before the first environment opens (luahost/script_api.h). Each host set up
// calls it; the script types are registered once per process.
void InitialiseHostModules(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen = nullptr);

}  // namespace holdfasts
