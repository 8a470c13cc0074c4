#pragma once
// Script registrations of the platform services, beside their classes, run by the platform module
// (register_platform.h).

void RegisterPlatformWrapperLua();
void RegisterGPSManagerLua();
