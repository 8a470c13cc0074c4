/*
 * Checks a bundle folder and gathers its faults as text instead of stopping at the first. The MD5
 * list drives the work: each entry goes through checks ordered from presence to digest, size,
 * bundle name and scripts, and the first that fails ends that entry. The version record is then
 * compared with the digest of the same list text, and last the folder is walked for files the list
 * does not name. Only a missing folder or an unreadable list ends the run early.
 */
#include "tools/content/content_verifier.h"

#include <set>

#include "engine/io/files.h"
#include "framework/content_format/content_names.h"
#include "framework/content_format/md5_digest.h"
#include "framework/content_format/md5_list.h"
#include "framework/content_format/version_record.h"
#include "tools/content/bundle_inspector.h"
#include "tools/content/script_checker.h"

namespace holdfasts::content {
namespace fs = std::filesystem;
using content_format::ContentNames;
using content_format::Md5Digest;
using content_format::Md5Entry;
using content_format::Md5List;

VerifyReport ContentVerifier::Verify(const fs::path& folder) {
  VerifyReport report;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    report.problems.push_back(folder.string() + " is not a folder");
    return report;
  }
  std::string error;
  const std::optional<nuvo::Bytes> list = nuvo::Files::ReadAllBytes(folder / ContentNames::Md5ListFile, &error);
  if (!list) {
    report.problems.push_back(ContentNames::Md5ListFile + ": " + error);
    return report;
  }
  // Kept as raw text because the version record names the digest of exactly these bytes, not of
  // the parsed entries.
  const std::string listText(list->begin(), list->end());
  const content_format::Md5ListReading reading = Md5List::Read(listText, content_format::Md5ListMode::Strict);
  for (const content_format::Md5ListProblem& p : reading.problems)
    report.problems.push_back(ContentNames::Md5ListFile + " " + p.Describe());
  const std::vector<Md5Entry>& entries = reading.entries;
  // Without this line an empty list would pass with zero files checked. When parsing has already
  // reported problems, they explain the missing entries.
  if (entries.empty() && reading.problems.empty()) report.problems.push_back(ContentNames::Md5ListFile + " lists no files");

  std::set<std::string> listed;
  for (const Md5Entry& e : entries) {
    // Added before the checks, so a damaged file is reported as a problem and not once more as an
    // unlisted file.
    listed.insert(e.name);
    const fs::path file = folder / e.name;
    if (!fs::is_regular_file(file, ec)) {
      report.problems.push_back(e.name + ": listed but missing");
      continue;
    }
    std::string md5;
    try {
      md5 = Md5Digest::OfFile(file);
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
      // A script that does not compile would break the game on every phone that installs it.
      const std::vector<std::string> scripts = ScriptChecker::CheckBundle(file);
      // One bundle can add several problems here, yet it is still a single file that does not
      // count as checked.
      report.problems.insert(report.problems.end(), scripts.begin(), scripts.end());
      if (!scripts.empty()) continue;
    }
    ++report.checked;
  }

  // The version record, when present, must name this list by its digest.
  const fs::path versionFile = folder / ContentNames::VersionFile;
  if (fs::exists(versionFile, ec)) {
    const std::optional<nuvo::Bytes> bytes = nuvo::Files::ReadAllBytes(versionFile, &error);
    try {
      // Thrown to the catch below, so that an unreadable, malformed or empty record is reported in
      // the same form, under the file's name.
      if (!bytes) throw std::runtime_error(error);
      std::string versionError;
      const auto version =
          content_format::VersionRecord::FromJson(std::string(bytes->begin(), bytes->end()), versionError);
      if (!versionError.empty()) throw std::runtime_error(versionError);
      if (!version) throw std::runtime_error("holds no version record");
      const std::string expected =
          Md5Digest::OfText(listText) + ContentNames::DigestSeparator + ContentNames::Md5ListFile;
      if (version->md5file != expected)
        report.problems.push_back(ContentNames::VersionFile + ": md5file is \"" + version->md5file + "\" but " +
                                  ContentNames::Md5ListFile + " has the name " + expected);
    } catch (const std::exception& ex) {
      report.problems.push_back(ContentNames::VersionFile + ": " + ex.what());
    }
  }

  const std::optional<std::vector<fs::path>> files = nuvo::Files::ListFiles(folder, true, &error);
  if (files) {
    for (const fs::path& f : *files) {
      const std::string name = fs::relative(f, folder).generic_string();
      // The list cannot hold its own digest, and the version record holds the list's, so neither
      // is noted as unlisted.
      if (name == ContentNames::Md5ListFile || name == ContentNames::VersionFile || listed.contains(name)) continue;
      report.notes.push_back(name + ": not in " + ContentNames::Md5ListFile);
    }
  }
  return report;
}

}  // namespace holdfasts::content
