/*
 * Caps a self-sizing label's width by switching its size fitter between two modes. CheckTheSize
 * only starts a routine that measures a frame later, so the new width is not there when the call
 * returns.
 */
#include "components/text_max_width.h"

#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/rect_transform.h"

using nuvo::ContentSizeFitter;
using nuvo::FitMode;
using nuvo::RectTransform;

void TextMaxWidth::Start() { _text = GetGameObject()->GetComponent<nuvo::Text>(); }

void TextMaxWidth::CheckTheSize() { StartRoutine(CheckSize()); }

nuvo::Routine TextMaxWidth::CheckSize() {
  co_await nuvo::NextFrame{};
  nuvo::GameObject* object = GetGameObject();
  auto* rect = object->GetComponent<RectTransform>();
  auto* fitter = object->GetComponent<ContentSizeFitter>();
  if (rect == nullptr || fitter == nullptr)
    throw std::runtime_error("TextMaxWidth on '" + object->Name() + "' needs " +
                             (rect == nullptr ? "a RectTransform" : "a ContentSizeFitter") + " on its object");
  const float width = rect->CanvasRect().width;
  if (width >= static_cast<float>(MAX_WIDTH)) {
    // The fitter has to let go of the width first; left on PreferredSize it would size the label
    // to its text again and undo the sizeDelta below.
    fitter->horizontalFit = FitMode::Unconstrained;
    rect->sizeDelta = {static_cast<float>(MAX_WIDTH), 0};
  } else {
    fitter->horizontalFit = FitMode::PreferredSize;
  }
}
