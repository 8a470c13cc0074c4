#pragma once
// Registers the diagnostics as scene-document types: "ErrUploader" (no fields) and "OutLog" with
// its boolean field "needwrite" (file writing, off by default). Calling again does no harm.

void RegisterDiagnosticsComponentTypes();
