#pragma once
// The asset bundle file layout shared by the reader and the writer (described in docs/bundle-format.md):
// a fixed header, an index section (bundle name and one entry per asset) and the payloads.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset_type.h"
#include "engine/io/bytes.h"

namespace nuvo::bundle_format {

inline constexpr std::uint8_t kMagic[8] = {'N', 'U', 'V', 'O', 'B', 'N', 'D', 'L'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 32;
// Smallest index entry: path length, name length, type, offset, size, checksum.
inline constexpr std::size_t kMinEntrySize = 4 + 4 + 4 + 8 + 8 + 4;

struct Header {
  std::uint32_t indexSize = 0;
  std::uint32_t indexCrc = 0;
  std::uint64_t fileSize = 0;
};

struct Entry {
  std::string path;
  std::string name;
  AssetType type = AssetType::TextAsset;
  std::uint64_t offset = 0;  // from the start of the file
  std::uint64_t size = 0;
  std::uint32_t crc = 0;  // CRC-32 of the payload
};

struct Index {
  std::string bundleName;
  std::vector<Entry> entries;
};

// CRC-32 (the zlib/PNG polynomial), continuing from `crc`.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// True only in fuzzing builds, which accept wrong checksums (see bundle_format.cpp).
bool ChecksumsSkipped();

// Checks the fixed header against the real file size; none with the reason on any mismatch.
std::optional<Header> ParseHeader(std::span<const std::uint8_t> header, std::uint64_t actualFileSize,
                                  std::string* error);
// Checks and reads the index section that follows the header: every length within the section,
// every payload inside the file after the index, no two payloads overlapping.
std::optional<Index> ParseIndex(const Header& header, std::span<const std::uint8_t> section, std::string* error);

// The whole file for an index whose entries' payloads are given in entry order; offsets, sizes and
// checksums are filled in here.
Bytes Serialize(const std::string& bundleName, std::vector<Entry> entries, const std::vector<Bytes>& payloads);

}  // namespace nuvo::bundle_format
