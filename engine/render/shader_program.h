#pragma once
// A linked GL ES program made from a shader's source (both stages in one text, see Shader), with the
// locations the renderer sets: the projection, the game time, the main texture and every other uniform
// by name.
// A source that does not compile or link gives no program and error lines that name the shader and
// the source line.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

class ShaderProgram {
 public:
  struct Uniform {
    int location = -1;
    unsigned type = 0;  // GL type: float, vec4, sampler...
  };

  // Needs a current context. On failure `errors` holds one line per compiler message:
  // "Shader \"<name>\": line <n>: <message>" (line 0 when the driver names none).
  static std::optional<ShaderProgram> Compile(std::string_view name, std::string_view source,
                                              std::vector<std::string>& errors);
  ShaderProgram(ShaderProgram&& other) noexcept;
  ShaderProgram& operator=(ShaderProgram&& other) noexcept;
  ~ShaderProgram();

  unsigned Id() const { return program_; }
  int Projection() const { return projection_; }
  // `float uTime`, the game time in seconds, when the program declares it (-1 when not).
  int TimeUniform() const { return time_; }
  // Every active uniform except the projection and the time, by name.
  const std::map<std::string, Uniform>& Uniforms() const { return uniforms_; }

 private:
  ShaderProgram() = default;
  unsigned program_ = 0;
  int projection_ = -1;
  int time_ = -1;
  std::map<std::string, Uniform> uniforms_;
};

}  // namespace nuvo
