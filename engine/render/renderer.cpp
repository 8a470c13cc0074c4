/*
 * Turns layers' meshes into batched GL draws, with one process-wide state shared by the frame
 * hooks, the pixel reads and the direct calls. EnsureCurrent is the gate to GL: it makes the
 * context current and sets up the shared objects on first success. In a frame,
 * DrawCamerasAndOverlay binds a target and runs the layers, which call Draw to gather geometry
 * that Flush sends to the bound target. Since a batch belongs to the target bound when it was
 * queued, it has to be flushed before the target changes. A window draws in DrawFrame and presents
 * in FinishFrame, while headless frames only mark the screen stale and TargetPixels::Read draws
 * it.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/assets/material.h"
#include "engine/assets/pixel_source.h"
#include "engine/assets/shader.h"
#include "engine/assets/texture2d.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/image/png_codec.h"
#include "engine/io/files.h"
#include "engine/render/camera.h"
#include "engine/render/egl_context.h"
#include "engine/render/gles_functions.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/render/shader_program.h"
#include "engine/render/ui_default_shader.h"
#include "engine/render/ui_mesh.h"
#include "engine/render/window_context.h"

namespace nuvo {
namespace {


// The GL copy of a Texture2D, found by the texture's instance id. It is uploaded again when
// `revision` no longer matches, and deleted once the object behind `life` is gone.
struct GpuTexture {
  GLuint id = 0;
  std::uint64_t revision = 0;
  std::shared_ptr<LifeToken> life;
};

struct ProgramEntry {
  std::optional<ShaderProgram> program;  // none: the shader failed; the default is used
  std::shared_ptr<LifeToken> life;
};

// Ids grow with each added layer, so the list stays sorted by id, and a lower id draws earlier
// within its stage.
struct LayerEntry {
  int id;
  LayerStage stage;
  Renderer::Layer layer;
};

// Passed by value: `bound` is a copy, so after the screen is resized it has to be bound again
// before its new size counts.
struct Target {
  GLuint framebuffer = 0;
  int width = 1;
  int height = 1;
};

// Reads the current render target for Texture2D::ReadPixels.
class TargetPixels : public PixelSource {
 public:
  int TargetWidth() const override;
  int TargetHeight() const override;
  bool Read(int x, int y, int width, int height, std::vector<std::uint8_t>& out, std::string* error) override;
};

struct RendererState {
  std::unique_ptr<GlContext> context;
  Renderer::ScreenCover cover;
  // Compared with layer ids: overlay layers with a smaller id are skipped while the cover holds.
  int coverLayer = 0;  // the overlay layer that draws the cover
  RendererOptions options;
  bool running = false;
  bool current = false;      // the context is current and the GPU objects exist
  // Stays set until the next Start, so a context that failed is neither retried nor logged again
  // each frame.
  bool failed = false;       // the context could not be made
  bool frameOpen = false;    // DrawFrame drew; FinishFrame shows it
  bool screenStale = false;  // headless: frames went by since the screen was last drawn
  bool prepared = false;     // SetUpGpu ran
  std::vector<std::string> setupErrors;
  long framesDrawn = 0;
  std::vector<int> hooks;
  std::vector<LayerEntry> layers;
  int nextLayerId = 1;

  Target screen;
  GLuint screenColor = 0;
  GLuint screenDepth = 0;
  // What the renderer believes GL has bound. Code that binds another framebuffer directly uses
  // this to put the old one back.
  Target bound;

  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  GLuint white = 0;
  std::optional<ShaderProgram> defaultProgram;
  std::unordered_map<std::uint64_t, GpuTexture> textures;
  std::unordered_map<std::uint64_t, ProgramEntry> programs;

  // The batch being gathered.
  std::vector<UIVertex> vertices;
  std::vector<std::uint32_t> indices;
  // 0 stands for no texture, and Flush then binds the white one.
  GLuint batchTexture = 0;
  // A plain pointer read again in Flush, so the material has to stay alive until the batch is
  // drawn.
  const Material* batchMaterial = nullptr;
  bool batchOpaque = false;  // nothing in the batch lets the target show through: drawn without blending

  TargetPixels pixels;
};

RendererState& State() {
  static RendererState state;
  return state;
}

// The GL names are made once and later calls only reallocate their storage, which loses the old
// picture, hence the clear to opaque black. It leaves the screen framebuffer bound without
// updating `bound` or the viewport, so callers follow it with Bind.
void MakeScreen(RendererState& s, int width, int height) {
  if (s.screen.framebuffer == 0) {
    glGenFramebuffers(1, &s.screen.framebuffer);
    glGenRenderbuffers(1, &s.screenColor);
    glGenRenderbuffers(1, &s.screenDepth);
  }
  s.screen.width = width;
  s.screen.height = height;
  glBindRenderbuffer(GL_RENDERBUFFER, s.screenColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, s.screenDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, s.screen.framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.screenColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.screenDepth);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Framebuffer, viewport and `bound` change together, because SetUniforms takes the projection's
// size from `bound`. It does not flush, so queued meshes must already have been drawn.
void Bind(RendererState& s, const Target& target) {
  s.bound = target;
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, target.width, target.height);
}

void Flush(RendererState& s);

// The GPU objects every frame uses: the vertex layout, a white texture, the default program, the
// screen framebuffer, the glyph atlas. Needs the context current; compiler errors wait in `setupErrors`.
void SetUpGpu(RendererState& s, int width, int height) {
  glGenVertexArrays(1, &s.vertexArray);
  // The vertex array records the attribute layout and the index buffer binding, so both are set
  // while it is bound and Flush only has to bind it again.
  glBindVertexArray(s.vertexArray);
  glGenBuffers(1, &s.vertexBuffer);
  glGenBuffers(1, &s.indexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
  const GLsizei stride = sizeof(UIVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, u)));
  glEnableVertexAttribArray(2);
  // GL_TRUE normalises the colour bytes: 255 reaches the shader as 1.0 and 0 as 0.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UIVertex, color)));

  const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
  glGenTextures(1, &s.white);
  glBindTexture(GL_TEXTURE_2D, s.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
  // The default minifying filter expects mipmaps, and a texture that has none would count as
  // incomplete and not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  s.defaultProgram = ShaderProgram::Compile(kUiDefaultShaderName, kUiDefaultShaderSource, s.setupErrors);

  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage adds up properly. Half-transparent over opaque
  // leaves 0.5 + 1 * 0.5 = 1 in the target, where GL_SRC_ALPHA for both would leave 0.25 + 0.5 =
  // 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // Rows are tightly packed in both directions. A 5 pixel wide RGB row is 15 bytes, which the
  // default alignment of 4 would read as 16, skewing the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  MakeScreen(s, width, height);
  GlyphAtlas::Get();
  glFinish();
  s.prepared = true;
}

// Makes the context current and the GPU objects, once. `wait`: make a headless context not made yet
// (or wait for one still being made); without it, give up until then.
bool EnsureCurrent(RendererState& s, bool wait) {
  if (s.current) return true;
  if (!s.running || s.failed) return false;
  if (!s.context) {
    // Headless, the context is made when something first needs it.
    if (!wait) return false;
    s.context = std::make_unique<EglContext>();
  }
  // A caller that does not wait, such as DrawFrame, skips its frame here rather than block on a
  // context that is still being made.
  if (!wait && !s.context->IsReady()) return false;
  std::string error;
  if (!s.context->MakeCurrent(&error)) {
    s.failed = true;
    Log::Error("Renderer: " + error + "; nothing will be drawn");
    return false;
  }
  s.current = true;
  // Done only after MakeCurrent succeeded, since GL calls need a current context.
  if (!s.prepared) SetUpGpu(s, Screen::Width(), Screen::Height());
  for (const auto& line : s.setupErrors) Log::Error(line);
  s.setupErrors.clear();
  // The set-up bound the screen framebuffer directly; this brings `bound` and the viewport into
  // line with it.
  Bind(s, s.screen);
  return true;
}

GLuint TextureId(RendererState& s, const Texture2D& texture) {
  // A first lookup inserts an empty entry, whose id of 0 leads to the upload below.
  GpuTexture& gpu = s.textures[texture.InstanceId()];
  if (gpu.id != 0 && gpu.revision == texture.Revision()) return gpu.id;
  if (gpu.id == 0) {
    glGenTextures(1, &gpu.id);
    // Taken once, with the GL name, so that SweepDeadObjects can tell when the texture object has
    // gone.
    gpu.life = texture.Token();
  }
  // A changed texture is uploaded again under the same GL name, so the id stays stable for the
  // life of the texture object.
  gpu.revision = texture.Revision();
  glBindTexture(GL_TEXTURE_2D, gpu.id);
  const bool rgb = texture.Format() == TextureFormat::RGB24;
  // Rows go up bottom first, so that v = 0 is the picture's bottom row as for render textures.
  const auto pixels = texture.GetPixelData();
  // Three bytes a pixel for RGB24 and four otherwise, without padding. In a picture of 3 rows, row
  // 0 is copied to row 2, row 1 stays and row 2 goes to row 0.
  const std::size_t rowBytes = static_cast<std::size_t>(texture.Width()) * (rgb ? 3 : 4);
  std::vector<std::uint8_t> bottomUp(pixels.size());
  for (int row = 0; row < texture.Height(); ++row)
    std::copy_n(pixels.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes,
                bottomUp.data() + static_cast<std::size_t>(texture.Height() - 1 - row) * rowBytes);
  glTexImage2D(GL_TEXTURE_2D, 0, rgb ? GL_RGB8 : GL_RGBA8, texture.Width(), texture.Height(), 0, rgb ? GL_RGB : GL_RGBA,
               GL_UNSIGNED_BYTE, bottomUp.data());
  const bool mips = texture.MipmapCount() > 1;
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  // The mipmap filter is chosen only when mipmaps were generated, as the texture would otherwise
  // be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return gpu.id;
}

// The program a material draws with: its shader's when that has source and compiles, else the default.
const ShaderProgram* ProgramFor(RendererState& s, const Material* material) {
  if (material == nullptr) return s.defaultProgram ? &*s.defaultProgram : nullptr;
  Shader* shader = Shader::Find(material->ShaderName());
  if (shader == nullptr || shader->Source().empty()) return s.defaultProgram ? &*s.defaultProgram : nullptr;
  // The result is cached even when compiling fails, so a broken shader is compiled and reported
  // once, not at each flush. The entry goes when the shader object dies.
  auto it = s.programs.find(shader->InstanceId());
  if (it == s.programs.end()) {
    std::vector<std::string> errors;
    ProgramEntry entry{ShaderProgram::Compile(shader->Name(), shader->Source(), errors), shader->Token()};
    for (const auto& line : errors) Log::Error(line);
    if (!entry.program)
      Log::Error("Shader \"" + shader->Name() + "\" does not compile: its materials draw with the default material");
    it = s.programs.emplace(shader->InstanceId(), std::move(entry)).first;
  }
  if (it->second.program) return &*it->second.program;
  return s.defaultProgram ? &*s.defaultProgram : nullptr;
}

// Expects the program to be in use already, as glUniform calls act on the current program. Without
// a material, floats are set to 0 and vectors to a default Color.
void SetUniforms(const ShaderProgram& program, const Material* material, const Target& target) {
  // Target pixels (y up from the bottom) to clip space: x' = 2x/w - 1, y' = 2y/h - 1.
  const float w = static_cast<float>(target.width);
  const float h = static_cast<float>(target.height);
  // Stored column by column, so the last four numbers are the translation. On an 800x600 target,
  // (0, 0) maps to (-1, -1), (400, 300) to (0, 0) and (800, 600) to (1, 1).
  const float projection[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
  glUniformMatrix4fv(program.Projection(), 1, GL_FALSE, projection);
  // Shaders that animate by themselves (a flash, a ripple) read the game time.
  if (program.TimeUniform() >= 0) glUniform1f(program.TimeUniform(), static_cast<float>(Time::TimeSinceStart()));
  for (const auto& [name, uniform] : program.Uniforms()) {
    switch (uniform.type) {
      case GL_SAMPLER_2D:
        // Samplers all read unit 0, where Flush binds the batch's one texture.
        glUniform1i(uniform.location, 0);
        break;
      case GL_FLOAT:
        glUniform1f(uniform.location, material != nullptr ? material->GetFloat(name) : 0.0f);
        break;
      case GL_FLOAT_VEC4: {
        const Color c = material != nullptr ? material->GetColor(name) : Color{};
        glUniform4f(uniform.location, c.r, c.g, c.b, c.a);
        break;
      }
      default:
        break;
    }
  }
}

// Draws the gathered batch into the bound target with a single call and empties it. An empty batch
// returns at once. If not even the default program exists, the geometry is dropped, so it cannot
// pile up from frame to frame.
void Flush(RendererState& s) {
  if (s.indices.empty()) return;
  const ShaderProgram* program = ProgramFor(s, s.batchMaterial);
  if (program != nullptr) {
    glUseProgram(program->Id());
    SetUniforms(*program, s.batchMaterial, s.bound);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.batchTexture != 0 ? s.batchTexture : s.white);
    // Blending reads the target back for every pixel; opaque batches (most of a screen's area) skip it.
    if (s.batchOpaque)
      glDisable(GL_BLEND);
    else
      glEnable(GL_BLEND);
    glBindVertexArray(s.vertexArray);
    // The array buffer binding is not part of the vertex array's state, unlike the index buffer's,
    // so it is bound by hand before the upload.
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(UIVertex)), s.vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.indices.size() * sizeof(std::uint32_t)),
                 s.indices.data(), GL_STREAM_DRAW);
    // The null pointer is an offset of 0 into the bound index buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indices.size()), GL_UNSIGNED_INT, nullptr);
  }
  s.vertices.clear();
  s.indices.clear();
}

// `from`: layers with a smaller id are skipped (those the screen's cover hides).
void RunLayers(RendererState& s, LayerStage stage, const Camera* camera, int from = 0) {
  // Iterating over the copy keeps the loop valid. A layer added during the pass first runs in a
  // later one, and a layer removed during it still gets its call.
  const auto layers = s.layers;  // a layer may add or remove layers
  for (const auto& entry : layers)
    if (entry.stage == stage && entry.id >= from) entry.layer(camera);
  // Ends the pass with nothing queued, so the caller may bind another target straight away.
  Flush(s);
}

Target TargetOf(RendererState& s, RenderTexture& texture) {
  if (!texture.IsCreated()) Renderer::CreateTarget(texture);
  (void)s;
  return Target{texture.Framebuffer(), texture.Width(), texture.Height()};
}

void DrawCamera(RendererState& s, Camera& camera) {
  // Meshes queued so far belong to the target still bound. This matters when a layer calls
  // RenderCamera in the middle of its own drawing.
  Flush(s);
  // Put back at the end, so a camera drawn from inside a layer returns that layer to its own
  // target.
  const Target previous = s.bound;
  Bind(s, camera.TargetTexture() != nullptr ? TargetOf(s, *camera.TargetTexture()) : s.screen);
  const Color& bg = camera.BackgroundColor();
  switch (camera.ClearFlags()) {
    case CameraClearFlags::SolidColor:
      glClearColor(bg.r, bg.g, bg.b, bg.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }
  // World layers are flushed before Camera layers start, so a camera's canvases land on top of its
  // world.
  RunLayers(s, LayerStage::World, &camera);
  RunLayers(s, LayerStage::Camera, &camera);
  Bind(s, previous);
}

void DrawCamerasAndOverlay(RendererState& s) {
  // A changed screen size takes effect here, between frames, when no layer is drawing.
  if (s.screen.width != Screen::Width() || s.screen.height != Screen::Height())
    MakeScreen(s, Screen::Width(), Screen::Height());
  Bind(s, s.screen);
  const std::vector<Camera*> cameras = Camera::AllCameras();
  // Asked once, so the cameras and the overlay below agree on the answer for the whole screen.
  const bool covered = s.cover && s.cover();
  bool drawn = false;
  for (Camera* camera : cameras) {
    if (covered && camera->TargetTexture() == nullptr) continue;
    DrawCamera(s, *camera);
    // Only cameras that draw to the screen count. With none, or under a cover, nobody has cleared
    // the screen, and the block below does it so that the last frame does not show through.
    drawn = drawn || camera->TargetTexture() == nullptr;
  }
  if (!drawn) {
    Bind(s, s.screen);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Under a cover only the covering layer and those after it draw.
  RunLayers(s, LayerStage::Overlay, nullptr, covered ? s.coverLayer : 0);
  ++s.framesDrawn;
}

// Headless: the screen as the last frame left it, drawn now if frames went by since it was drawn.
void BringScreenUpToDate(RendererState& s) {
  if (!s.screenStale) return;
  // Cleared before drawing, so that a layer which reads the screen while it is being drawn does
  // not start the drawing again.
  s.screenStale = false;
  const Target previous = s.bound;
  DrawCamerasAndOverlay(s);
  Bind(s, s.screen);
  // FinishFrame runs the late layers for a window; headless they have to run here to be in the
  // picture that is read.
  RunLayers(s, LayerStage::Late, nullptr);
  Bind(s, previous);
}

// Deletes GL objects whose texture or shader has been destroyed. It runs at the frame's end with
// the context current, when the frame's batches have been flushed and no longer need them.
void SweepDeadObjects(RendererState& s) {
  for (auto it = s.textures.begin(); it != s.textures.end();) {
    if (it->second.life && it->second.life->object == nullptr) {
      glDeleteTextures(1, &it->second.id);
      it = s.textures.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(s.programs, [](const auto& entry) { return entry.second.life && entry.second.life->object == nullptr; });
}

int TargetPixels::TargetWidth() const {
  RenderTexture* active = RenderTexture::Active();
  return active != nullptr ? active->Width() : Screen::Width();
}

int TargetPixels::TargetHeight() const {
  RenderTexture* active = RenderTexture::Active();
  return active != nullptr ? active->Height() : Screen::Height();
}

// Fills `out` with RGBA rows, top row first, for a rectangle measured from the target's top-left
// corner. It reads the active render texture, or the screen when there is none, and makes the
// headless context if need be.
bool TargetPixels::Read(int x, int y, int width, int height, std::vector<std::uint8_t>& out, std::string* error) {
  RendererState& s = State();
  if (!EnsureCurrent(s, true)) {
    if (error != nullptr) *error = "cannot read pixels: the renderer has no context";
    return false;
  }
  // Queued meshes go to their target first, so a read from inside a layer includes what that layer
  // has drawn so far.
  Flush(s);
  RenderTexture* active = RenderTexture::Active();
  if (active == nullptr) BringScreenUpToDate(s);
  const Target target = active != nullptr ? TargetOf(s, *active) : s.screen;
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
  // GL counts rows from the bottom: on a target 600 high, y = 10 with height 20 starts at 600 - 10
  // - 20 = 570. The rows come back bottom first and are turned over below.
  glReadPixels(x, target.height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  // Only the framebuffer was switched for the read, so `bound` and the viewport still hold for the
  // drawing that goes on afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, s.bound.framebuffer);
  out.resize(bottomUp.size());
  for (int row = 0; row < height; ++row)
    std::copy_n(bottomUp.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes, rowBytes,
                out.data() + static_cast<std::size_t>(row) * rowBytes);
  return true;
}

}  // namespace

// A second call while running succeeds and ignores its options. When the window fails, `running`
// is still false and no hook has been added, so Start may be tried again.
bool Renderer::Start(const RendererOptions& options, std::string* error) {
  RendererState& s = State();
  if (s.running) return true;
  s.options = options;
  // Set before the window is made, which takes its size from Screen. Both sizes must be positive,
  // or the current size stays.
  if (options.width > 0 && options.height > 0) Screen::SetSize(options.width, options.height);
  if (options.window) {
    auto window = std::make_unique<WindowContext>(options.title, Screen::Width(), Screen::Height(), options.vsync);
    if (!window->Error().empty()) {
      if (error != nullptr) *error = window->Error();
      return false;
    }
    s.context = std::move(window);
  }
  s.running = true;
  s.failed = false;
  s.framesDrawn = 0;
  // Nothing is drawn yet: the first read draws the screen as it stands.
  s.screenStale = true;
  // Reads of the screen go to the renderer from the start: the first read makes the headless context.
  PixelSource::Install(&s.pixels);
  s.hooks = {FrameHooks::Add(FramePhase::Input, [] {
               if (State().context) State().context->PollEvents();
             }),
             FrameHooks::Add(FramePhase::Render, [] { DrawFrame(); }),
             FrameHooks::Add(FramePhase::Present, [] { FinishFrame(); })};
  return true;
}

// Layers, their ids and the screen cover survive a Stop, so they draw again after the next Start
// without being added anew.
void Renderer::Stop() {
  RendererState& s = State();
  if (!s.running) return;
  // A context made is current while its objects are freed.
  if (s.context) EnsureCurrent(s, true);
  for (int hook : s.hooks) FrameHooks::Remove(hook);
  s.hooks.clear();
  // Another pixel source may have been installed since Start, and that one is left in place.
  if (PixelSource::Current() == &s.pixels) PixelSource::Install(nullptr);
  // A headless run that never needed the context has no GL objects to delete.
  if (s.current) {
    GlyphAtlas::Reset();
    for (auto& [id, texture] : s.textures) glDeleteTextures(1, &texture.id);
    s.programs.clear();
    s.defaultProgram.reset();
    glDeleteTextures(1, &s.white);
    glDeleteBuffers(1, &s.vertexBuffer);
    glDeleteBuffers(1, &s.indexBuffer);
    glDeleteVertexArrays(1, &s.vertexArray);
    glDeleteFramebuffers(1, &s.screen.framebuffer);
    glDeleteRenderbuffers(1, &s.screenColor);
    glDeleteRenderbuffers(1, &s.screenDepth);
  }
  s.textures.clear();
  s.programs.clear();
  s.vertices.clear();
  s.indices.clear();
  // A framebuffer of 0 makes MakeScreen create new GL names after a restart.
  s.screen = Target{};
  s.bound = Target{};
  // Released last, because the deletions above need it.
  s.context.reset();
  s.running = false;
  s.current = false;
  s.prepared = false;
  s.screenStale = false;
  s.setupErrors.clear();
  s.frameOpen = false;
}

bool Renderer::Running() { return State().running; }

bool Renderer::WaitReady() { return EnsureCurrent(State(), true); }

// An empty function removes the cover, as it is tested before being called.
void Renderer::SetScreenCover(int layer, ScreenCover covered) {
  State().cover = std::move(covered);
  State().coverLayer = layer;
}

// Ids start at 1 and are not reused. Layers of one stage draw in the order they were added.
int Renderer::AddLayer(LayerStage stage, Layer layer) {
  RendererState& s = State();
  const int id = s.nextLayerId++;
  s.layers.push_back({id, stage, std::move(layer)});
  return id;
}

void Renderer::RemoveLayer(int id) {
  std::erase_if(State().layers, [id](const LayerEntry& e) { return e.id == id; });
}

// Queues a copy of the mesh, so the caller may change or free it at once. Without a current
// context, or with no indices, the mesh is dropped.
void Renderer::Draw(const UIMesh& mesh, const DrawState& state) {
  RendererState& s = State();
  if (!s.current || mesh.indices.empty()) return;
  // The Texture2D wins when both kinds of texture are given.
  const GLuint texture = state.texture != nullptr ? TextureId(s, *state.texture) : state.glTexture;
  // Opaque: the default material, a texture without alpha (or none), every vertex colour opaque.
  bool opaque = state.material == nullptr &&
                (state.opaque || (state.texture != nullptr ? state.texture->Format() == TextureFormat::RGB24 : state.glTexture == 0));
  // One vertex with alpha below 255 is enough to make the whole mesh blend.
  for (const UIVertex& v : mesh.vertices) opaque = opaque && v.color.a == 255;
  // Only neighbouring meshes with equal state share a batch. Meshes are not reordered, because
  // later ones must cover earlier ones.
  if (!s.indices.empty() && (texture != s.batchTexture || state.material != s.batchMaterial || opaque != s.batchOpaque))
    Flush(s);
  s.batchTexture = texture;
  s.batchMaterial = state.material;
  s.batchOpaque = opaque;
  // Indices count from the mesh's own first vertex, so they are moved past those already queued:
  // after 4 vertices, 0, 1, 2 become 4, 5, 6.
  const auto base = static_cast<std::uint32_t>(s.vertices.size());
  s.vertices.insert(s.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
  for (std::uint32_t i : mesh.indices) s.indices.push_back(base + i);
}

// Without a current context nothing is bound yet, and the screen's size is the best answer.
int Renderer::TargetWidth() { return State().current ? State().bound.width : Screen::Width(); }

int Renderer::TargetHeight() { return State().current ? State().bound.height : Screen::Height(); }

void Renderer::RenderCamera(Camera& camera) {
  RendererState& s = State();
  if (!EnsureCurrent(s, true)) return;
  DrawCamera(s, camera);
}

// Calling it for a target that already has its buffers changes nothing and returns true.
bool Renderer::CreateTarget(RenderTexture& target) {
  RendererState& s = State();
  if (!EnsureCurrent(s, true)) return false;
  if (target.framebuffer_ != 0) return true;
  glGenFramebuffers(1, &target.framebuffer_);
  glGenTextures(1, &target.colorBuffer_);
  glBindTexture(GL_TEXTURE_2D, target.colorBuffer_);
  // The null pointer reserves storage without filling it, so the contents are undefined until
  // something clears or draws.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.width_, target.height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colorBuffer_, 0);
  if (target.depthBits_ > 0) {
    glGenRenderbuffers(1, &target.depthBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depthBuffer_);
    // More than 16 bits gives a 24-bit buffer and 1 to 16 gives a 16-bit one; 0 skips the buffer
    // altogether.
    glRenderbufferStorage(GL_RENDERBUFFER, target.depthBits_ > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                          target.width_, target.height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depthBuffer_);
  }
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // The new framebuffer was bound only to attach its buffers; the drawing in progress gets its own
  // back.
  glBindFramebuffer(GL_FRAMEBUFFER, s.bound.framebuffer);
  if (!complete) {
    Log::Error("Renderer: cannot make a render texture of " + std::to_string(target.width_) + "x" +
               std::to_string(target.height_));
    // Frees the partly made buffers and zeroes the ids, so IsCreated stays false and a later use
    // tries again.
    ReleaseTarget(target);
    return false;
  }
  return true;
}

void Renderer::ReleaseTarget(RenderTexture& target) {
  RendererState& s = State();
  if (s.current) {
    // GL falls back to framebuffer 0 when the bound one is deleted, so the screen is bound first
    // and `bound` does not keep a dead name.
    if (s.bound.framebuffer == target.framebuffer_ && target.framebuffer_ != 0) Bind(s, s.screen);
    glDeleteFramebuffers(1, &target.framebuffer_);
    glDeleteTextures(1, &target.colorBuffer_);
    if (target.depthBuffer_ != 0) glDeleteRenderbuffers(1, &target.depthBuffer_);
  }
  // Done without a context too, so the texture counts as not created.
  target.framebuffer_ = 0;
  target.colorBuffer_ = 0;
  target.depthBuffer_ = 0;
}

unsigned Renderer::ColorTextureOf(RenderTexture& target) {
  if (!target.IsCreated() && !CreateTarget(target)) return 0;
  return target.colorBuffer_;
}

void Renderer::DrawFrame() {
  RendererState& s = State();
  if (!s.running) return;
  // Headless, nobody looks at the screen between reads: the frame is drawn when its pixels are read.
  if (!s.options.window) {
    s.screenStale = true;
    return;
  }
  if (!EnsureCurrent(s, false)) return;
  DrawCamerasAndOverlay(s);
  s.screenStale = false;
  // Tells FinishFrame that there is a picture to complete and show; a frame skipped above leaves
  // it unset and nothing is presented.
  s.frameOpen = true;
}

void Renderer::FinishFrame() {
  RendererState& s = State();
  if (s.frameOpen) {
    s.frameOpen = false;
    // The drawing pass between the two hooks may have left another target bound.
    Bind(s, s.screen);
    RunLayers(s, LayerStage::Late, nullptr);
    s.context->Present(s.screen.framebuffer, s.screen.width, s.screen.height);
  }
  // Runs for headless frames as well, though only once the context exists.
  if (s.current) SweepDeadObjects(s);
}

bool Renderer::SaveScreenshot(const std::string& path, std::string* error) {
  RendererState& s = State();
  if (!EnsureCurrent(s, true)) {
    if (error != nullptr) *error = "nothing is rendering";
    return false;
  }
  RenderTexture* active = RenderTexture::Active();
  // Read prefers the active render texture, so it is put aside to get the screen, and restored
  // before the result is checked so that a failure does not lose it.
  RenderTexture::SetActive(nullptr);
  Bitmap image(s.screen.width, s.screen.height);
  const bool read = s.pixels.Read(0, 0, image.width, image.height, image.pixels, error);
  RenderTexture::SetActive(active);
  if (!read) return false;
  // The screen is opaque whatever the drawing left in its alpha channel.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  const auto png = PngCodec::Encode(image, error);
  if (!png) return false;
  return Files::WriteAllBytes(path, *png, error);
}

long Renderer::FramesDrawn() { return State().framesDrawn; }

}  // namespace nuvo
