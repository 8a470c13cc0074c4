/*
 * Carries out file operations for scripts and reports failures as std::runtime_error. Apart from
 * Exists, each operation first passes its paths through Require, which asks ScriptPathGuard for
 * the access that operation needs, and opens or changes files only afterwards. Whole-file reads,
 * writes, copies and moves then go to Files, whose error text Fail joins to the message;
 * appending, creating and deleting call the C or C++ library directly. No state is kept between
 * calls.
 */
#include "engine/io/script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/io/files.h"
#include "engine/io/script_path_guard.h"

namespace nuvo {
namespace {

using Access = ScriptPathGuard::Access;

// The empty check has to come first, because the guard allows an empty path. The guard's log line
// names the operation with its prefix, such as File.Copy.
void Require(const char* operation, const std::string& path, Access access) {
  if (path.empty()) throw std::runtime_error(std::string(operation) + ": the path is empty");
  if (!ScriptPathGuard::Allows(std::string("File.") + operation, path, access))
    throw std::runtime_error(path + " is outside the game's folders");
}

// Never returns, so callers may dereference their optional right after the check. An empty error
// leaves out the colon and reason.
[[noreturn]] void Fail(const std::string& what, const std::string& error) {
  throw std::runtime_error(error.empty() ? what : what + ": " + error);
}

// Gives false instead of throwing when the path cannot be queried; symbolic links are followed.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string ScriptFile::ReadAllText(const std::string& path) {
  Require("ReadAllText", path, Access::Read);
  std::string error;
  auto text = Files::ReadAllText(path, &error);
  if (!text) Fail("cannot read " + path, error);
  return std::move(*text);
}

std::vector<std::uint8_t> ScriptFile::ReadAllBytes(const std::string& path) {
  Require("ReadAllBytes", path, Access::Read);
  std::string error;
  auto bytes = Files::ReadAllBytes(path, &error);
  if (!bytes) Fail("cannot read " + path, error);
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::vector<std::string> ScriptFile::ReadAllLines(const std::string& path) {
  Require("ReadAllLines", path, Access::Read);
  std::string error;
  auto lines = Files::ReadAllLines(path, &error);
  if (!lines) Fail("cannot read " + path, error);
  return std::move(*lines);
}

void ScriptFile::WriteAllText(const std::string& path, const std::string& text) {
  Require("WriteAllText", path, Access::Write);
  std::string error;
  if (!Files::WriteAllText(path, text, &error)) Fail("cannot write " + path, error);
}

void ScriptFile::WriteAllBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  Require("WriteAllBytes", path, Access::Write);
  std::string error;
  if (!Files::WriteAllBytes(path, bytes, &error)) Fail("cannot write " + path, error);
}

void ScriptFile::WriteAllLines(const std::string& path, const std::vector<std::string>& lines) {
  Require("WriteAllLines", path, Access::Write);
  std::string error;
  if (!Files::WriteAllLines(path, lines, &error)) Fail("cannot write " + path, error);
}

void ScriptFile::AppendAllText(const std::string& path, const std::string& text) {
  Require("AppendAllText", path, Access::Write);
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) Fail("cannot open " + path, std::strerror(errno));
  // An empty text writes 0 of 0 bytes, which counts as success.
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved before fclose can overwrite errno. A full disk may show only when fclose flushes the
  // buffer; then `written` is true and the message takes the errno of the close.
  const int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) Fail("cannot append to " + path, std::strerror(written ? errno : err));
}

bool ScriptFile::Exists(const std::string& path) {
  if (path.empty()) return false;
  // Outside the game's folders a file is not there for scripts (the guard logs the refusal).
  if (!IsFile(path)) return false;
  // Asked only once a file is known to be there, so probing for missing files logs no refusals.
  return ScriptPathGuard::Allows("File.Exists", path, Access::Read);
}

void ScriptFile::Delete(const std::string& path) {
  Require("Delete", path, Access::Remove);
  std::error_code ec;
  // Needed because remove would also delete an empty folder. symlink_status does not follow a
  // final link, so a link to a folder passes and only the link is removed.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
    throw std::runtime_error("cannot delete " + path + ": it is a folder");
  std::filesystem::remove(path, ec);
  if (ec) Fail("cannot delete " + path, ec.message());
}

void ScriptFile::Copy(const std::string& from, const std::string& to, bool overwrite) {
  Require("Copy", from, Access::Read);
  Require("Copy", to, Access::Write);
  if (!IsFile(from)) throw std::runtime_error("cannot copy " + from + ": no such file");
  std::error_code ec;
  if (!overwrite && std::filesystem::exists(to, ec)) throw std::runtime_error("cannot copy to " + to + ": the file exists");
  std::string error;
  if (!Files::CopyFile(from, to, &error)) Fail("cannot copy " + from + " to " + to, error);
}

void ScriptFile::Move(const std::string& from, const std::string& to) {
  // The source needs Remove because it disappears from its place: a packaged file can be copied
  // but not moved.
  Require("Move", from, Access::Remove);
  Require("Move", to, Access::Write);
  if (!IsFile(from)) throw std::runtime_error("cannot move " + from + ": no such file");
  std::error_code ec;
  if (std::filesystem::exists(to, ec)) throw std::runtime_error("cannot move to " + to + ": the file exists");
  std::string error;
  if (!Files::MoveFile(from, to, &error)) Fail("cannot move " + from + " to " + to, error);
}

void ScriptFile::Create(const std::string& path) {
  Require("Create", path, Access::Write);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Fail("cannot create " + path, std::strerror(errno));
  std::fclose(f);
}

}  // namespace nuvo
