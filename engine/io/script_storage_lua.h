#pragma once
// Script registrations of the key-value settings store (`Prefs`) and the file functions (`File`).
// Call before the first environment opens; calling again does nothing.

namespace nuvo {

void RegisterScriptStorageLua();

}  // namespace nuvo
