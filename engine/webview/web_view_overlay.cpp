#include "engine/webview/web_view_overlay.h"

#include "engine/render/renderer.h"
#include "engine/render/ui_mesh.h"
#include "engine/ui/ui_drawing.h"
#include "engine/webview/web_view.h"
#include "engine/webview/web_view_host.h"

namespace nuvo {

void WebViewOverlay::Install() {
  static const bool installed = [] {
    // The canvases' layers first, so the pages lie over them.
    UiDrawing::Install();
    const int layer = Renderer::AddLayer(LayerStage::Overlay, [](const Camera*) {
      const float height = static_cast<float>(Renderer::TargetHeight());
      for (WebView* view : WebViewHost::ShownViews()) {
        if (view->FramesReceived() == 0) continue;
        // Views are placed from the top-left; meshes from the bottom-left.
        const Rect r = view->GetRect();
        UIMesh mesh;
        mesh.AddQuad(Rect{r.x, height - r.y - r.height, r.width, r.height}, Rect{0, 0, 1, 1}, Color32{255, 255, 255, 255});
        DrawState state;
        state.texture = view->GetTexture();
        state.opaque = view->FrameOpaque();
        Renderer::Draw(mesh, state);
      }
    });
    // A shown page with opaque pixels over the whole screen hides the game: its cameras need not draw.
    Renderer::SetScreenCover(layer, [] {
      const float width = static_cast<float>(Renderer::TargetWidth());
      const float height = static_cast<float>(Renderer::TargetHeight());
      for (WebView* view : WebViewHost::ShownViews()) {
        const Rect r = view->GetRect();
        if (view->FramesReceived() > 0 && view->FrameOpaque() && r.x <= 0 && r.y <= 0 && r.x + r.width >= width &&
            r.y + r.height >= height)
          return true;
      }
      return false;
    });
    return true;
  }();
  (void)installed;
}

}  // namespace nuvo
