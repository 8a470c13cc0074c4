#pragma once
// Registers the platform services' components for scene documents: PlatformWrapper and GPSManager.

void RegisterPlatformComponentTypes();
