#pragma once
// Keeps a label that sizes itself to its text from growing wider than MAX_WIDTH: once the label has
// reached the maximum it is pinned there (its size fitter's horizontal fit off, its size delta
// (MAX_WIDTH, 0)) and its text is laid out within that width. Screens call CheckTheSize after they
// change the label's text; the check waits one frame for the layout to size the label first.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/text.h"

class TextMaxWidth : public nuvo::Behaviour {
 public:
  int MAX_WIDTH = 100;

  void Start() override;
  void CheckTheSize();

 private:
  // Fails, changing nothing, when the object has no size fitter or no RectTransform.
  nuvo::Routine CheckSize();

  nuvo::Ref<nuvo::Text> _text;
};
