#include "engine/media/video_decoder.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>

#include "engine/media/ffmpeg_functions.h"

namespace nuvo {
namespace {

// The FFmpeg functions, loaded by the first Open; every other use follows a successful Open.
const FfmpegFunctions& Av() { return *FfmpegFunctions::Load(); }

struct FormatCloser {
  void operator()(AVFormatContext* f) const { Av().avformat_close_input(&f); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { Av().avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { Av().av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { Av().av_packet_free(&p); }
};
struct ScalerFreer {
  void operator()(SwsContext* s) const { Av().sws_freeContext(s); }
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Av().av_strerror(code, text, sizeof(text));
  return text;
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

struct VideoDecoder::State {
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecFreer> codec;
  std::unique_ptr<AVPacket, PacketFreer> packet{Av().av_packet_alloc()};
  std::unique_ptr<AVFrame, FrameFreer> next{Av().av_frame_alloc()};     // decoded, not yet due
  std::unique_ptr<AVFrame, FrameFreer> current{Av().av_frame_alloc()};  // the picture due now
  std::unique_ptr<SwsContext, ScalerFreer> scaler;
  int stream = -1;
  AVRational timeBase{1, 1};
  std::int64_t startPts = 0;
  double duration = 0;
  double frameStep = 0;  // seconds a picture shows when the file gives it no time stamp
  double nextTime = 0;   // the display time of `next`
  bool hasNext = false;
  bool inputEnded = false;
  bool decoderEnded = false;
  bool shownAny = false;
  bool failed = false;
  std::string failure;

  double SecondsOf(std::int64_t pts) const {
    return static_cast<double>(pts - startPts) * av_q2d(timeBase);
  }
  // A picture without a time stamp (a bare stream) follows the one before by one frame step.
  double FrameTime(const AVFrame* frame, double previous) const {
    const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    return pts != AV_NOPTS_VALUE ? SecondsOf(pts) : previous + frameStep;
  }

  bool Fail(std::string text, std::string* error) {
    failed = true;
    failure = std::move(text);
    SetError(error, failure);
    return false;
  }

  // The next picture into `next`; false at the end of the stream or on a failure.
  bool DecodeNext(std::string* error) {
    while (true) {
      int rc = Av().avcodec_receive_frame(codec.get(), next.get());
      if (rc == 0) {
        nextTime = FrameTime(next.get(), nextTime);
        hasNext = true;
        return true;
      }
      if (rc == AVERROR_EOF) {
        decoderEnded = true;
        return false;
      }
      if (rc != AVERROR(EAGAIN)) return Fail("cannot decode a picture: " + AvError(rc), error);
      if (inputEnded) return false;
      rc = Av().av_read_frame(format.get(), packet.get());
      if (rc == AVERROR_EOF) {
        inputEnded = true;
        Av().avcodec_send_packet(codec.get(), nullptr);  // drains the pictures still held by the decoder
        continue;
      }
      if (rc < 0) return Fail("cannot read the file: " + AvError(rc), error);
      if (packet->stream_index == stream) rc = Av().avcodec_send_packet(codec.get(), packet.get());
      Av().av_packet_unref(packet.get());
      if (rc < 0) return Fail("cannot decode a picture: " + AvError(rc), error);
    }
  }

  // The end of the last packet's display time, read from the packets when the file does not say:
  // their time stamps, or for a bare stream their count times the frame step.
  double ScanDuration() {
    std::int64_t end = std::numeric_limits<std::int64_t>::min();
    int untimed = 0;
    while (Av().av_read_frame(format.get(), packet.get()) >= 0) {
      if (packet->stream_index == stream) {
        if (packet->pts != AV_NOPTS_VALUE)
          end = std::max(end, packet->pts + std::max<std::int64_t>(packet->duration, 0));
        else
          ++untimed;
      }
      Av().av_packet_unref(packet.get());
    }
    SeekToStart();
    const double timed = end == std::numeric_limits<std::int64_t>::min() ? 0.0 : std::max(0.0, SecondsOf(end));
    return std::max(timed, untimed * frameStep);
  }

  // By time stamp, or for a bare stream without time stamps by position.
  int SeekToStart() {
    const int rc = Av().av_seek_frame(format.get(), stream, startPts, AVSEEK_FLAG_BACKWARD);
    return rc >= 0 ? rc : Av().av_seek_frame(format.get(), -1, 0, AVSEEK_FLAG_BYTE);
  }

  bool Convert(Bitmap& picture, std::string* error) {
    const AVFrame* frame = current.get();
    if (frame->width <= 0 || frame->height <= 0) return Fail("a picture has no size", error);
    scaler.reset(Av().sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                           AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return Fail("cannot convert pictures of this pixel format to RGBA", error);
    // The picture's own colour matrix and range, so that colours come out as the encoder meant them.
    const int space = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
    Av().sws_setColorspaceDetails(scaler.get(), Av().sws_getCoefficients(space),
                                  frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, Av().sws_getCoefficients(SWS_CS_DEFAULT),
                                  1, 0, 1 << 16, 1 << 16);
    if (picture.width != frame->width || picture.height != frame->height) picture = Bitmap(frame->width, frame->height);
    std::uint8_t* const out[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    const int outStride[4] = {picture.width * 4, 0, 0, 0};
    Av().sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, out, outStride);
    return true;
  }
};

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::filesystem::path& file, std::string* error) {
  // The first clip opens the libraries.
  if (FfmpegFunctions::Load(error) == nullptr) return nullptr;
  // The library's own console lines stay quiet: every failure comes back here and is logged by the
  // caller with the clip it concerns.
  static std::once_flag quiet;
  std::call_once(quiet, [] { Av().av_log_set_level(AV_LOG_QUIET); });
  auto state = std::make_unique<State>();
  if (!state->packet || !state->next || !state->current) {
    SetError(error, "out of memory");
    return nullptr;
  }
  // The "file:" prefix and the protocol list keep a name from ever reaching another protocol
  // (a network address, a concatenation of other files).
  const std::string url = "file:" + std::filesystem::absolute(file).string();
  AVDictionary* options = nullptr;
  Av().av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* format = nullptr;
  int rc = Av().avformat_open_input(&format, url.c_str(), nullptr, &options);
  Av().av_dict_free(&options);
  if (rc < 0) {
    SetError(error, AvError(rc));
    return nullptr;
  }
  state->format.reset(format);
  if ((rc = Av().avformat_find_stream_info(format, nullptr)) < 0) {
    SetError(error, "cannot read the streams: " + AvError(rc));
    return nullptr;
  }
  const AVCodec* codec = nullptr;
  state->stream = Av().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (state->stream < 0 || codec == nullptr) {
    SetError(error, "no video stream that can be decoded");
    return nullptr;
  }
  const AVStream* stream = format->streams[state->stream];
  state->codec.reset(Av().avcodec_alloc_context3(codec));
  if (!state->codec || Av().avcodec_parameters_to_context(state->codec.get(), stream->codecpar) < 0) {
    SetError(error, "cannot set up the video decoder");
    return nullptr;
  }
  state->codec->thread_count = 1;  // decoding stays on the main thread, like everything else of the frame
  if ((rc = Av().avcodec_open2(state->codec.get(), codec, nullptr)) < 0) {
    SetError(error, "cannot open the video decoder: " + AvError(rc));
    return nullptr;
  }
  if (state->codec->width <= 0 || state->codec->height <= 0) {
    SetError(error, "the video has no picture size");
    return nullptr;
  }
  state->timeBase = stream->time_base;
  const AVRational rate = Av().av_guess_frame_rate(format, format->streams[state->stream], nullptr);
  state->frameStep = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
  state->nextTime = -state->frameStep;
  state->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    state->duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    state->duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  else
    state->duration = state->ScanDuration();
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

int VideoDecoder::Width() const { return state_->codec->width; }
int VideoDecoder::Height() const { return state_->codec->height; }
double VideoDecoder::Duration() const { return state_->duration; }
bool VideoDecoder::Failed() const { return state_->failed; }

bool VideoDecoder::AdvanceTo(double time, Bitmap& picture, std::string* error) {
  State& s = *state_;
  if (s.failed) {
    SetError(error, s.failure);
    return false;
  }
  bool taken = false;
  while (true) {
    if (!s.hasNext && !s.DecodeNext(error)) {
      if (s.failed) return false;
      break;  // the end of the stream: the last picture stays
    }
    // The first picture shows at once, whatever its time stamp; later ones when their time comes.
    if (s.shownAny && s.nextTime > time) break;
    Av().av_frame_unref(s.current.get());
    Av().av_frame_move_ref(s.current.get(), s.next.get());
    s.hasNext = false;
    s.shownAny = true;
    taken = true;
  }
  return taken && s.Convert(picture, error);
}

bool VideoDecoder::Rewind(std::string* error) {
  State& s = *state_;
  if (s.failed) {
    SetError(error, s.failure);
    return false;
  }
  const int rc = s.SeekToStart();
  if (rc < 0) return s.Fail("cannot go back to the start: " + AvError(rc), error);
  Av().avcodec_flush_buffers(s.codec.get());
  Av().av_frame_unref(s.next.get());
  s.hasNext = s.inputEnded = s.decoderEnded = s.shownAny = false;
  s.nextTime = -s.frameStep;
  return true;
}

}  // namespace nuvo
