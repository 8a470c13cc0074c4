#pragma once
// Registers the launcher's three script-visible members: OnDownloadVerFile, GetServerUrl and the
// static step routine AsyncCopyFile. Once per process; later calls do nothing.
void RegisterLaunchLua();
