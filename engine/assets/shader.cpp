#include "engine/assets/shader.h"

#include <algorithm>
#include <vector>

namespace nuvo {
namespace {

std::vector<Shader*>& LiveShaders() {
  static std::vector<Shader*> shaders;
  return shaders;
}

}  // namespace

Shader::Shader(std::string name, std::string source) : Object(std::move(name)), source_(std::move(source)) {
  LiveShaders().push_back(this);
}

Shader::~Shader() { std::erase(LiveShaders(), this); }

Shader* Shader::Find(std::string_view name) {
  const auto& shaders = LiveShaders();
  const auto it = std::find_if(shaders.rbegin(), shaders.rend(), [&](const Shader* s) { return s->Name() == name; });
  return it != shaders.rend() ? *it : nullptr;
}

}  // namespace nuvo
