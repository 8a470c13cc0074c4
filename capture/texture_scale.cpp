/*
 * Resizes pictures by nearest-pixel or bilinear sampling, with the output rows split into bands
 * for several threads. The texture overloads take the pixels out, run them through Scale and put
 * them back at the new size; the span overloads call Scale directly. Scale checks the sizes, fills
 * the static fields, runs one row function over all bands and moves the result out. Those fields
 * are shared by every call, so two calls must not overlap in time.
 */
#include "capture/texture_scale.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/assets/texture2d.h"

using nuvo::Color;

// A view of the caller's pixels, not a copy; it is set only while Scale runs.
std::span<const Color> TextureScale::texColors;
// Threads write here without a lock, which works because their bands share no row.
std::vector<Color> TextureScale::newColors;
int TextureScale::w = 0;
int TextureScale::h = 0;
int TextureScale::w2 = 0;
float TextureScale::ratioX = 0;
float TextureScale::ratioY = 0;
// Read and raised only under the mutex while workers run; Scale resets it before starting them.
int TextureScale::finishCount = 0;
std::unique_ptr<std::mutex> TextureScale::mutex;
int TextureScale::processorOverride = 0;
int TextureScale::lastWorkerThreads = 0;

void TextureScale::Point(nuvo::Texture2D& tex, int newWidth, int newHeight) {
  ScaleTexture(tex, newWidth, newHeight, false);
}

void TextureScale::Bilinear(nuvo::Texture2D& tex, int newWidth, int newHeight) {
  ScaleTexture(tex, newWidth, newHeight, true);
}

std::vector<Color> TextureScale::Point(std::span<const Color> colors, int width, int height, int newWidth,
                                       int newHeight) {
  return Scale(colors, width, height, newWidth, newHeight, false);
}

std::vector<Color> TextureScale::Bilinear(std::span<const Color> colors, int width, int height, int newWidth,
                                          int newHeight) {
  return Scale(colors, width, height, newWidth, newHeight, true);
}

// Does not clamp: a value outside 0 to 1 extrapolates. Between 0.2 and 0.6, a value of 0.25 gives
// 0.3.
Color TextureScale::ColorLerpUnclamped(const Color& c1, const Color& c2, float value) {
  return Color{c1.r + (c2.r - c1.r) * value, c1.g + (c2.g - c1.g) * value, c1.b + (c2.b - c1.b) * value,
               c1.a + (c2.a - c1.a) * value};
}

// Cuts the rows into adjoining half-open ranges, and the last takes the remainder. With 4
// processors and 90 rows the slice is 22, giving 0-22, 22-44, 44-66 and 66-90. With 8 processors
// and 3 rows there are 3 bands, so none is empty.
std::vector<TextureScale::ThreadData> TextureScale::Bands(int processors, int newHeight) {
  const int cores = std::max(1, std::min(processors, newHeight));
  const int slice = newHeight / cores;
  std::vector<ThreadData> bands;
  bands.reserve(static_cast<std::size_t>(cores));
  for (int i = 0; i < cores - 1; ++i) bands.push_back({slice * i, slice * (i + 1)});
  bands.push_back({slice * (cores - 1), newHeight});
  return bands;
}

// Zero or a negative count removes the override and brings back the hardware's count.
void TextureScale::SetProcessorCount(int count) { processorOverride = std::max(count, 0); }

int TextureScale::ProcessorCount() {
  if (processorOverride > 0) return processorOverride;
  // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

namespace {

// The texture keeps its format: an RGB24 capture stays RGB24 after scaling.
void SetPixels(nuvo::Texture2D& tex, int width, int height, std::span<const Color> colors) {
  tex.Resize(width, height);
  tex.SetPixels(colors);
  tex.Apply();
}

}  // namespace

void TextureScale::ScaleTexture(nuvo::Texture2D& tex, int newWidth, int newHeight, bool useBilinear) {
  std::vector<Color> source = tex.GetPixels();
  // Scale throws on a bad size before the texture is touched, so the picture then stays as it was.
  std::vector<Color> result = Scale(source, tex.Width(), tex.Height(), newWidth, newHeight, useBilinear);
  // The source array is dropped before the texture takes the result, so the peak is source + result.
  std::vector<Color>().swap(source);
  SetPixels(tex, newWidth, newHeight, result);
}

std::vector<Color> TextureScale::Scale(std::span<const Color> colors, int width, int height, int newWidth,
                                       int newHeight, bool useBilinear) {
  // The sign tests come first, so no negative number reaches the unsigned casts; the product is
  // taken in size_t to avoid int overflow.
  if (width < 1 || height < 1 || colors.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw std::invalid_argument("TextureScale: the source holds " + std::to_string(colors.size()) +
                                " colours, not " + std::to_string(width) + " x " + std::to_string(height));
  if (newWidth < 1 || newHeight < 1)
    throw std::invalid_argument("TextureScale: the new size " + std::to_string(newWidth) + " x " +
                                std::to_string(newHeight) + " must be at least 1 x 1");

  texColors = colors;
  // Sized in full before any thread starts, because growing it later would move the memory under
  // the workers.
  newColors.assign(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight), Color{});
  if (useBilinear) {
    // Equals (width - 1) / newWidth. From 1920 to 800 columns it is 2.39875, so column 799 samples
    // at about 1916.6 and its right neighbour exists. For width 1 the inner division gives
    // infinity and the ratio becomes 0, so every column reads column 0.
    ratioX = 1.0f / (static_cast<float>(newWidth) / static_cast<float>(width - 1));
    ratioY = 1.0f / (static_cast<float>(newHeight) / static_cast<float>(height - 1));
  } else {
    ratioX = static_cast<float>(width) / static_cast<float>(newWidth);
    ratioY = static_cast<float>(height) / static_cast<float>(newHeight);
  }
  w = width;
  h = height;
  w2 = newWidth;

  const std::vector<ThreadData> bands = Bands(ProcessorCount(), newHeight);
  const int cores = static_cast<int>(bands.size());
  finishCount = 0;
  if (!mutex) mutex = std::make_unique<std::mutex>();
  void (*rows)(ThreadData) = useBilinear ? &BilinearScale : &PointScale;

  lastWorkerThreads = cores - 1;
  if (cores > 1) {
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(cores - 1));
    for (int i = 0; i < cores - 1; ++i) workers.emplace_back(rows, bands[static_cast<std::size_t>(i)]);
    // The calling thread works on the last band itself and counts it too, so the wait below
    // expects all bands, not just the workers'.
    rows(bands.back());
    while (FinishedBands() < cores) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Every worker has counted its band; joining only waits for it to return, so none outlives the call.
  } else {
    rows(bands.back());
  }

  std::vector<Color> result = std::move(newColors);
  newColors = {};
  // Cleared because the view would dangle once the caller frees its pixels.
  texColors = {};
  return result;
}

void TextureScale::FinishBand() {
  std::lock_guard lock(*mutex);
  ++finishCount;
}

int TextureScale::FinishedBands() {
  std::lock_guard lock(*mutex);
  return finishCount;
}

void TextureScale::BilinearScale(ThreadData data) {
  // The right-hand and lower neighbours are clamped to the last column and row, so a source one pixel
  // wide or tall reads its own edge instead of past the array; larger sources never reach the clamp.
  for (int y = data.start; y < data.end; ++y) {
    const int yFloor = static_cast<int>(std::floor(static_cast<float>(y) * ratioY));
    const std::size_t y1 = static_cast<std::size_t>(yFloor) * static_cast<std::size_t>(w);
    const std::size_t y2 = static_cast<std::size_t>(std::min(yFloor + 1, h - 1)) * static_cast<std::size_t>(w);
    const std::size_t yw = static_cast<std::size_t>(y) * static_cast<std::size_t>(w2);
    // The fraction is the weight of the lower row: row 1 at ratio 2.25 samples 2.25, which mixes
    // row 2 with a quarter of row 3.
    const float yLerp = static_cast<float>(y) * ratioY - static_cast<float>(yFloor);
    for (int x = 0; x < w2; ++x) {
      const int xFloor = static_cast<int>(std::floor(static_cast<float>(x) * ratioX));
      const std::size_t x1 = static_cast<std::size_t>(xFloor);
      const std::size_t x2 = static_cast<std::size_t>(std::min(xFloor + 1, w - 1));
      const float xLerp = static_cast<float>(x) * ratioX - static_cast<float>(xFloor);
      newColors[yw + static_cast<std::size_t>(x)] =
          ColorLerpUnclamped(ColorLerpUnclamped(texColors[y1 + x1], texColors[y1 + x2], xLerp),
                             ColorLerpUnclamped(texColors[y2 + x1], texColors[y2 + x2], xLerp), yLerp);
    }
  }
  FinishBand();
}

void TextureScale::PointScale(ThreadData data) {
  const std::size_t last = texColors.size() - 1;
  for (int y = data.start; y < data.end; ++y) {
    // The row is truncated before it is multiplied by w. With ratio 0.5 and w 4, row 3 gives 1.5,
    // then 1, then index 4; without the cast it would be 6, the middle of a row.
    const int thisY = static_cast<int>(static_cast<float>(y) * ratioY) * w;
    const std::size_t yw = static_cast<std::size_t>(y) * static_cast<std::size_t>(w2);
    for (int x = 0; x < w2; ++x) {
      // When enlarging a big picture, the float sum can round up past the last pixel of the last
      // row; the index stops at the array's end instead.
      const auto index = static_cast<std::size_t>(static_cast<float>(thisY) + static_cast<float>(x) * ratioX);
      newColors[yw + static_cast<std::size_t>(x)] = texColors[std::min(index, last)];
    }
  }
  FinishBand();
}
