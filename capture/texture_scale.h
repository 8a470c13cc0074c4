#pragma once
// Resizes a texture in place by nearest-neighbour or bilinear sampling, one band of result rows per
// processor: worker threads take the first bands and the calling thread the last one.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/core/math/color.h"

namespace nuvo {
class Texture2D;
}

class TextureScale {
 public:
  // One band of result rows: [start, end).
  struct ThreadData {
    int start = 0;
    int end = 0;
    bool operator==(const ThreadData&) const = default;
  };

  // Both resize `tex` to newWidth × newHeight (each at least 1), fill it and apply it; they return
  // once every band is done. Not re-entrant: one scaling at a time, from the main thread.
  static void Point(nuvo::Texture2D& tex, int newWidth, int newHeight);
  static void Bilinear(nuvo::Texture2D& tex, int newWidth, int newHeight);

  // The same on colour arrays (width × height colours in row order); the texture forms run these.
  static std::vector<nuvo::Color> Point(std::span<const nuvo::Color> colors, int width, int height, int newWidth,
                                        int newHeight);
  static std::vector<nuvo::Color> Bilinear(std::span<const nuvo::Color> colors, int width, int height,
                                           int newWidth, int newHeight);

  // c1 + (c2 - c1) * value on each channel; value is not clamped to 0..1.
  static nuvo::Color ColorLerpUnclamped(const nuvo::Color& c1, const nuvo::Color& c2, float value);

  // The bands a scaling to newHeight rows uses on `processors` processors; the last one is the caller's.
  static std::vector<ThreadData> Bands(int processors, int newHeight);

  // The processors scaling spreads over: the machine's by default; a positive count overrides it
  // (tests and benchmarks), 0 goes back to the machine's.
  static void SetProcessorCount(int count);
  static int ProcessorCount();

  // What the last scaling used: its ratios and how many worker threads it started.
  static float RatioX() { return ratioX; }
  static float RatioY() { return ratioY; }
  static int LastWorkerThreads() { return lastWorkerThreads; }

 private:
  static std::vector<nuvo::Color> Scale(std::span<const nuvo::Color> colors, int width, int height, int newWidth,
                                        int newHeight, bool useBilinear);
  static void ScaleTexture(nuvo::Texture2D& tex, int newWidth, int newHeight, bool useBilinear);
  static void BilinearScale(ThreadData data);
  static void PointScale(ThreadData data);
  static void FinishBand();
  static int FinishedBands();

  // Class-level state of the one running scaling. Workers only read the source, the sizes and the
  // ratios (all set before the first worker starts) and write their own rows of newColors.
  static std::span<const nuvo::Color> texColors;
  static std::vector<nuvo::Color> newColors;
  static int w;
  static int h;
  static int w2;
  static float ratioX;
  static float ratioY;
  static int finishCount;
  // Guards finishCount; made on the first scaling and kept for the life of the process.
  static std::unique_ptr<std::mutex> mutex;

  static int processorOverride;
  static int lastWorkerThreads;
};
