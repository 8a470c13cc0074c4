#pragma once
// Script registrations of the diagnostics: ErrUploader (GetInstance, UploadErrMsg, PlayerId, Uri,
// curErrMsg, Instance) and OutLog (Log with up to 15 values, needwrite read-only), run by the
// diagnostics module (register_diagnostics.h).

void RegisterErrUploaderLua();
void RegisterOutLogLua();
