/*
 * Fills one static table of FFmpeg function pointers from shared libraries opened on demand. File
 * and package names are built from the major versions in the headers, because the struct layouts
 * compiled in here only match libraries of the same major version.
 */
#include "engine/media/ffmpeg_functions.h"

#include <libavutil/macros.h>

#include "engine/core/on_demand_library.h"

namespace nuvo {

// The exact versions of the build's headers, and the Debian packages that hold them.
#define HOLDFASTS_FFMPEG_FILE(name, major) "lib" #name ".so." AV_STRINGIFY(major)
#define HOLDFASTS_FFMPEG_PACKAGE(name, major) " lib" #name AV_STRINGIFY(major)

const FfmpegFunctions* FfmpegFunctions::Load(std::string* error) {
  static FfmpegFunctions functions;
  static OnDemandLibrary library(
      "the video decoder library",
      {HOLDFASTS_FFMPEG_FILE(avutil, LIBAVUTIL_VERSION_MAJOR), HOLDFASTS_FFMPEG_FILE(avcodec, LIBAVCODEC_VERSION_MAJOR),
       HOLDFASTS_FFMPEG_FILE(avformat, LIBAVFORMAT_VERSION_MAJOR),
       HOLDFASTS_FFMPEG_FILE(swscale, LIBSWSCALE_VERSION_MAJOR)},
      "install" HOLDFASTS_FFMPEG_PACKAGE(avutil, LIBAVUTIL_VERSION_MAJOR)
          HOLDFASTS_FFMPEG_PACKAGE(avcodec, LIBAVCODEC_VERSION_MAJOR)
              HOLDFASTS_FFMPEG_PACKAGE(avformat, LIBAVFORMAT_VERSION_MAJOR)
                  HOLDFASTS_FFMPEG_PACKAGE(swscale, LIBSWSCALE_VERSION_MAJOR),
      [](const OnDemandLibrary& l, std::string* why) {
#define HOLDFASTS_FFMPEG_BIND(name) l.Bind(functions.name, #name, why) &&
        // Expands to l.Bind(functions.av_log_set_level, "av_log_set_level", why) && ... && true,
        // so binding stops at the first call that returns false.
        return HOLDFASTS_FFMPEG_FUNCTIONS(HOLDFASTS_FFMPEG_BIND) true;
#undef HOLDFASTS_FFMPEG_BIND
      });
  return library.Load(error) ? &functions : nullptr;
}

}  // namespace nuvo
