#include "framework/zstd_file_decoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/io/files.h"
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
  std::vector<char> input(inFile ? ZSTD_DStreamInSize() : 0);
  // One output buffer per thread: a fresh one for each of thousands of small files costs more than
  // their decoding (an allocation that large is mapped and zeroed page by page).
  thread_local std::vector<char> output(ZSTD_DStreamOutSize());
  std::string_view memory = frame.bytes;
  nuvo::Md5Stream md5;
  std::uint64_t written = 0;
  size_t last = 1;  // 0 once a frame is complete
  for (;;) {
    ZSTD_inBuffer from{nullptr, 0, 0};
    if (inFile) {
      const ssize_t n = ::read(in.fd, input.data(), input.size());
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
      if (!WriteAll(target.fd, output.data(), to.pos)) {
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
    if ((maxBytes != 0 && written > maxBytes) || !WriteAll(target.fd, output.data(), to.pos)) {
      result.error = "cannot write " + out.string();
      return result;
    }
    md5.Update(std::string_view(output.data(), to.pos));
  }
  // Made durable by the patch's commit, once for all its files; the write-back starts now, so the
  // commit mostly waits for what is already under way (as for a file downloaded plain).
  ::sync_file_range(target.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  result.ok = true;
  result.md5 = md5.HexDigest();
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
  std::string error;
  const std::optional<nuvo::Bytes> base = nuvo::Files::ReadAllBytes(reference, &error);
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
