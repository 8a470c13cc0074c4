#pragma once
// The FFmpeg functions the video decoder calls, taken from the libraries when the first clip is
// opened (OnDemandLibrary): FFmpeg and the hundred-odd libraries its codecs pull in stay out of a
// start that plays no video. The versions are those of the headers the host is built with.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include <string>

#define HOLDFASTS_FFMPEG_FUNCTIONS(X) \
  X(av_log_set_level)                 \
  X(av_strerror)                      \
  X(av_dict_set)                      \
  X(av_dict_free)                     \
  X(av_frame_alloc)                   \
  X(av_frame_free)                    \
  X(av_frame_unref)                   \
  X(av_frame_move_ref)                \
  X(av_packet_alloc)                  \
  X(av_packet_free)                   \
  X(av_packet_unref)                  \
  X(avcodec_alloc_context3)           \
  X(avcodec_free_context)             \
  X(avcodec_parameters_to_context)    \
  X(avcodec_open2)                    \
  X(avcodec_send_packet)              \
  X(avcodec_receive_frame)            \
  X(avcodec_flush_buffers)            \
  X(avformat_open_input)              \
  X(avformat_find_stream_info)        \
  X(avformat_close_input)             \
  X(av_find_best_stream)              \
  X(av_guess_frame_rate)              \
  X(av_read_frame)                    \
  X(av_seek_frame)                    \
  X(sws_getCachedContext)             \
  X(sws_setColorspaceDetails)         \
  X(sws_getCoefficients)              \
  X(sws_scale)                        \
  X(sws_freeContext)

namespace nuvo {

struct FfmpegFunctions {
#define HOLDFASTS_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  HOLDFASTS_FFMPEG_FUNCTIONS(HOLDFASTS_FFMPEG_POINTER)
#undef HOLDFASTS_FFMPEG_POINTER

  // Opens the four libraries and binds every function on the first call; later calls give the first
  // call's result. Null, with what failed and what to do in `error`, when a library or a function is
  // missing.
  static const FfmpegFunctions* Load(std::string* error = nullptr);
};

}  // namespace nuvo
