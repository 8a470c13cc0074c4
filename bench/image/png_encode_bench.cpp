// PNG encoding of a Full HD screenshot (the login screen of docs/pictures): the engine's
// PngCodec::Encode against libpng's own one-pass encode (its simplified writer streaming into a
// growing memory file, open_memstream), alternated in one run; medians and their ratio.

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image/png_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

nuvo::Bitmap Screenshot() {
  std::ifstream in(std::string(HOLDFASTS_SOURCE_DIR) + "/docs/pictures/login-screen.png", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string error;
  std::optional<nuvo::Bitmap> image = nuvo::PngCodec::Decode(bytes, &error);
  if (!image) {
    std::fprintf(stderr, "cannot read the screenshot: %s\n", error.c_str());
    std::exit(1);
  }
  return *image;
}

// libpng alone: one pass of its simplified writer into a memory file that grows as it is written.
std::size_t LibpngOnePass(const nuvo::Bitmap& source) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* file = open_memstream(&buffer, &size);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(source.width);
  image.height = static_cast<png_uint_32>(source.height);
  image.format = PNG_FORMAT_RGBA;
  const int ok = png_image_write_to_stdio(&image, file, 0, source.pixels.data(), 0, nullptr);
  std::fclose(file);
  std::free(buffer);
  png_image_free(&image);
  return ok != 0 ? size : 0;
}

std::size_t Engine(const nuvo::Bitmap& source) {
  const auto png = nuvo::PngCodec::Encode(source);
  return png ? png->size() : 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const nuvo::Bitmap shot = Screenshot();
  constexpr int kRounds = 15;
  std::vector<double> engine, libpng;
  std::size_t engineBytes = 0, libpngBytes = 0;
  Engine(shot);  // warm both up once
  LibpngOnePass(shot);
  for (int round = 0; round < kRounds; ++round) {
    // Alternated, and which goes first alternates too.
    for (int turn = 0; turn < 2; ++turn) {
      const bool engineTurn = (round + turn) % 2 == 0;
      const auto start = Clock::now();
      const std::size_t bytes = engineTurn ? Engine(shot) : LibpngOnePass(shot);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      (engineTurn ? engine : libpng).push_back(ms);
      (engineTurn ? engineBytes : libpngBytes) = bytes;
    }
  }
  const double e = Median(engine);
  const double l = Median(libpng);
  std::printf("PNG encode of a %dx%d screenshot, median of %d alternated runs:\n", shot.width, shot.height, kRounds);
  std::printf("  PngCodec::Encode         %8.2f ms  %zu bytes\n", e, engineBytes);
  std::printf("  libpng one pass (memory) %8.2f ms  %zu bytes\n", l, libpngBytes);
  std::printf("  ratio engine/libpng      %8.2fx (goal <= 1.10x)\n", e / l);
  return engineBytes != 0 && engineBytes == libpngBytes ? 0 : 1;
}
