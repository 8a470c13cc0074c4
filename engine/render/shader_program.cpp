/*
 * Turns one shader text into a linked GL program. Compile blanks the text's own #version, compiles
 * the text once per stage with VERTEX or FRAGMENT defined, links both stages with fixed attribute
 * slots and then reads back the uniform locations. A failure adds lines to the caller's error list
 * and gives no program. The object owns the GL program name: a move hands it over and leaves 0
 * behind, and the destructor deletes it, which needs the context as much as compiling does.
 */
#include "engine/render/shader_program.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <sstream>

#include "engine/render/gles_functions.h"

namespace nuvo {
namespace {

// A `#version` line of the source is blanked (the renderer writes its own), so line numbers hold.
std::string WithoutVersion(std::string_view source) {
  std::string out(source);
  std::size_t at = 0;
  while ((at = out.find("#version", at)) != std::string::npos) {
    const std::size_t end = out.find('\n', at);
    // The newline itself stays, which keeps the line count; a directive on a last line without one
    // is cut to the end of the text.
    out.replace(at, (end == std::string::npos ? out.size() : end) - at, "");
  }
  return out;
}

// Compiler logs read like "0:12(5): error: ..." (Mesa) or "ERROR: 0:12: ..." (others).
void AddLogLines(std::string_view name, std::string_view stage, const std::string& log,
                 std::vector<std::string>& errors) {
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    int number = 0;
    std::string message = line;
    const std::size_t colon = line.find("0:");
    if (colon != std::string::npos) {
      char* end = nullptr;
      const long parsed = std::strtol(line.c_str() + colon + 2, &end, 10);
      // If strtol read no digits, end has not moved, and the log line is kept whole under line
      // number 0.
      if (end != line.c_str() + colon + 2) {
        number = static_cast<int>(parsed);
        std::string_view rest(end);
        // Drops a column such as "(5)". Without a closing parenthesis, npos + 1 wraps to 0 and
        // nothing is removed.
        if (!rest.empty() && rest.front() == '(') rest.remove_prefix(std::min(rest.find(')') + 1, rest.size()));
        while (!rest.empty() && (rest.front() == ':' || rest.front() == ' ')) rest.remove_prefix(1);
        message = std::string(rest);
      }
    }
    errors.push_back("Shader \"" + std::string(name) + "\": line " + std::to_string(number) + ": " + message +
                     " (" + std::string(stage) + " stage)");
  }
}

unsigned CompileStage(unsigned kind, std::string_view name, const std::string& body, std::vector<std::string>& errors) {
  const char* define = kind == GL_VERTEX_SHADER ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n";
  const std::string text = std::string("#version 300 es\n") + define + "#line 1\n" + body;
  const unsigned shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one byte, so the buffer holds a terminator even when the driver reports a length of
  // 0; the resize below then cuts the log at its terminator.
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  const std::size_t before = errors.size();
  AddLogLines(name, kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log, errors);
  // An empty log would otherwise make the failure silent.
  if (errors.size() == before) errors.push_back("Shader \"" + std::string(name) + "\": line 0: does not compile");
  glDeleteShader(shader);
  return 0;
}

}  // namespace

std::optional<ShaderProgram> ShaderProgram::Compile(std::string_view name, std::string_view source,
                                                    std::vector<std::string>& errors) {
  const std::string body = WithoutVersion(source);
  const unsigned vertex = CompileStage(GL_VERTEX_SHADER, name, body, errors);
  // Compiled even when the vertex stage failed, so one call reports the errors of both stages.
  const unsigned fragment = CompileStage(GL_FRAGMENT_SHADER, name, body, errors);
  if (vertex == 0 || fragment == 0) {
    if (vertex != 0) glDeleteShader(vertex);
    if (fragment != 0) glDeleteShader(fragment);
    return std::nullopt;
  }
  ShaderProgram out;
  out.program_ = glCreateProgram();
  glAttachShader(out.program_, vertex);
  glAttachShader(out.program_, fragment);
  // The renderer's vertex layout.
  glBindAttribLocation(out.program_, 0, "aPosition");
  glBindAttribLocation(out.program_, 1, "aTexCoord");
  glBindAttribLocation(out.program_, 2, "aColor");
  // The attribute slots bound above take effect only at linking, so they have to be set before
  // this call.
  glLinkProgram(out.program_);
  // A shader attached to a program is only marked for deletion here and goes away with the
  // program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(out.program_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(out.program_, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(out.program_, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    errors.push_back("Shader \"" + std::string(name) + "\": line 0: does not link: " + log);
    // Destroying `out` on return deletes the program that did not link.
    return std::nullopt;
  }
  GLint count = 0;
  glGetProgramiv(out.program_, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char uniformName[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(out.program_, static_cast<GLuint>(i), sizeof(uniformName), &length, &size, &type, uniformName);
    std::string key(uniformName, static_cast<std::size_t>(length));
    // GL reports an array by its first element: "uTints[0]" is stored as "uTints", a name that
    // gives the same location.
    if (key.ends_with("[0]")) key.resize(key.size() - 3);
    // Members of a uniform block are active but have no location of their own, so they are stored
    // with -1.
    const int location = glGetUniformLocation(out.program_, key.c_str());
    if (key == "uProjection")
      out.projection_ = location;
    else if (key == "uTime")
      out.time_ = location;
    else
      out.uniforms_[key] = Uniform{location, type};
  }
  return out;
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : program_(std::exchange(other.program_, 0)),
      projection_(other.projection_),
      time_(other.time_),
      uniforms_(std::move(other.uniforms_)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
  // Without this check, assigning an object to itself would delete the program it is meant to
  // keep.
  if (this != &other) {
    if (program_ != 0) glDeleteProgram(program_);
    program_ = std::exchange(other.program_, 0);
    projection_ = other.projection_;
    time_ = other.time_;
    uniforms_ = std::move(other.uniforms_);
  }
  return *this;
}

ShaderProgram::~ShaderProgram() {
  // A moved-from object holds 0 and makes no GL call here.
  if (program_ != 0) glDeleteProgram(program_);
}

}  // namespace nuvo
