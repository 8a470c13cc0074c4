/*
 * Keeps one list of the shaders that exist, filled by the constructor and trimmed by the
 * destructor, for Find to search by name; ParseFile works apart from it and only splits file text
 * into a name and a source.
 */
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

// Erasing leaves the other entries in construction order, which the newest-first search in Find
// relies on.
Shader::~Shader() { std::erase(LiveShaders(), this); }

Shader::File Shader::ParseFile(std::string_view text) {
  const std::size_t end = text.find('\n');
  std::string_view name = text.substr(0, end);
  while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  File file{std::string(name), {}};
  // When only whitespace follows the first line the source stays empty, so "Glow\r\n\r\n" gives
  // just the name "Glow".
  if (end != std::string_view::npos && text.find_first_not_of(" \t\r\n", end) != std::string_view::npos)
    file.source = "\n" + std::string(text.substr(end + 1));
  return file;
}

Shader* Shader::Find(std::string_view name) {
  const auto& shaders = LiveShaders();
  const auto it = std::find_if(shaders.rbegin(), shaders.rend(), [&](const Shader* s) { return s->Name() == name; });
  return it != shaders.rend() ? *it : nullptr;
}

}  // namespace nuvo
