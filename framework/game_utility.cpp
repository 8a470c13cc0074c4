/*
 * Implements file, folder, path, network, hash and cipher helpers over std::filesystem and the
 * engine's own functions. Inside, failures travel as exceptions: the local helpers turn the
 * engine's error texts into std::runtime_error, and the Safe methods catch them, log the path and
 * the cause, and return false or none. The listings, folder creation, DeleteDirectory and the MD5
 * methods let the exception reach their caller. The Safe methods that write or copy keep one
 * order: create the parent folder, reset the target's attributes, then replace the target.
 */
#include "framework/game_utility.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/net/network.h"
#include "framework/content_format/md5_digest.h"
#include "framework/text_cipher.h"

namespace fs = std::filesystem;

namespace {

// "{0}"-style formatting of the documented error lines.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 64);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A placeholder is exactly three characters: a brace, one digit, a brace. The bound on i + 2
    // keeps the look-ahead inside the pattern.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9') {
      const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '0');
      // A number without an argument stays as text: "{3}" with two arguments is printed as it
      // stands. Inserted text is not scanned again, so a path that contains "{1}" comes out
      // unchanged.
      if (index < args.size()) {
        out += *(args.begin() + index);
        i += 2;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

bool IsFile(const std::string& path) {
  // The error_code overload gives false for a missing or unreadable path where the other one could
  // throw. Callers use this outside their try blocks.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsDir(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The "normal" attributes of a file here: its owner may read and write it. Best effort: when the
// change is refused the operation itself reports what went wrong.
void ResetAttributes(const fs::path& path) {
  std::error_code ec;
  // symlink_status looks at the path itself, so a link is left alone, as are folders and missing
  // files. With perm_options::add the permissions already set are kept.
  if (fs::is_regular_file(fs::symlink_status(path, ec)))
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
}

void CreateParentFolder(const std::string& filePath) { GameUtility::CheckFileAndCreateDirWhenNeeded(filePath); }

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::string error;
  std::optional<nuvo::Bytes> bytes = nuvo::Files::ReadAllBytes(path, &error);
  if (!bytes) throw std::runtime_error(error);
  return std::move(*bytes);
}

// Text as stored: UTF-8, with a leading byte-order mark dropped.
std::string ReadText(const std::string& path) {
  std::string error;
  std::optional<std::string> text = nuvo::Files::ReadAllText(path, &error);
  if (!text) throw std::runtime_error(error);
  return std::move(*text);
}

// The engine's file helpers report failures as values; here they reach the caller as exceptions.
void Check(bool ok, const std::string& error) {
  if (!ok) throw std::runtime_error(error);
}

// Replaces `path` with `bytes` through a temporary file beside it.
void WriteReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string error;
  // Check takes the error text by reference, so it sees what WriteAllBytes wrote there, whichever
  // argument is evaluated first.
  Check(nuvo::Files::WriteAllBytes(path, bytes, &error), error);
}

// The span points into `text` and copies nothing, so it is valid only while that string lives
// unchanged.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Matches the whole name, byte by byte and with case. It remembers only the latest star and goes
// back to it on a mismatch. For "aab" against "*ab", the star first takes nothing, "a" matches,
// then "b" fails against the second "a"; the star then takes one character and the remaining "ab"
// matches.
bool WildcardMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for an empty run: the pattern moves on while the name stays. starN
      // marks where the text after the star is being tried.
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // Lets the star take one more character and tries the rest of the pattern from there.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so the pattern must be too, apart from trailing stars: "ab*" matches
  // "ab", "ab?" does not.
  return p == pattern.size();
}

// Every file (links to files count as files; links to folders are not followed) or folder under
// `root`, each written as `root` + "/" + its relative path, sorted as texts.
std::vector<std::string> ListUnder(const std::string& root, bool files) {
  std::string error;
  const auto found = files ? nuvo::Files::ListFiles(root, true, &error) : nuvo::Files::ListFolders(root, true, &error);
  // A folder that cannot be listed throws here, so an empty result means that nothing was found.
  Check(found.has_value(), error);
  // Avoids a double slash: the roots "res" and "res/" both give "res/a.txt".
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  std::vector<std::string> out;
  out.reserve(found->size());
  for (const fs::path& entry : *found) out.push_back(prefix + fs::relative(entry, root).generic_string());
  // The order in which a file system lists entries is not fixed; sorting gives callers the same
  // order each time.
  std::sort(out.begin(), out.end());
  return out;
}

// Being noreturn, it lets the MD5 methods end in a catch block without a return value.
[[noreturn]] void Md5Fail(const std::string& cause) { throw std::runtime_error("md5file() fail, error:" + cause); }

}  // namespace

// ---- network state ----

bool GameUtility::NetAvailable() { return nuvo::Network::Reachability() != nuvo::NetworkReachability::NotReachable; }

// Accepts one state only, whereas NetAvailable accepts each state but NotReachable.
bool GameUtility::IsWifi() {
  return nuvo::Network::Reachability() == nuvo::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// ---- path texts ----

std::string GameUtility::FormatToNuvoPath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string GameUtility::FormatToSysFilePath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// The slash is added in any case, so "a/" and "b" give "a//b".
std::string GameUtility::CombineToNuvoPath(const std::string& path1, const std::string& path2) {
  return FormatToNuvoPath(path1 + "/" + path2);
}

// Gives none for a path that does not start with the data path. Both are brought to forward
// slashes first, so a path written with backslashes is compared correctly.
std::optional<std::string> GameUtility::FullPathToAssetPath(const std::string& full_path) {
  std::string path = FormatToNuvoPath(full_path);
  const std::string dataPath = FormatToNuvoPath(nuvo::Application::DataPath());
  // The test for an empty data path also protects the loop below: an empty text is found at every
  // position and `at` would never advance.
  if (dataPath.empty() || !path.starts_with(dataPath)) return std::nullopt;
  std::string rest;
  // Removes every occurrence of the data path, not just the leading one. With "/d/Assets" as the
  // data path, "/d/Assets/x.png" leaves "/x.png", which is put after AssetsFolderName.
  for (std::size_t at = 0;;) {
    const std::size_t hit = path.find(dataPath, at);
    if (hit == std::string::npos) {
      rest.append(path, at);
      break;
    }
    rest.append(path, at, hit - at);
    at = hit + dataPath.size();
  }
  return AssetsFolderName + rest;
}

// Returns the extension with its dot, ASCII letters in lower case: "x.tar.GZ" gives ".gz". The
// result is empty for a name that ends in a dot.
std::string GameUtility::GetFileExtension(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t dot = path.rfind('.');
  // A dot before `start` belongs to a folder, so "a.b/c" has no extension. A dot at `start`
  // counts, so ".cfg" is its own extension.
  if (dot == std::string::npos || dot < start || dot + 1 == path.size()) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// ---- folder listings ----

std::optional<std::vector<std::string>> GameUtility::GetSpecifyFilesInFolder(
    const std::string& path, const std::optional<std::vector<std::string>>& extensions, bool exclude) {
  if (path.empty()) return std::nullopt;
  std::vector<std::string> files = ListUnder(path, true);
  // No list means no filter, which differs from an empty list: that one keeps nothing, or
  // everything when `exclude` is set.
  if (!extensions) return files;
  std::erase_if(files, [&](const std::string& full) {
    // Entries are compared with GetFileExtension's result, so they need the dot and lower case:
    // ".png" finds "A.PNG", while "png" and ".PNG" find nothing.
    const bool listed = std::find(extensions->begin(), extensions->end(), GetFileExtension(full)) != extensions->end();
    return exclude ? listed : !listed;
  });
  return files;
}

std::optional<std::vector<std::string>> GameUtility::GetSpecifyFilesInFolder(const std::string& path,
                                                                             const std::string& pattern) {
  if (path.empty()) return std::nullopt;
  std::vector<std::string> files = ListUnder(path, true);
  std::erase_if(files, [&](const std::string& full) {
    // Only the file's own name is matched, so the pattern cannot select by folder.
    return !WildcardMatch(fs::path(full).filename().string(), pattern);
  });
  return files;
}

std::optional<std::vector<std::string>> GameUtility::GetAllFilesInFolder(const std::string& path) {
  return GetSpecifyFilesInFolder(path);
}

std::vector<std::string> GameUtility::GetAllDirsInFolder(const std::string& path) { return ListUnder(path, false); }

// ---- folders ----

void GameUtility::CheckFileAndCreateDirWhenNeeded(const std::string& filePath) {
  if (filePath.empty()) return;
  const fs::path parent = fs::path(filePath).parent_path();
  // A bare file name has no parent part and needs no folder. Otherwise all missing levels are
  // created, and a failure throws.
  if (!parent.empty() && !fs::exists(parent)) fs::create_directories(parent);
}

// Treats the whole path as a folder, unlike CheckFileAndCreateDirWhenNeeded, which leaves off the
// last part.
void GameUtility::CheckDirAndCreateWhenNeeded(const std::string& folderPath) {
  if (folderPath.empty()) return;
  if (!fs::exists(folderPath)) fs::create_directories(folderPath);
}

void GameUtility::DeleteDirectory(const std::string& dirPath) {
  std::string error;
  Check(nuvo::Files::DeleteFolder(dirPath, &error), error);
}

// ---- safe file operations ----

bool GameUtility::SafeWriteAllBytes(const std::string& outFile, std::span<const std::uint8_t> outBytes) {
  if (outFile.empty()) return false;
  try {
    // The folder must exist first, because the replacement is written to a temporary file beside
    // the target.
    CreateParentFolder(outFile);
    ResetAttributes(outFile);
    WriteReplacing(outFile, outBytes);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeWriteAllBytes failed! path = {0} with err = {1}", {outFile, e.what()}));
    return false;
  }
}

bool GameUtility::SafeWriteAllLines(const std::string& outFile, const std::vector<std::string>& outLines) {
  if (outFile.empty()) return false;
  try {
    std::string text;
    // Each line gets a newline, the last one included: "a" and "b" are stored as "a\nb\n". An
    // empty list writes an empty file.
    for (const std::string& line : outLines) {
      text += line;
      text += '\n';
    }
    CreateParentFolder(outFile);
    ResetAttributes(outFile);
    WriteReplacing(outFile, AsBytes(text));
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeWriteAllLines failed! path = {0} with err = {1}", {outFile, e.what()}));
    return false;
  }
}

bool GameUtility::SafeWriteAllText(const std::string& outFile, const std::string& text) {
  if (outFile.empty()) return false;
  try {
    CreateParentFolder(outFile);
    ResetAttributes(outFile);
    WriteReplacing(outFile, AsBytes(text));
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeWriteAllText failed! path = {0} with err = {1}", {outFile, e.what()}));
    return false;
  }
}

std::optional<std::vector<std::uint8_t>> GameUtility::SafeReadAllBytes(const std::string& inFile) {
  // A missing file gives none without an error line; only a read that fails is logged. Callers
  // cannot tell the two apart by the result.
  if (inFile.empty() || !IsFile(inFile)) return std::nullopt;
  try {
    ResetAttributes(inFile);
    return ReadFile(inFile);
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeReadAllBytes failed! path = {0} with err = {1}", {inFile, e.what()}));
    return std::nullopt;
  }
}

std::optional<std::vector<std::string>> GameUtility::SafeReadAllLines(const std::string& inFile) {
  if (inFile.empty() || !IsFile(inFile)) return std::nullopt;
  try {
    ResetAttributes(inFile);
    return nuvo::Files::SplitLines(ReadText(inFile));
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeReadAllLines failed! path = {0} with err = {1}", {inFile, e.what()}));
    return std::nullopt;
  }
}

std::optional<std::string> GameUtility::SafeReadAllText(const std::string& inFile) {
  if (inFile.empty() || !IsFile(inFile)) return std::nullopt;
  try {
    nuvo::Log::Info("---------");
    ResetAttributes(inFile);
    std::string text = ReadText(inFile);
    // The path and the length only: a read text can hold a token or a save.
    nuvo::Log::Info(Format("SafeReadAllText path = {0}, length = {1}", {inFile, std::to_string(text.size())}));
    return text;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeReadAllText failed! path = {0} with err = {1}", {inFile, e.what()}));
    return std::nullopt;
  }
}

// Deletes the folder with its content and creates it anew, so after success it exists even if it
// was missing before. An empty path does nothing and counts as success.
bool GameUtility::SafeClearDir(const std::string& folderPath) {
  if (folderPath.empty()) return true;
  try {
    if (IsDir(folderPath)) DeleteDirectory(folderPath);
    fs::create_directories(folderPath);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeClearDir failed! path = {0} with err = {1}", {folderPath, e.what()}));
    return false;
  }
}

bool GameUtility::SafeDeleteDir(const std::string& folderPath) {
  if (folderPath.empty()) return true;
  try {
    // A folder that is already gone counts as success, so the call can be repeated.
    if (IsDir(folderPath)) DeleteDirectory(folderPath);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeDeleteDir failed! path = {0} with err: {1}", {folderPath, e.what()}));
    return false;
  }
}

bool GameUtility::SafeDeleteFile(const std::string& filePath) {
  // True means that no file is left at the path, not that one was deleted.
  if (filePath.empty() || !IsFile(filePath)) return true;
  try {
    ResetAttributes(filePath);
    fs::remove(filePath);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeDeleteFile failed! path = {0} with err: {1}", {filePath, e.what()}));
    return false;
  }
}

bool GameUtility::SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName) {
  if (sourceFileName.empty()) return false;
  // A missing source counts as success here, while SafeCopyFile returns false for it. True
  // therefore does not prove that the target exists.
  if (!IsFile(sourceFileName)) return true;
  try {
    // The rename replaces the target in one step, so the target is never missing even when the move
    // fails; deleting it first would lose it in that case.
    if (destFileName.empty()) throw std::runtime_error("empty target path");
    ResetAttributes(sourceFileName);
    ResetAttributes(destFileName);
    std::string error;
    Check(nuvo::Files::MoveFile(sourceFileName, destFileName, &error), error);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeRenameFile failed! path = {0} with err: {1}", {sourceFileName, e.what()}));
    return false;
  }
}

bool GameUtility::SafeCopyFile(const std::string& fromFile, const std::string& toFile) {
  if (fromFile.empty() || !IsFile(fromFile)) return false;
  try {
    // Thrown inside the try block so that an empty target is logged like other failures; a missing
    // source returns false without a log line.
    if (toFile.empty()) throw std::runtime_error("empty target path");
    CreateParentFolder(toFile);
    ResetAttributes(toFile);
    std::string error;
    Check(nuvo::Files::CopyFile(fromFile, toFile, &error), error);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeCopyFile failed! formFile = {0}, toFile = {1}, with err = {2}",
                            {fromFile, toFile, e.what()}));
    return false;
  }
}

// ---- hashing ----

std::string GameUtility::MD5FileByPath(const std::string& file) {
  // Any failure is thrown again with one common prefix, so callers see the same form of message
  // from both MD5 methods.
  try {
    return holdfasts::content_format::Md5Digest::OfFile(file);
  } catch (const std::exception& e) {
    Md5Fail(e.what());
  }
}

// Hashes the text in memory. DownloadVersionFile compares this digest with the one in the file
// name and the one in the release statement.
std::string GameUtility::MD5FileByContent(const std::string& content) {
  try {
    return holdfasts::content_format::Md5Digest::OfText(content);
  } catch (const std::exception& e) {
    Md5Fail(e.what());
  }
}

// ---- cipher ----

std::string GameUtility::ConductEncryption(const std::string& input, const std::string& key) {
  // Hands the cipher a view of `input`, which stays alive for the whole call. Exceptions from the
  // cipher are not caught here.
  return Zel_Framework::TextCipher::Encrypt(AsBytes(input), key);
}

// Returns bytes, not text, so the caller decides how to read them.
std::vector<std::uint8_t> GameUtility::ConductDecrypt(const std::string& decryptStr, const std::string& key) {
  return Zel_Framework::TextCipher::Decrypt(decryptStr, key);
}
