/*
 * Ties a test's side effects to object lifetime: one class owns a folder on disk, the other a log
 * receiver, and their destructors undo both. The free functions carry bytes in plain strings, so
 * zero bytes and line ends pass through files, hex text and command output unchanged. They share
 * no state and can be called in any order.
 */
#pragma once
// Shared by the framework tests: a temporary folder, captured log lines and running a command.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace holdfasts_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // The process id together with a random number keeps test programs running side by side out of
    // each other's folders.
    path_ = std::filesystem::temp_directory_path() /
            ("holdfasts-framework-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& rest = {}) const { return rest.empty() ? path_.string() : (path_ / rest).string(); }

 private:
  std::filesystem::path path_;
};

struct LogLine {
  nuvo::LogType type;
  std::string text;
};

// Records every log line while it lives.
class LogCapture {
 public:
  LogCapture() {
    // The receiver holds this object's address, so the object must stay in place until the
    // destructor removes it by id; copying is deleted for that reason.
    id_ = nuvo::Log::AddReceiver(
        [this](const std::string& text, const std::string&, nuvo::LogType type) { lines_.push_back({type, text}); });
  }
  ~LogCapture() { nuvo::Log::RemoveReceiver(id_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& Lines() const { return lines_; }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const LogLine& l : lines_)
      if (l.type == nuvo::LogType::Error) out.push_back(l.text);
    return out;
  }
  void Clear() { lines_.clear(); }

 private:
  int id_ = 0;
  std::vector<LogLine> lines_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  // A file that can't be opened reads as an empty string, just like an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a fixed command line built by the test (never from outside input) and returns its output.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  // Only standard output comes through the pipe. A failed start gives the same empty string as a
  // silent command.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

inline std::string FromHex(const std::string& hex) {
  std::string out;
  // Takes whole pairs only: "4a6" gives the single byte 0x4A, and the odd last digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

inline std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, so that bytes from 0x80 up can't give a negative index: 0xAF gives digits 10 and 15,
  // "af".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace holdfasts_test
