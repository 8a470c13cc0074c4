#pragma once
// Registers the launcher's three script-visible members: OnDownloadVerFile, GetServerUrl and the
// static step routine AsyncCopyFile. Run by the launcher module (register_launcher.h).
void RegisterLaunchLua();
