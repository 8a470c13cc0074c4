#pragma once
// Script registrations of the key-value settings store (`Prefs`) and the file functions (`File`).
// Run by the io module (register_io.h).

namespace nuvo {

void RegisterScriptStorageLua();

}  // namespace nuvo
