/*
 * Reads and writes the bundle layout: a fixed header, an index section, then the payloads back to
 * back. A reader calls ParseHeader first and hands its result to ParseIndex with the index bytes,
 * which refuses entries that do not fit the file. Serialize produces the same layout, so a change
 * to the fields or their order must be made on both sides. Payload checksums are stored in the
 * entries but not compared here.
 */
#include "engine/assets/bundle_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace nuvo::bundle_format {
namespace {

// Fuzzing builds skip the checksums so that mutated inputs reach the structural checks behind them.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kSkipChecksums = true;
#else
constexpr bool kSkipChecksums = false;
#endif

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// Assembles the value byte by byte, so the result does not depend on the machine's byte order or
// on alignment. The bytes 01 02 00 00 give 1 + 2 * 256 = 513. The caller must make sure that four
// bytes are there.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

std::uint64_t Le64(const std::uint8_t* p) { return std::uint64_t{Le32(p)} | (std::uint64_t{Le32(p + 4)} << 32); }

void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Put64(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Texts are stored as a 32-bit length followed by the bytes, without a terminator; Cursor::Text
// reads the same form.
void PutText(Bytes& out, const std::string& text) {
  Put32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Reads the index section front to back; every read is checked against what is left.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // pos_ moves only after a check against this value, so it never passes the end and the
  // subtraction cannot wrap.
  std::size_t Left() const { return bytes_.size() - pos_; }
  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    v = Le32(bytes_.data() + pos_);
    pos_ += 4;
    return true;
  }
  bool U64(std::uint64_t& v) {
    if (Left() < 8) return false;
    v = Le64(bytes_.data() + pos_);
    pos_ += 8;
    return true;
  }
  bool Text(std::string& text) {
    std::uint32_t length = 0;
    // Comparing the length with what is left avoids adding it to the position, which could
    // overflow. On failure the length may already be consumed, so a caller has to give up, as
    // ParseIndex does.
    if (!U32(length) || length > Left()) return false;
    text.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

bool ChecksumsSkipped() { return kSkipChecksums; }

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // zlib's CRC-32 (the same polynomial), fed in pieces its 32-bit length can take.
  uLong value = crc;
  while (!bytes.empty()) {
    // Passing the running value back in gives the same result as a single call over all the bytes.
    // In the same way a caller can continue from an earlier result through the crc argument.
    const std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
    value = ::crc32(value, bytes.data(), static_cast<uInt>(n));
    bytes = bytes.subspan(n);
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<Header> ParseHeader(std::span<const std::uint8_t> bytes, std::uint64_t actualFileSize,
                                  std::string* error) {
  // Both sizes matter: the span must hold the fields read below, and the real file size is used in
  // a subtraction further down.
  if (bytes.size() < kHeaderSize || actualFileSize < kHeaderSize) {
    SetError(error, "file too short for a bundle header (" + std::to_string(actualFileSize) + " bytes)");
    return std::nullopt;
  }
  if (std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
    SetError(error, "not an asset bundle (bad magic)");
    return std::nullopt;
  }
  const std::uint32_t version = Le32(bytes.data() + 8);
  if (version != kVersion) {
    SetError(error, "unsupported bundle format version " + std::to_string(version) + " (this build reads " +
                        std::to_string(kVersion) + ")");
    return std::nullopt;
  }
  if (Le32(bytes.data() + 12) != 0) {
    SetError(error, "unknown flags in bundle header");
    return std::nullopt;
  }
  Header header;
  // Fixed positions, matching the order Serialize writes: version at 8, flags at 12, index size at
  // 16, index checksum at 20, file size at 24.
  header.indexSize = Le32(bytes.data() + 16);
  header.indexCrc = Le32(bytes.data() + 20);
  header.fileSize = Le64(bytes.data() + 24);
  if (header.fileSize != actualFileSize) {
    SetError(error, "file is " + std::to_string(actualFileSize) + " bytes but its header says " +
                        std::to_string(header.fileSize) + " (truncated or damaged)");
    return std::nullopt;
  }
  // The subtraction cannot wrap, because the file was found to be at least a header long.
  if (header.indexSize > actualFileSize - kHeaderSize) {
    SetError(error, "index size " + std::to_string(header.indexSize) + " runs past the end of the file");
    return std::nullopt;
  }
  return header;
}

std::optional<Index> ParseIndex(const Header& header, std::span<const std::uint8_t> section, std::string* error) {
  if (section.size() != header.indexSize) {
    SetError(error, "index section is incomplete");
    return std::nullopt;
  }
  // The checksum comes before any parsing, so accidental damage is reported as such and not as
  // some odd field error.
  if (Crc32(section) != header.indexCrc && !kSkipChecksums) {
    SetError(error, "index checksum mismatch (damaged file)");
    return std::nullopt;
  }
  Cursor cursor(section);
  Index index;
  std::uint32_t count = 0;
  if (!cursor.Text(index.bundleName) || index.bundleName.empty()) {
    SetError(error, "bundle name missing or longer than the index");
    return std::nullopt;
  }
  // Bounds the count by the smallest space its entries could take, before the resize below.
  // Otherwise a damaged count near four billion in a tiny index would cause a huge allocation.
  if (!cursor.U32(count) || count > cursor.Left() / kMinEntrySize) {
    SetError(error, "asset count " + std::to_string(count) + " does not fit in the index");
    return std::nullopt;
  }
  const std::uint64_t payloadStart = kHeaderSize + std::uint64_t{header.indexSize};
  index.entries.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry& e = index.entries[i];
    std::uint32_t type = 0;
    if (!cursor.Text(e.path) || !cursor.Text(e.name) || !cursor.U32(type) || !cursor.U64(e.offset) ||
        !cursor.U64(e.size) || !cursor.U32(e.crc)) {
      SetError(error, "index entry " + std::to_string(i) + " runs past the end of the index");
      return std::nullopt;
    }
    // The number is not checked against the known types, so an entry of an unknown type is still
    // listed.
    e.type = static_cast<AssetType>(type);
    if (e.path.empty()) {
      SetError(error, "index entry " + std::to_string(i) + " has an empty asset path");
      return std::nullopt;
    }
    // offset + size may not wrap: compare against what is left after the offset.
    if (e.offset < payloadStart || e.offset > header.fileSize || e.size > header.fileSize - e.offset) {
      // With a file of 1000 bytes, offset 900 and size 101 end up here, as only 100 bytes are
      // left. An empty payload exactly at the end of the file is accepted.
      SetError(error, "asset \"" + e.path + "\" lies outside the payload area (offset " + std::to_string(e.offset) +
                          ", size " + std::to_string(e.size) + ")");
      return std::nullopt;
    }
  }
  if (cursor.Left() != 0) {
    SetError(error, "unexpected bytes after the last index entry");
    return std::nullopt;
  }
  // Overlaps show between neighbours in offset order; the writer puts the payloads in entry order,
  // so that order is sorted already and needs no copy.
  const auto byOffset = [&](std::size_t a, std::size_t b) { return index.entries[a].offset < index.entries[b].offset; };
  std::vector<std::size_t> order;
  // An empty order means that the entries already lie in offset order. The first entry that starts
  // before its predecessor fills and sorts it, which also ends this loop.
  for (std::size_t k = 1; k < count && order.empty(); ++k) {
    if (byOffset(k, k - 1)) {
      order.resize(count);
      std::iota(order.begin(), order.end(), std::size_t{0});
      std::sort(order.begin(), order.end(), byOffset);
    }
  }
  for (std::size_t k = 1; k < count; ++k) {
    const Entry& prev = index.entries[order.empty() ? k - 1 : order[k - 1]];
    const Entry& next = index.entries[order.empty() ? k : order[k]];
    if (prev.size > 0 && next.size > 0 && prev.offset + prev.size > next.offset) {
      SetError(error, "payloads of \"" + prev.path + "\" and \"" + next.path + "\" overlap");
      return std::nullopt;
    }
  }
  return index;
}

// payloads[i] belongs to entries[i], so both lists need the same length and order. Offsets, sizes
// and checksums passed in with the entries are overwritten.
Bytes Serialize(const std::string& bundleName, std::vector<Entry> entries, const std::vector<Bytes>& payloads) {
  // The index size does not depend on the offsets, so it is measured first.
  std::size_t indexSize = 4 + bundleName.size() + 4;
  // The fixed part of an entry is two text lengths, type, offset, size and checksum: 4 + 4 + 4 + 8
  // + 8 + 4 = 32 bytes. If kMinEntrySize did not match what the loop below writes, every payload
  // offset would be wrong.
  for (const Entry& e : entries) indexSize += kMinEntrySize + e.path.size() + e.name.size();
  std::uint64_t offset = kHeaderSize + indexSize;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].offset = offset;
    entries[i].size = payloads[i].size();
    entries[i].crc = Crc32(payloads[i]);
    // Payloads follow each other without padding: sizes 10, 0 and 5 start at P, P + 10 and P + 10.
    // After the last one the offset is P + 15, the size of the whole file, which the header then
    // records.
    offset += payloads[i].size();
  }
  Bytes section;
  section.reserve(indexSize);
  PutText(section, bundleName);
  Put32(section, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    PutText(section, e.path);
    PutText(section, e.name);
    Put32(section, static_cast<std::uint32_t>(e.type));
    Put64(section, e.offset);
    Put64(section, e.size);
    Put32(section, e.crc);
  }
  Bytes out;
  out.reserve(static_cast<std::size_t>(offset));
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  Put32(out, kVersion);
  // The flags field; ParseHeader refuses anything but zero.
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(section.size()));
  // Taken once the entries are complete, so the index checksum also covers the payload offsets and
  // checksums.
  Put32(out, Crc32(section));
  Put64(out, offset);
  out.insert(out.end(), section.begin(), section.end());
  for (const Bytes& p : payloads) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace nuvo::bundle_format
