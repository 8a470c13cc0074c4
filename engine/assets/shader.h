#pragma once
// A shader: a name the game's materials refer to and, for shaders the renderer can compile, its
// GLSL ES 3.00 source. One source holds both stages: the vertex stage between `#ifdef VERTEX` and
// `#endif`, the fragment stage between `#ifdef FRAGMENT` and `#endif` (the renderer defines one
// of the two and prepends the `#version` line, keeping line numbers). A shader without source is a
// name only; materials naming it draw with the default UI shader.

#include <string>
#include <string_view>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"

namespace nuvo {

class Shader : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::Shader;

  explicit Shader(std::string name, std::string source = {});
  ~Shader() override;

  const std::string& Source() const { return source_; }

  // A shader file (".shader", in the built-in resources or a bundle's source): its first line is the
  // shader's name; the lines after it, when there are any, its source. The source keeps the file's
  // line numbers (its first line is left empty), so compiler errors name lines of the file.
  struct File {
    std::string name;
    std::string source;
  };
  static File ParseFile(std::string_view text);

  // The most recently made live shader of that name, or null.
  static Shader* Find(std::string_view name);

 private:
  std::string source_;
};

}  // namespace nuvo
