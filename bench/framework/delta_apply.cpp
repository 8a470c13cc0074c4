// The host's delta applier as a whole process, for bench/server/delivery_vs_zstd.sh to time against
// `zstd -d --patch-from` on the same files: delta_apply REFERENCE DELTA OUT.
#include <cstdio>

#include "framework/zstd_file_decoder.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: delta_apply REFERENCE DELTA OUT\n");
    return 2;
  }
  const auto result = Zel_Framework::ZstdFileDecoder::ApplyDelta(argv[1], Zel_Framework::ZstdFileDecoder::Frame::InFile(argv[2]), argv[3], 0);
  if (!result.ok) {
    std::fprintf(stderr, "delta_apply: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("%s\n", result.md5.c_str());
  return 0;
}
