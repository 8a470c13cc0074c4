#include "framework/zstd_file_decoder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_d_stableOutBuffer: decoding straight into the whole output
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/io/md5_stream.h"

namespace Zel_Framework {
namespace {

struct FreeContext {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Deltas reach back over the whole reference: allow windows up to 1 GiB (the reference is in memory
// anyway); a plain frame keeps the library's default limit.
constexpr int kDeltaWindowLogMax = 30;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Outputs up to this size are decoded in one go into memory; larger ones stream through a window.
constexpr std::uint64_t kWholeOutputMax = 256ull << 20;
// From this size on, the digest is computed on a thread of its own while the bytes are decoded and
// written.
constexpr size_t kHashApart = 4u << 20;
// Writes of a whole output go out in pieces of this size.
constexpr size_t kWritePiece = 1u << 20;

// Memory for a whole file, in huge pages where the system gives them (a 64 MiB output in 4 KiB pages
// costs 16,384 page faults), or in ordinary pages (`hugePages` false).
class WholeBuffer {
 public:
  explicit WholeBuffer(size_t size, bool hugePages = true) : size_(size) {
    constexpr size_t kHuge = 2u << 20;
    if (hugePages && size >= kHuge) {
      const size_t rounded = (size + kHuge - 1) / kHuge * kHuge;
      data_ = static_cast<char*>(std::aligned_alloc(kHuge, rounded));
      if (data_) ::madvise(data_, rounded, MADV_HUGEPAGE);
    } else {
      data_ = static_cast<char*>(std::malloc(std::max<size_t>(size, 1)));
    }
  }
  ~WholeBuffer() { std::free(data_); }
  WholeBuffer(const WholeBuffer&) = delete;
  WholeBuffer& operator=(const WholeBuffer&) = delete;
  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_;
};

// Bytes [at, end) of the file `fd` into `data` (the file's bytes from `at`); a file that ends early is
// an error, never a signal as reading it through a mapping would be.
bool ReadRange(int fd, char* data, size_t at, size_t end, std::string& error) {
  while (at < end) {
    const ssize_t n = ::pread(fd, data + at, end - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "the file shrank while it was read";
      return false;
    }
    at += static_cast<size_t>(n);
  }
  return true;
}

// The size of the file `fd`, with memory for it; a file over `limit` bytes is refused with `tooLarge`.
std::unique_ptr<WholeBuffer> BufferFor(int fd, std::uint64_t limit, const char* tooLarge, bool hugePages, std::string& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    error = tooLarge;
    return nullptr;
  }
  auto buffer = std::make_unique<WholeBuffer>(static_cast<size_t>(st.st_size), hugePages);
  if (!buffer->data()) {
    error = "out of memory";
    return nullptr;
  }
  return buffer;
}

// The whole of the frame file `fd` in a WholeBuffer; a file over `limit` bytes is refused (a frame
// file larger than its stated output could ever need).
std::unique_ptr<WholeBuffer> ReadWhole(int fd, std::uint64_t limit, std::string& error) {
  auto buffer = BufferFor(fd, limit, "it is larger than its zstd frame can be", true, error);
  if (!buffer || !ReadRange(fd, buffer->data(), 0, buffer->size(), error)) return nullptr;
  return buffer;
}

// A delta's reference from this size on is read in pieces of at least this size on several threads at
// once: copying it (and faulting in the memory it goes to) is the price of not mapping the file, and
// one thread pays it at about 1.6 GB/s (40 ms for 64 MiB; eight threads, under 10 ms).
constexpr size_t kReferencePiece = 8u << 20;
constexpr size_t kReferenceThreads = 8;

// The delta's reference, copied into memory of its own. In ordinary pages: a second buffer of huge
// pages beside the output's often waits for the kernel to compact memory (on a busy machine, half the
// runs with a 64 MiB reference took 0.1 to 0.9 s longer).
std::unique_ptr<WholeBuffer> ReadReference(int fd, std::string& error) {
  auto buffer = BufferFor(fd, std::numeric_limits<std::uint64_t>::max(), "", false, error);
  if (!buffer) return nullptr;
  const size_t size = buffer->size();
  const size_t pieces = std::clamp<size_t>(size / kReferencePiece, 1, kReferenceThreads);
  std::vector<std::string> errors(pieces);
  std::vector<std::thread> readers;
  const auto read = [&](size_t piece) {
    const size_t end = piece + 1 == pieces ? size : size / pieces * (piece + 1);
    ReadRange(fd, buffer->data(), size / pieces * piece, end, errors[piece]);
  };
  for (size_t piece = 1; piece < pieces; ++piece) readers.emplace_back(read, piece);
  read(0);
  for (std::thread& reader : readers) reader.join();
  for (const std::string& failed : errors) {
    if (!failed.empty()) {
      error = failed;
      return nullptr;
    }
  }
  return buffer;
}

// The MD5 of a buffer filled from its start, computed on a thread of its own that follows the filling:
// the digest costs more than decoding, so it starts on the first decoded piece instead of after the
// last, and goes on while the bytes are written.
class FollowingDigest {
 public:
  FollowingDigest(const char* data, size_t size) : data_(data), size_(size), hasher_([this] { Follow(); }) {}
  ~FollowingDigest() {
    if (hasher_.joinable()) {
      ready_.store(kStop);
      ready_.notify_one();
      hasher_.join();
    }
  }
  FollowingDigest(const FollowingDigest&) = delete;
  FollowingDigest& operator=(const FollowingDigest&) = delete;

  // The first `bytes` bytes are filled.
  void Ready(size_t bytes) {
    ready_.store(bytes);
    ready_.notify_one();
  }
  // The digest once the whole buffer is ready.
  std::string Finish() {
    hasher_.join();
    return md5_.HexDigest();
  }

 private:
  static constexpr size_t kStop = static_cast<size_t>(-1);

  void Follow() {
    size_t done = 0;
    while (done < size_) {
      const size_t ready = ready_.load();
      if (ready == kStop) return;
      if (ready > done) {
        md5_.Update(std::string_view(data_ + done, ready - done));
        done = ready;
      } else {
        ready_.wait(ready);
      }
    }
  }

  const char* data_;
  size_t size_;
  nuvo::Md5Stream md5_;
  std::atomic<size_t> ready_{0};
  std::thread hasher_;
};

// Compressed bytes handed to the decoder at a time when the digest follows it: each step's output
// is hashed while the next is decoded.
constexpr size_t kDecodeStep = 16u << 10;

// The frame `input` decoded in one go (its header says it holds `size` bytes) into `target`.
ZstdFileDecoder::Result DecodeWhole(ZSTD_DCtx* context, std::string_view input, std::uint64_t size, const std::string& frameFile,
                                    int target, const std::filesystem::path& out) {
  ZstdFileDecoder::Result result;
  const size_t frameSize = ZSTD_findFrameCompressedSize(input.data(), input.size());
  if (ZSTD_isError(frameSize)) {
    result.error = frameFile + " ends before its zstd frame does";
    return result;
  }
  if (frameSize < input.size()) {
    result.error = frameFile + " holds more than one zstd frame";
    return result;
  }
  WholeBuffer buffer(static_cast<size_t>(size));
  if (!buffer.data()) {
    result.error = "zstd: out of memory";
    return result;
  }
  // The decoder writes straight into the buffer (no window of its own beside it), in steps the
  // digest follows for a large file.
  // (A library that does not know the setting decodes through a window of its own: the same bytes.)
  ZSTD_DCtx_setParameter(context, ZSTD_d_stableOutBuffer, 1);
  std::optional<FollowingDigest> digest;
  if (buffer.size() >= kHashApart) digest.emplace(buffer.data(), buffer.size());
  const size_t step = digest ? kDecodeStep : input.size();
  ZSTD_outBuffer to{buffer.data(), buffer.size(), 0};
  ZSTD_inBuffer from{input.data(), 0, 0};
  for (size_t left = 1; left != 0;) {
    const size_t before = from.pos + to.pos;
    from.size = std::min(input.size(), from.pos + step);
    left = ZSTD_decompressStream(context, &to, &from);
    if (ZSTD_isError(left) || (left != 0 && from.pos + to.pos == before)) {
      result.error = frameFile + " is not a usable zstd frame: " +
                     (ZSTD_isError(left) ? ZSTD_getErrorName(left) : "it holds fewer bytes than it says");
      return result;
    }
    if (digest) digest->Ready(to.pos);
  }
  if (to.pos != size) {
    result.error = frameFile + " is not a usable zstd frame: it holds fewer bytes than it says";
    return result;
  }
  for (size_t at = 0; at < buffer.size(); at += kWritePiece) {
    if (!WriteAll(target, buffer.data() + at, std::min(kWritePiece, buffer.size() - at))) {
      result.fault = nuvo::Storage::Classify(errno);
      result.error = "cannot write " + out.string() + ": " + std::strerror(errno);
      return result;
    }
  }
  if (digest) {
    result.md5 = digest->Finish();
  } else {
    nuvo::Md5Stream md5;
    md5.Update(std::string_view(buffer.data(), buffer.size()));
    result.md5 = md5.HexDigest();
  }
  result.ok = true;
  return result;
}

// The frame streamed through the decoder's window in pieces: for frames that do not say their size
// or are too large to hold whole.
ZstdFileDecoder::Result Stream(ZSTD_DCtx* context, const ZstdFileDecoder::Frame& frame, int in, int target,
                               const std::filesystem::path& out, std::uint64_t maxBytes) {
  ZstdFileDecoder::Result result;
  const std::string& frameFile = frame.name;
  std::vector<char> input(in >= 0 ? ZSTD_DStreamInSize() : 0);
  // One output buffer per thread: a fresh one for each of thousands of small files costs more than
  // their decoding (an allocation that large is mapped and zeroed page by page).
  thread_local std::vector<char> output(ZSTD_DStreamOutSize());
  std::string_view memory = frame.bytes;
  nuvo::Md5Stream md5;
  std::uint64_t written = 0;
  size_t last = 1;  // 0 once a frame is complete
  for (;;) {
    ZSTD_inBuffer from{nullptr, 0, 0};
    if (in >= 0) {
      const ssize_t n = ::read(in, input.data(), input.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.error = "cannot read " + frameFile + ": " + std::strerror(errno);
        return result;
      }
      from = {input.data(), static_cast<size_t>(n), 0};
    } else {
      from = {memory.data(), memory.size(), 0};
      memory = {};
    }
    if (from.size == 0) break;
    while (from.pos < from.size) {
      if (last == 0) {
        result.error = frameFile + " holds more than one zstd frame";
        return result;
      }
      ZSTD_outBuffer to{output.data(), output.size(), 0};
      last = ZSTD_decompressStream(context, &to, &from);
      if (ZSTD_isError(last)) {
        result.error = frameFile + " is not a usable zstd frame: " + ZSTD_getErrorName(last);
        return result;
      }
      written += to.pos;
      if (maxBytes != 0 && written > maxBytes) {
        result.error = frameFile + " decodes to more than the listed size";
        return result;
      }
      if (!WriteAll(target, output.data(), to.pos)) {
        result.fault = nuvo::Storage::Classify(errno);
        result.error = "cannot write " + out.string() + ": " + std::strerror(errno);
        return result;
      }
      md5.Update(std::string_view(output.data(), to.pos));
    }
  }
  // The input ended: flush what the decoder still holds.
  while (last != 0) {
    ZSTD_inBuffer from{nullptr, 0, 0};
    ZSTD_outBuffer to{output.data(), output.size(), 0};
    last = ZSTD_decompressStream(context, &to, &from);
    if (ZSTD_isError(last) || to.pos == 0) {
      result.error = frameFile + " ends before its zstd frame does";
      return result;
    }
    written += to.pos;
    if ((maxBytes != 0 && written > maxBytes) || !WriteAll(target, output.data(), to.pos)) {
      result.error = "cannot write " + out.string();
      return result;
    }
    md5.Update(std::string_view(output.data(), to.pos));
  }
  result.ok = true;
  result.md5 = md5.HexDigest();
  return result;
}

// The size a frame's header gives, when it gives one; the header is read from `in` (a file) or the
// frame's bytes.
std::optional<std::uint64_t> StatedSize(const ZstdFileDecoder::Frame& frame, int in) {
  char header[32];
  std::string_view start = frame.bytes;
  if (in >= 0) {
    const ssize_t n = ::pread(in, header, sizeof header, 0);
    start = std::string_view(header, n > 0 ? static_cast<size_t>(n) : 0);
  }
  const unsigned long long size = ZSTD_getFrameContentSize(start.data(), start.size());
  if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
  return size;
}

ZstdFileDecoder::Result Run(ZSTD_DCtx* context, const ZstdFileDecoder::Frame& frame, const std::filesystem::path& out,
                            std::uint64_t maxBytes) {
  ZstdFileDecoder::Result result;
  const std::string& frameFile = frame.name;
  const bool inFile = !frame.file.empty();
  Fd in(inFile ? ::open(frame.file.c_str(), O_RDONLY | O_CLOEXEC) : -1);
  if (inFile && in.fd < 0) {
    result.error = "cannot read " + frameFile + ": " + std::strerror(errno);
    return result;
  }
  // The folder exists nearly always (the staging folder): made only when the open says it is missing.
  Fd target(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (target.fd < 0 && errno == ENOENT) {
    std::error_code ignored;
    std::filesystem::create_directories(out.parent_path(), ignored);
    target.fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (target.fd < 0) {
    result.fault = nuvo::Storage::Classify(errno);
    result.error = "cannot write " + out.string() + ": " + std::strerror(errno);
    return result;
  }
  const std::optional<std::uint64_t> size = StatedSize(frame, in.fd);
  if (size && maxBytes != 0 && *size > maxBytes) {
    result.error = frameFile + " decodes to more than the listed size";
    return result;
  }
  if (size && *size <= kWholeOutputMax) {
    // The frame says its size and is small enough to hold: decoded in one go, the fastest way, with
    // no window buffer and copy beside the output.
    std::unique_ptr<WholeBuffer> fileBytes;
    std::string_view bytes = frame.bytes;
    if (inFile) {
      std::string error;
      if (!(fileBytes = ReadWhole(in.fd, ZSTD_compressBound(*size) + 64, error))) {
        result.error = "cannot read " + frameFile + ": " + error;
        return result;
      }
      bytes = std::string_view(fileBytes->data(), fileBytes->size());
    }
    result = DecodeWhole(context, bytes, *size, frameFile, target.fd, out);
  } else {
    result = Stream(context, frame, in.fd, target.fd, out, maxBytes);
  }
  // Made durable by the patch's commit, once for all its files (as a file downloaded plain): starting
  // each file's write-back here would make the main thread allocate and submit its blocks one file at
  // a time, where the commit's syncs do it on several threads at once.
  return result;
}

}  // namespace

ZstdFileDecoder::Result ZstdFileDecoder::Decompress(const Frame& compressed, const std::filesystem::path& out,
                                                     std::uint64_t maxBytes) {
  // One context per thread, reset for each frame: making one costs more than decoding a small file.
  thread_local std::unique_ptr<ZSTD_DCtx, FreeContext> context(ZSTD_createDCtx());
  if (!context) return {false, {}, "zstd: out of memory", nuvo::StorageFault::None};
  ZSTD_DCtx_reset(context.get(), ZSTD_reset_session_and_parameters);
  return Run(context.get(), compressed, out, maxBytes);
}

ZstdFileDecoder::Result ZstdFileDecoder::ApplyDelta(const std::filesystem::path& reference, const Frame& patch,
                                                     const std::filesystem::path& out, std::uint64_t maxBytes) {
  // The reference is copied into memory of our own, not mapped: the installed file can be cut short
  // while the delta is applied (another program, a file manager, a disk tool), and reading a mapped
  // page past a file's new end kills the process. A reference that shrinks while it is read is refused
  // here; one cut after the copy no longer matters. Either way the download falls back to another
  // source instead of crashing.
  const Fd file(::open(reference.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return {false, {}, "cannot read " + reference.string() + ": " + std::strerror(errno), nuvo::StorageFault::None};
  std::string error;
  const std::unique_ptr<WholeBuffer> base = ReadReference(file.fd, error);
  if (!base) return {false, {}, "cannot read " + reference.string() + ": " + error, nuvo::StorageFault::None};
  std::unique_ptr<ZSTD_DCtx, FreeContext> context(ZSTD_createDCtx());
  if (!context) return {false, {}, "zstd: out of memory", nuvo::StorageFault::None};
  ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, kDeltaWindowLogMax);
  // The reference must stay in memory while the frame is decoded; `base` outlives Run.
  const size_t set = ZSTD_DCtx_refPrefix(context.get(), base->data(), base->size());
  if (ZSTD_isError(set)) return {false, {}, std::string("zstd: ") + ZSTD_getErrorName(set), nuvo::StorageFault::None};
  return Run(context.get(), patch, out, maxBytes);
}

}  // namespace Zel_Framework
