/*
 * Supplies the host's version as text from the constant _csVersion.
 */
#include "framework/game_config.h"

namespace Zel_Framework {

std::string GameConfig::GetCsVersion() { return _csVersion; }

}  // namespace Zel_Framework
