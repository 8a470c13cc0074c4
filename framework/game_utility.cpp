#include "framework/game_utility.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "engine/net/network.h"
#include "framework/content_format/md5_digest.h"

namespace fs = std::filesystem;

namespace {

// "{0}"-style formatting of the documented error lines.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 64);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9') {
      const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '0');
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

// Replaces `path` with `bytes` through a temporary file beside it.
void WriteReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
  nuvo::AtomicFile file(path);
  if (!file.Write(bytes) || !file.Commit()) throw std::runtime_error(file.Error());
}

// Copies `from` over `to` through a temporary file beside `to`: a failed copy leaves the old target,
// and copying a file onto itself keeps it.
void CopyReplacing(const std::string& from, const std::string& to) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open \"" + from + "\": " + std::strerror(errno));
  std::unique_ptr<int, void (*)(int*)> guard(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  nuvo::AtomicFile file(to);
  std::vector<std::uint8_t> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read \"" + from + "\": " + std::strerror(errno));
    }
    if (n == 0) break;
    if (!file.Write(std::span(buffer.data(), static_cast<std::size_t>(n)))) throw std::runtime_error(file.Error());
  }
  if (!file.Commit()) throw std::runtime_error(file.Error());
}

// Renames in one step, replacing the target; across file systems copies over the target, then removes the source.
void MoveReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  const int err = errno;
  if (err != EXDEV) throw std::runtime_error("cannot move to \"" + to + "\": " + std::strerror(err));
  CopyReplacing(from, to);
  if (::unlink(from.c_str()) != 0)
    throw std::runtime_error("cannot remove \"" + from + "\" after copying: " + std::strerror(errno));
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool WildcardMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Every file under `root` (links to files count as files; links to folders are not followed), sorted.
template <class Keep>
std::vector<std::string> ListFiles(const std::string& root, Keep keep) {
  std::vector<std::string> out;
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    std::string full = prefix + relative;
    if (keep(full, entry.path().filename().string())) out.push_back(std::move(full));
  }
  std::sort(out.begin(), out.end());
  return out;
}

[[noreturn]] void Md5Fail(const std::string& cause) { throw std::runtime_error("md5file() fail, error:" + cause); }

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

const EVP_CIPHER* AesEcbFor(const std::string& key) {
  switch (key.size()) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default:
      throw std::runtime_error("AES key must be 16, 24 or 32 bytes of UTF-8, got " + std::to_string(key.size()) +
                               " bytes");
  }
}

std::vector<std::uint8_t> AesEcb(bool encrypt, std::span<const std::uint8_t> input, const std::string& key) {
  const EVP_CIPHER* cipher = AesEcbFor(key);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error("AES: out of memory");
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, keyBytes, nullptr, encrypt ? 1 : 0) != 1)
    throw std::runtime_error("AES: cannot set up the cipher");
  std::vector<std::uint8_t> out(input.size() + 16);
  int written = 0;
  int total = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
    throw std::runtime_error("AES: the data could not be processed");
  total = written;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &written) != 1)
    throw std::runtime_error(encrypt ? "AES: the final block could not be padded"
                                     : "AES: bad final block (wrong key or damaged data)");
  total += written;
  out.resize(static_cast<std::size_t>(total));
  return out;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Standard alphabet, "=" padding required; blanks, tabs and line breaks are skipped.
std::vector<std::uint8_t> Base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
  if (clean.size() % 4 != 0) throw std::runtime_error("Base64: length is not a multiple of 4");
  std::size_t padding = 0;
  while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  std::vector<std::uint8_t> out;
  out.reserve(clean.size() / 4 * 3);
  std::uint32_t acc = 0;
  const std::size_t dataChars = clean.size() - padding;
  for (std::size_t i = 0; i < dataChars; ++i) {
    const int v = value(clean[i]);
    if (v < 0) throw std::runtime_error("Base64: invalid character at position " + std::to_string(i));
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(acc >> 16));
      out.push_back(static_cast<std::uint8_t>(acc >> 8));
      out.push_back(static_cast<std::uint8_t>(acc));
      acc = 0;
    }
  }
  if (padding == 1) {
    out.push_back(static_cast<std::uint8_t>(acc >> 10));
    out.push_back(static_cast<std::uint8_t>(acc >> 2));
  } else if (padding == 2) {
    out.push_back(static_cast<std::uint8_t>(acc >> 4));
  }
  return out;
}

}  // namespace

// ---- network state ----

bool GameUtility::NetAvailable() { return nuvo::Network::Reachability() != nuvo::NetworkReachability::NotReachable; }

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

std::string GameUtility::CombineToNuvoPath(const std::string& path1, const std::string& path2) {
  return FormatToNuvoPath(path1 + "/" + path2);
}

std::optional<std::string> GameUtility::FullPathToAssetPath(const std::string& full_path) {
  std::string path = FormatToNuvoPath(full_path);
  const std::string dataPath = FormatToNuvoPath(nuvo::Application::DataPath());
  if (dataPath.empty() || !path.starts_with(dataPath)) return std::nullopt;
  std::string rest;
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

std::string GameUtility::GetFileExtension(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t dot = path.rfind('.');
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
  return ListFiles(path, [&](const std::string& full, const std::string&) {
    if (!extensions) return true;
    const bool listed = std::find(extensions->begin(), extensions->end(), GetFileExtension(full)) != extensions->end();
    return exclude ? !listed : listed;
  });
}

std::optional<std::vector<std::string>> GameUtility::GetSpecifyFilesInFolder(const std::string& path,
                                                                             const std::string& pattern) {
  if (path.empty()) return std::nullopt;
  return ListFiles(path, [&](const std::string&, const std::string& name) { return WildcardMatch(name, pattern); });
}

std::optional<std::vector<std::string>> GameUtility::GetAllFilesInFolder(const std::string& path) {
  return GetSpecifyFilesInFolder(path);
}

std::vector<std::string> GameUtility::GetAllDirsInFolder(const std::string& path) {
  std::vector<std::string> out;
  const std::string prefix = path.ends_with('/') ? path : path + "/";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
    if (entry.is_directory() && !entry.is_symlink())
      out.push_back(prefix + fs::relative(entry.path(), path).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- folders ----

void GameUtility::CheckFileAndCreateDirWhenNeeded(const std::string& filePath) {
  if (filePath.empty()) return;
  const fs::path parent = fs::path(filePath).parent_path();
  if (!parent.empty() && !fs::exists(parent)) fs::create_directories(parent);
}

void GameUtility::CheckDirAndCreateWhenNeeded(const std::string& folderPath) {
  if (folderPath.empty()) return;
  if (!fs::exists(folderPath)) fs::create_directories(folderPath);
}

void GameUtility::DeleteDirectory(const std::string& dirPath) {
  // A folder's own write permission decides here whether its entries can be removed.
  std::error_code ec;
  fs::permissions(dirPath, fs::perms::owner_all, fs::perm_options::add, ec);
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(dirPath)) {
    if (entry.is_directory() && !entry.is_symlink()) {
      folders.push_back(entry.path());
    } else {
      ResetAttributes(entry.path());
      fs::remove(entry.path());
    }
  }
  for (const fs::path& folder : folders) DeleteDirectory(folder.string());
  fs::remove(dirPath);
}

// ---- safe file operations ----

bool GameUtility::SafeWriteAllBytes(const std::string& outFile, std::span<const std::uint8_t> outBytes) {
  if (outFile.empty()) return false;
  try {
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
    if (IsDir(folderPath)) DeleteDirectory(folderPath);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeDeleteDir failed! path = {0} with err: {1}", {folderPath, e.what()}));
    return false;
  }
}

bool GameUtility::SafeDeleteFile(const std::string& filePath) {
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
  if (!IsFile(sourceFileName)) return true;
  try {
    // The rename replaces the target in one step, so the target is never missing even when the move
    // fails; deleting it first would lose it in that case.
    if (destFileName.empty()) throw std::runtime_error("empty target path");
    ResetAttributes(sourceFileName);
    ResetAttributes(destFileName);
    MoveReplacing(sourceFileName, destFileName);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeRenameFile failed! path = {0} with err: {1}", {sourceFileName, e.what()}));
    return false;
  }
}

bool GameUtility::SafeCopyFile(const std::string& fromFile, const std::string& toFile) {
  if (fromFile.empty() || !IsFile(fromFile)) return false;
  try {
    if (toFile.empty()) throw std::runtime_error("empty target path");
    CreateParentFolder(toFile);
    ResetAttributes(toFile);
    CopyReplacing(fromFile, toFile);
    return true;
  } catch (const std::exception& e) {
    nuvo::Log::Error(Format("SafeCopyFile failed! formFile = {0}, toFile = {1}, with err = {2}",
                            {fromFile, toFile, e.what()}));
    return false;
  }
}

// ---- hashing ----

std::string GameUtility::MD5FileByPath(const std::string& file) {
  try {
    return holdfasts::content_format::Md5Digest::OfFile(file);
  } catch (const std::exception& e) {
    Md5Fail(e.what());
  }
}

std::string GameUtility::MD5FileByContent(const std::string& content) {
  try {
    return holdfasts::content_format::Md5Digest::OfText(content);
  } catch (const std::exception& e) {
    Md5Fail(e.what());
  }
}

// ---- cipher ----

std::string GameUtility::ConductEncryption(const std::string& input, const std::string& key) {
  return Base64Encode(AesEcb(true, AsBytes(input), key));
}

std::vector<std::uint8_t> GameUtility::ConductDecrypt(const std::string& decryptStr, const std::string& key) {
  AesEcbFor(key);  // a bad key is reported before the text is looked at
  const std::vector<std::uint8_t> cipherBytes = Base64Decode(decryptStr);
  return AesEcb(false, cipherBytes, key);
}
