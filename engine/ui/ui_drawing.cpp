/*
 * Hooks the UI into the frame and turns canvases into draw calls. Install adds a render-step hook
 * that lays out the size fitters, and layers for camera canvases, overlay canvases and labels.
 * DrawCanvas lays its canvas out first, so that the walk reads the sizes the fitters set, then
 * lets Walk hand it each graphic with the rectangle, alpha and transform gathered from its
 * ancestors. WalkObject gathers these on the way down in a WalkState passed by value, so siblings
 * do not affect each other.
 */
#include "engine/ui/ui_drawing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame_hooks.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/renderer.h"
#include "engine/render/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/graphic.h"
#include "engine/ui/gui.h"
#include "engine/ui/rect_transform.h"

namespace nuvo {
namespace {

struct WalkState {
  float scale;
  float alpha;
  bool blocks;
  bool interactable;
  UiDrawing::MeshTransform transform;
};

// Scale, then turn by the z angle, about the pivot of `pixels` (the rect transform's rectangle).
UiDrawing::MeshTransform LocalTransform(const RectTransform& rt, const Rect& pixels) {
  const float degrees = rt.localRotation.EulerAngles().z;
  const float radians = degrees * 3.14159265358979f / 180.0f;
  const float cs = std::cos(radians), sn = std::sin(radians);
  const float px = pixels.x + rt.pivot.x * pixels.width, py = pixels.y + rt.pivot.y * pixels.height;
  UiDrawing::MeshTransform m;
  m.a = cs * rt.localScale.x;
  m.b = sn * rt.localScale.x;
  m.c = -sn * rt.localScale.y;
  m.d = cs * rt.localScale.y;
  // The offset keeps the pivot where it is. With a pivot at (100, 50), scale 1 and 90 degrees, tx
  // is 150 and ty is -50, so (110, 50) goes to (100, 60): right turns to up.
  m.tx = px - (m.a * px + m.c * py);
  m.ty = py - (m.b * px + m.d * py);
  return m;
}

// `rect` is the parent's rectangle, or the canvas's for the canvas object itself.
void WalkObject(const GameObject& object, bool isCanvas, const Rect& parentRect, WalkState state,
                const std::function<void(const UiDrawing::Visit&)>& visit) {
  if (!object.ActiveInHierarchy()) return;
  // A canvas inside this one draws on its own.
  if (!isCanvas && object.GetComponent<Canvas>() != nullptr) return;
  Rect rect = parentRect;
  // The canvas object takes the canvas size as its rectangle, so the anchors, scale and rotation
  // of its own rect transform are left out here.
  const RectTransform* rt = isCanvas ? nullptr : object.GetComponent<RectTransform>();
  if (rt != nullptr) rect = rt->RectIn(parentRect);
  if (const CanvasGroup* group = object.GetComponent<CanvasGroup>(); group != nullptr && group->IsActiveAndEnabled()) {
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. The two flags can be turned off on the
    // way down, but a child group cannot turn them on again.
    state.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
    state.blocks = state.blocks && group->blocksRaycasts;
    state.interactable = state.interactable && group->interactable;
  }
  const Rect pixels{rect.x * state.scale, rect.y * state.scale, rect.width * state.scale, rect.height * state.scale};
  // Rectangles are computed unrotated and the maps are chained, so the object's own map applies
  // first and its ancestors' after it. Plain objects skip this, and an exact identity lets
  // DrawCanvas leave their vertices alone.
  if (rt != nullptr && (rt->localScale != Vector3{1, 1, 1} || rt->localRotation != Quaternion{}))
    state.transform = state.transform.Then(LocalTransform(*rt, pixels));
  for (const auto& component : object.Components()) {
    auto* graphic = dynamic_cast<Graphic*>(component.get());
    if (graphic != nullptr && graphic->IsActiveAndEnabled())
      visit(UiDrawing::Visit{graphic, pixels, state.scale, state.alpha, state.blocks, state.interactable, state.transform});
  }
  for (std::size_t i = 0; i < object.ChildCount(); ++i) WalkObject(*object.Child(i), false, rect, state, visit);
}

void LayOut(const Canvas& canvas) {
  std::vector<ContentSizeFitter*> fitters;
  canvas.GetGameObject()->GetComponentsInChildren<ContentSizeFitter>(fitters);
  for (ContentSizeFitter* fitter : fitters)
    if (fitter->IsActiveAndEnabled()) fitter->SetLayout();
}

void DrawCanvas(const Canvas& canvas) {
  LayOut(canvas);
  UIMesh mesh;
  UiDrawing::Walk(canvas, Renderer::TargetWidth(), Renderer::TargetHeight(), [&](const UiDrawing::Visit& v) {
    // Skipped here and not in WalkObject, so a walk for hit tests still visits the graphics of a
    // fully faded group.
    if (v.alpha <= 0) return;
    v.graphic->BuildMesh(mesh, v.pixels, v.scale);
    // Adding 0.5 rounds to the nearest value: 255 at alpha 0.5 gives 128.
    if (v.alpha < 1)
      for (UIVertex& vertex : mesh.vertices)
        vertex.color.a = static_cast<std::uint8_t>(static_cast<float>(vertex.color.a) * v.alpha + 0.5f);
    if (!v.transform.IsIdentity())
      for (UIVertex& vertex : mesh.vertices) {
        const float x = vertex.x, y = vertex.y;
        vertex.x = v.transform.a * x + v.transform.c * y + v.transform.tx;
        vertex.y = v.transform.b * x + v.transform.d * y + v.transform.ty;
      }
    Renderer::Draw(mesh, v.graphic->GetDrawState());
  });
}

// Whether a canvas is drawn by that camera (null: the screen overlay).
bool DrawnBy(const Canvas& canvas, const Camera* camera) {
  // A camera canvas without a world camera counts as an overlay canvas, because `own` is then null
  // too.
  const Camera* own = canvas.renderMode == CanvasRenderMode::Camera ? canvas.WorldCamera() : nullptr;
  if (own != nullptr && !own->IsActiveAndEnabled() && camera == nullptr) return false;
  return own == camera;
}

void DrawLabels() {
  Font* font = Font::Default();
  if (font == nullptr) return;
  const float height = static_cast<float>(Renderer::TargetHeight());
  UIMesh mesh;
  DrawState state;
  state.glTexture = GlyphAtlas::Get().Texture();
  for (const GUILabel& label : GUI::Labels()) {
    TextSettings settings;
    settings.fontSize = label.style.EffectiveFontSize();
    settings.alignment = label.style.alignment;
    settings.wrap = label.style.wordWrap;
    settings.color = Color32::From(label.TextColor());
    // Label rectangles are from the top-left; meshes from the bottom-left.
    const Rect& r = label.position;
    // With a target 1080 pixels high, a label at y 10 and 20 high gets its bottom edge at 1080 -
    // 10 - 20 = 1050. The labels share one mesh, drawn once after the loop.
    TextLayout::Build(*font, label.text, settings, Rect{r.x, height - r.y - r.height, r.width, r.height}, mesh);
  }
  Renderer::Draw(mesh, state);
}

}  // namespace

// The 2x2 parts multiply with this map on the left; the inner offset goes through this map's 2x2
// part before this map's own offset is added.
UiDrawing::MeshTransform UiDrawing::MeshTransform::Then(const MeshTransform& inner) const {
  MeshTransform r;
  r.a = a * inner.a + c * inner.b;
  r.b = b * inner.a + d * inner.b;
  r.c = a * inner.c + c * inner.d;
  r.d = b * inner.c + d * inner.d;
  r.tx = a * inner.tx + c * inner.ty + tx;
  r.ty = b * inner.tx + d * inner.ty + ty;
  return r;
}

void UiDrawing::Install() {
  // The static's initializer runs once however often Install is called, so hooks and layers are
  // not added twice.
  static const bool installed = [] {
    // Every frame's render step lays the canvases out, drawn or not (headless, a frame is drawn only
    // when its pixels are read): scripts that measure a control see its size for the current text.
    FrameHooks::Add(FramePhase::Render, [] {
      // Canvases are looked up at each run, so ones made after Install take part.
      for (const Canvas* canvas : Canvas::AllCanvases()) LayOut(*canvas);
    });
    Renderer::AddLayer(LayerStage::Camera, [](const Camera* camera) {
      for (const Canvas* canvas : Canvas::AllCanvases())
        if (DrawnBy(*canvas, camera)) DrawCanvas(*canvas);
    });
    Renderer::AddLayer(LayerStage::Overlay, [](const Camera*) {
      for (const Canvas* canvas : Canvas::AllCanvases())
        if (DrawnBy(*canvas, nullptr)) DrawCanvas(*canvas);
    });
    Renderer::AddLayer(LayerStage::Late, [](const Camera*) { DrawLabels(); });
    return true;
  }();
  (void)installed;
}

void UiDrawing::Walk(const Canvas& canvas, int targetWidth, int targetHeight,
                     const std::function<void(const Visit&)>& visit) {
  const GameObject* root = canvas.GetGameObject();
  if (root == nullptr) return;
  WalkObject(*root, true, canvas.CanvasSize(), WalkState{canvas.ScaleFactor(targetWidth, targetHeight), 1.0f, true, true, {}},
             visit);
}

}  // namespace nuvo
