#include "tools/content/content_verifier.h"

#include <set>

#include "engine/io/files.h"
#include "framework/app_version.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "tools/content/bundle_inspector.h"
#include "tools/content/md5_list.h"

namespace holdfasts::content {
namespace fs = std::filesystem;
using Zel_Framework::GameConfig;

VerifyReport ContentVerifier::Verify(const fs::path& folder) {
  VerifyReport report;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    report.problems.push_back(folder.string() + " is not a folder");
    return report;
  }
  std::string error;
  const std::optional<nuvo::Bytes> list = nuvo::Files::ReadAllBytes(folder / GameConfig::MD5FileName, &error);
  if (!list) {
    report.problems.push_back(GameConfig::MD5FileName + ": " + error);
    return report;
  }
  const std::string listText(list->begin(), list->end());
  std::vector<std::string> parseProblems;
  const std::vector<Md5Entry> entries = Md5List::Parse(listText, parseProblems);
  for (const std::string& p : parseProblems) report.problems.push_back(GameConfig::MD5FileName + " " + p);
  if (entries.empty() && parseProblems.empty()) report.problems.push_back(GameConfig::MD5FileName + " lists no files");

  std::set<std::string> listed;
  for (const Md5Entry& e : entries) {
    listed.insert(e.name);
    const fs::path file = folder / e.name;
    if (!fs::is_regular_file(file, ec)) {
      report.problems.push_back(e.name + ": listed but missing");
      continue;
    }
    std::string md5;
    try {
      md5 = GameUtility::MD5FileByPath(file.string());
    } catch (const std::exception& ex) {
      report.problems.push_back(e.name + ": " + ex.what());
      continue;
    }
    if (md5 != e.md5) {
      report.problems.push_back(e.name + ": MD5 " + md5 + " differs from the listed " + e.md5 + " (modified or damaged)");
      continue;
    }
    const std::int32_t kb = Md5List::KiloBytes(fs::file_size(file, ec));
    if (kb != e.size) {
      report.problems.push_back(e.name + ": " + std::to_string(kb) + " KB, listed as " + std::to_string(e.size) + " KB");
      continue;
    }
    if (BundleInspector::LooksLikeBundleName(e.name)) {
      const std::string problem = BundleInspector::CheckBundle(file, e.name);
      if (!problem.empty()) {
        report.problems.push_back(e.name + ": " + problem);
        continue;
      }
    }
    ++report.checked;
  }

  // The version record, when present, must name this list by its digest.
  const fs::path versionFile = folder / GameConfig::VersionName;
  if (fs::exists(versionFile, ec)) {
    const std::optional<nuvo::Bytes> bytes = nuvo::Files::ReadAllBytes(versionFile, &error);
    try {
      if (!bytes) throw std::runtime_error(error);
      const auto version = Zel_Framework::AppVersion::FromJson(std::string(bytes->begin(), bytes->end()));
      if (!version) throw std::runtime_error("holds no version record");
      const std::string expected =
          GameUtility::MD5FileByContent(listText) + GameConfig::SeparatorPattern + GameConfig::MD5FileName;
      if (version->md5file != expected)
        report.problems.push_back(GameConfig::VersionName + ": md5file is \"" + version->md5file + "\" but " +
                                  GameConfig::MD5FileName + " has the name " + expected);
    } catch (const std::exception& ex) {
      report.problems.push_back(GameConfig::VersionName + ": " + ex.what());
    }
  }

  const std::optional<std::vector<fs::path>> files = nuvo::Files::ListFiles(folder, true, &error);
  if (files) {
    for (const fs::path& f : *files) {
      const std::string name = fs::relative(f, folder).generic_string();
      if (name == GameConfig::MD5FileName || name == GameConfig::VersionName || listed.contains(name)) continue;
      report.notes.push_back(name + ": not in " + GameConfig::MD5FileName);
    }
  }
  return report;
}

}  // namespace holdfasts::content
