#pragma once
// A prefab: a scene-object tree as a JSON document, handed to the scene loader to instantiate.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"

namespace nuvo {

class Prefab : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::Prefab;

  // `document` must be a JSON object (the bundle reader and Resources check this).
  Prefab(std::string name, std::string text, nlohmann::json document)
      : Object(std::move(name)), text_(std::move(text)), document_(std::move(document)) {}

  const std::string& Text() const { return text_; }
  const nlohmann::json& Document() const { return document_; }

 private:
  std::string text_;
  nlohmann::json document_;
};

}  // namespace nuvo
