#pragma once
// A material: a shader name with named colour and float properties that effects set and shaders read.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"
#include "engine/core/math/color.h"

namespace nuvo {

class Shader;

// What a material asset stores; also what the content tool hands the bundle writer.
struct MaterialDescriptor {
  std::string shader;
  std::map<std::string, Color> colors;
  std::map<std::string, float> floats;
  bool operator==(const MaterialDescriptor&) const = default;
};

class Material : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::Material;

  explicit Material(const Shader* shader);
  explicit Material(MaterialDescriptor descriptor, std::string name = {});

  const std::string& ShaderName() const { return descriptor_.shader; }
  void SetShaderName(std::string shader) { descriptor_.shader = std::move(shader); }

  void SetColor(std::string_view property, const Color& color);
  // The colour property, or white when it was never set.
  Color GetColor(std::string_view property) const;
  void SetFloat(std::string_view property, float value);
  // The float property, or 0 when it was never set.
  float GetFloat(std::string_view property) const;
  bool HasProperty(std::string_view property) const;

  const MaterialDescriptor& Descriptor() const { return descriptor_; }

  // The payload text stored in bundle files, and back (none, with `error`, when malformed).
  static std::string ToPayload(const MaterialDescriptor& descriptor);
  static std::optional<MaterialDescriptor> FromPayload(std::string_view text, std::string* error);

 private:
  MaterialDescriptor descriptor_;
};

}  // namespace nuvo
