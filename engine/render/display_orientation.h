#pragma once
// How the screen stands: portrait when it is taller than wide, else landscape.

namespace nuvo {

enum class DisplayOrientation { Portrait = 0, Landscape = 1 };

}  // namespace nuvo
