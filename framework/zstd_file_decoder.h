#pragma once
// Turns a downloaded zstd frame into the staged file, streaming in pieces: a compressed file on its
// own, or a delta whose reference is the installed file (the frame was made with the old bytes as
// reference prefix). The output's MD5 is computed as it is written and its size is capped, so a
// hostile frame can neither fill the disk nor pass for the listed file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/io/storage.h"

namespace Zel_Framework {

class ZstdFileDecoder {
 public:
  struct Result {
    bool ok = false;          // a whole frame was decoded into `out`
    std::string md5;          // of what was written (when ok)
    std::string error;        // what failed, for the log
    nuvo::StorageFault fault = nuvo::StorageFault::None;  // a write the disk refused
  };

  // Where the frame is: a downloaded file, or bytes downloaded into memory (`name` says where from).
  struct Frame {
    std::filesystem::path file;
    std::string_view bytes;
    std::string name;

    static Frame InFile(std::filesystem::path path) { return {path, {}, path.string()}; }
    static Frame InMemory(std::string_view data, std::string from) { return {{}, data, std::move(from)}; }
  };

  // The frame into `out` (replaced), at most `maxBytes` bytes (0: no cap).
  static Result Decompress(const Frame& frame, const std::filesystem::path& out, std::uint64_t maxBytes);
  // The delta `patch` applied to the bytes of `reference` into `out` (replaced), at most `maxBytes`.
  static Result ApplyDelta(const std::filesystem::path& reference, const Frame& patch, const std::filesystem::path& out,
                           std::uint64_t maxBytes);
};

}  // namespace Zel_Framework
