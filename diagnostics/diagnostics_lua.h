#pragma once
// Script registrations of the diagnostics: ErrUploader (GetInstance, UploadErrMsg, PlayerId, Uri,
// curErrMsg, Instance) and OutLog (Log with up to 15 values, needwrite read-only). Each registers
// its class once per process; add them with ScriptApi::AddRegistrar(&RegisterDiagnosticsLua).

void RegisterErrUploaderLua();
void RegisterOutLogLua();
// Both of the above.
void RegisterDiagnosticsLua();
