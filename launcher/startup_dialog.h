#pragma once
// The notice dialogs of the start-up, by name, and the one table of their texts.

#include <string>
#include <string_view>
#include <vector>

enum class StartupDialog {
  VersionCheckNoNetwork,   // no network when the version check begins
  BuildTooOld,             // the endpoint's minimum version is above this build
  VersionCheckFailed,      // the endpoint or the remote version record could not be fetched
  VersionFileUnreadable,   // the answer or the remote version record is not a record
  PatchListNoNetwork,      // no network when the patch list is to be fetched
  PatchListFailed,         // the remote MD5 list was not fetched or cannot be read
  PatchNoNetwork,          // no network when the patch download is to begin
  PatchSizeHint,           // carrier data: the patch size, before downloading
  PatchFileFailed,         // a patch file failed three times in a row
  UnpackingFailed,         // a file could not be copied out of the package on a first run
  ScriptsBundleMissing,    // the scripts asset bundle does not load at start
  PlatformUnsupported,     // the running platform has no platform name to update for
  StorageTooSmall,         // the writable folder's file system has too little room for the patch
  StorageFailed,           // a patch file or the commit could not be written (full disk, not writable)
  BundleRepairFailed,      // an installed bundle is damaged and could not be fetched or copied again
};

// What pressing a dialog's button means to the start-up.
enum class DialogAnswer {
  Quit,     // "取消" of the failure dialogs, and the only button of the one-button dialogs
  Confirm,  // "确定": retry, or go on
};

struct DialogButton {
  std::string caption;
  DialogAnswer answer;
};

struct DialogText {
  std::string title;
  std::string message;
  std::vector<DialogButton> buttons;  // in the order shown
};

// The dialog's texts; `detail` takes the place of "{0}" in its message (the size of the size hint,
// the file the unpacking missed, the bundle or the platform name).
DialogText TextOf(StartupDialog dialog, std::string_view detail = {});

// The dialog's name as written here ("VersionCheckFailed"), for logs and the run's summary.
std::string_view NameOf(StartupDialog dialog);
