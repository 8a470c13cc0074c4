#pragma once
// Script registrations of the platform services, beside their classes.

void RegisterPlatformWrapperLua();
void RegisterGPSManagerLua();
// Both of the above: the registrar the runner hands to the script API.
void RegisterPlatformLua();
