/*
 * Keeps one process-wide pointer to the current context, which Use objects set and restore like a
 * stack, so they must end in reverse order.
 */
#include "engine/core/host_context.h"

namespace nuvo {
namespace {

HostContext*& Installed() {
  static HostContext* installed = nullptr;
  return installed;
}

}  // namespace

HostContext& HostContext::Current() {
  static HostContext fallback;
  HostContext* installed = Installed();
  return installed != nullptr ? *installed : fallback;
}

HostContext::Use::Use(HostContext& context) : previous_(Installed()) { Installed() = &context; }

HostContext::Use::~Use() { Installed() = previous_; }

}  // namespace nuvo
