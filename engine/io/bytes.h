#pragma once
// The engine's byte buffer: file contents, download bodies, asset payloads.

#include <cstdint>
#include <vector>

namespace nuvo {

using Bytes = std::vector<std::uint8_t>;

}  // namespace nuvo
