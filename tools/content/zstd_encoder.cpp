/*
 * Builds each zstd frame in one call from a context made for it alone, so no setting or reference
 * carries over to the next. Make sets what both kinds of frame share, Delta adds the window and
 * the reference, and Run compresses with what the context then holds.
 */
#include "tools/content/zstd_encoder.h"

#include <zstd.h>

#include <algorithm>
#include <memory>

#include "tools/content/content_error.h"

namespace holdfasts::content {
namespace {

struct FreeContext {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
using Context = std::unique_ptr<ZSTD_CCtx, FreeContext>;

void Check(size_t code, const char* what) {
  if (ZSTD_isError(code)) throw ContentError(std::string("zstd: ") + what + ": " + ZSTD_getErrorName(code));
}

std::string Run(ZSTD_CCtx* context, std::string_view bytes) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const size_t written = ZSTD_compress2(context, out.data(), out.size(), bytes.data(), bytes.size());
  // Must come before the resize: zstd returns an error as a huge size_t, which would be taken for
  // a length.
  Check(written, "compress");
  out.resize(written);
  return out;
}

Context Make(int level) {
  Context context(ZSTD_createCCtx());
  if (!context) throw ContentError("zstd: out of memory");
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level), "level");
  // The decompressed size goes into the frame header, so a reader can check it before it starts.
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, 1), "content size");
  // Lets a decoder notice wrong output, for example after a delta was applied to a different old
  // file.
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1), "checksum");
  return context;
}

}  // namespace

std::string ZstdEncoder::Compress(std::string_view bytes, int level) {
  const Context context = Make(level);
  return Run(context.get(), bytes);
}

// For 3,000 and 2,000 bytes the sum is 5,000: 2^12 = 4,096 is too small, so the result is 13. A
// sum of exactly 4,096 gives 12, and two empty inputs give 10.
int ZstdEncoder::DeltaWindowLog(std::size_t referenceSize, std::size_t size) {
  const std::size_t span = referenceSize + size;
  // zstd's window runs from 2^10 to 2^31 bytes (64-bit builds).
  int log = 10;
  while (log < 31 && (std::size_t{1} << log) < span) ++log;
  return log;
}

std::string ZstdEncoder::Delta(std::string_view reference, std::string_view bytes, int level) {
  const Context context = Make(level);
  const int windowLog = DeltaWindowLog(reference.size(), bytes.size());
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_enableLongDistanceMatching, 1), "long-distance matching");
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, windowLog), "window");
  // The reference is used for this one frame only.
  Check(ZSTD_CCtx_refPrefix(context.get(), reference.data(), reference.size()), "reference");
  // zstd keeps a pointer to the reference, not a copy, so its bytes must stay in place until this
  // call is done.
  return Run(context.get(), bytes);
}

}  // namespace holdfasts::content
