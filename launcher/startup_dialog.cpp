/*
 * Turns a StartupDialog into its title, message and buttons, or into its name, by searching one
 * constant table. Each entry names a button layout, from which TextOf builds the captions together
 * with the answers they stand for. A detail given by the caller is put into the message where the
 * entry has a placeholder.
 */
#include "launcher/startup_dialog.h"

#include <array>

namespace {

constexpr std::string_view kTitle = "提示";
constexpr std::string_view kCancel = "取消";
constexpr std::string_view kOk = "确定";

enum class Buttons {
  CancelAndOk,  // "取消" quits, "确定" retries or goes on
  OkQuits,      // one "确定" that quits
};

struct Entry {
  StartupDialog dialog;
  std::string_view name;
  std::string_view message;
  Buttons buttons;
};

// Entries are found by their `dialog` field, so their order matters only for the first one, which
// doubles as the fallback. An enumerator added without an entry still compiles and shows the
// fallback's text.
constexpr std::array kDialogs = {
    Entry{StartupDialog::VersionCheckNoNetwork, "VersionCheckNoNetwork", "获取版本文件失败，请检查网络后重试~",
          Buttons::CancelAndOk},
    Entry{StartupDialog::BuildTooOld, "BuildTooOld", "您的游戏版本过低，请点击\"确认\"下载最新版本~",
          Buttons::CancelAndOk},
    Entry{StartupDialog::VersionCheckFailed, "VersionCheckFailed", "获取版本文件失败，请检查网络后重试~",
          Buttons::CancelAndOk},
    Entry{StartupDialog::VersionFileUnreadable, "VersionFileUnreadable", "获取版本文件异常，请检查网络后重试~",
          Buttons::CancelAndOk},
    Entry{StartupDialog::PatchListNoNetwork, "PatchListNoNetwork", "获取补丁列表文件失败，请检查网络后重试~",
          Buttons::CancelAndOk},
    Entry{StartupDialog::PatchListFailed, "PatchListFailed", "获取补丁列表文件失败，请检查网络后重试~",
          Buttons::CancelAndOk},
    Entry{StartupDialog::PatchNoNetwork, "PatchNoNetwork", "获取补丁文件失败，请检查网络后重试~",
          Buttons::CancelAndOk},
    Entry{StartupDialog::PatchSizeHint, "PatchSizeHint",
          "本次更新文件约为{0},点击确定即可进行下载更新，点击取消退出游戏。\n当前为非Wifi网络环境，建议使用Wifi下载。",
          Buttons::CancelAndOk},
    Entry{StartupDialog::PatchFileFailed, "PatchFileFailed", "获取补丁文件失败，请检查网络后重试~",
          Buttons::CancelAndOk},
    Entry{StartupDialog::UnpackingFailed, "UnpackingFailed",
          "解包资源失败：{0}\n请检查存储空间后重试，仍失败请重新安装游戏~", Buttons::CancelAndOk},
    Entry{StartupDialog::ScriptsBundleMissing, "ScriptsBundleMissing", "游戏脚本资源（{0}）加载失败，请重新安装游戏~",
          Buttons::OkQuits},
    Entry{StartupDialog::PlatformUnsupported, "PlatformUnsupported",
          "当前平台（{0}）不支持资源更新，请使用 Android 或 iOS 版本~", Buttons::OkQuits},
    Entry{StartupDialog::StorageTooSmall, "StorageTooSmall",
          "手机存储空间不足，本次更新需要约{0}的可用空间，请清理后点击确定重试~", Buttons::CancelAndOk},
    Entry{StartupDialog::StorageFailed, "StorageFailed",
          "保存更新文件失败，请检查手机存储空间和权限后重试~", Buttons::CancelAndOk},
    Entry{StartupDialog::BundleRepairFailed, "BundleRepairFailed",
          "资源文件（{0}）已损坏且修复失败，请检查网络后点击确定重试~", Buttons::CancelAndOk},
};

const Entry& EntryOf(StartupDialog dialog) {
  for (const Entry& entry : kDialogs)
    if (entry.dialog == dialog) return entry;
  // Reached only for a value without an entry; callers get a valid reference in any case.
  return kDialogs.front();
}

}  // namespace

DialogText TextOf(StartupDialog dialog, std::string_view detail) {
  const Entry& entry = EntryOf(dialog);
  DialogText text;
  text.title = kTitle;
  text.message = entry.message;
  // Replaces the first "{0}" only, 3 being its length: with the detail "1.50MB", "约为{0}," becomes
  // "约为1.50MB,". An empty detail just removes the placeholder, and a message without one ignores
  // the detail.
  if (const auto at = text.message.find("{0}"); at != std::string::npos) text.message.replace(at, 3, detail);
  if (entry.buttons == Buttons::CancelAndOk) {
    // This order sets the index that PatchScreen::Press takes: 0 quits, 1 confirms.
    text.buttons = {{std::string(kCancel), DialogAnswer::Quit}, {std::string(kOk), DialogAnswer::Confirm}};
  } else {
    // The caption is the same "确定" but the answer is Quit, so a press must be judged by its
    // answer, not its caption.
    text.buttons = {{std::string(kOk), DialogAnswer::Quit}};
  }
  return text;
}

std::string_view NameOf(StartupDialog dialog) { return EntryOf(dialog).name; }
