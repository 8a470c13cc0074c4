#pragma once
// A shader as the game's screens refer to it: by name. Drawing with it is the renderer's business.

#include <string>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"

namespace nuvo {

class Shader : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::Shader;

  explicit Shader(std::string name) : Object(std::move(name)) {}
};

}  // namespace nuvo
