/*
 * Holds the one process-wide pointer to the installed source, without owning it.
 */
#include "engine/assets/pixel_source.h"

namespace nuvo {
namespace {

PixelSource* installed = nullptr;

}  // namespace

PixelSource* PixelSource::Current() { return installed; }

void PixelSource::Install(PixelSource* source) { installed = source; }

}  // namespace nuvo
