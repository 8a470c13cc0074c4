#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/text_max_width.h"
#include "engine/core/frame_loop.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/text.h"
#include "tests/components/components_fixture.h"

namespace components_test {
namespace {

using nuvo::FitMode;

class TextMaxWidthTest : public ComponentsTest {
 protected:
  // A label with its fitter and the component, `width` wide (0: sized to its text by the fitter).
  nuvo::GameObject* Label(const std::string& text, float width) {
    nuvo::GameObject* object = Placed("label", 0, 0, width, 20);
    object->AddComponent<nuvo::Text>()->SetText(text);
    object->AddComponent<nuvo::ContentSizeFitter>()->horizontalFit =
        width > 0 ? FitMode::Unconstrained : FitMode::PreferredSize;
    object->AddComponent<TextMaxWidth>();
    return object;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) nuvo::FrameLoop::RunFrame();
  }
  static float Width(nuvo::GameObject* object) { return object->GetComponent<nuvo::RectTransform>()->CanvasRect().width; }
};

// Headless with no renderer: the layout of every frame sizes the label, the check reads that width. A
// label narrower than MAX_WIDTH is sized to its text; one at or past it is pinned at MAX_WIDTH with the
// size delta's second component 0.
TEST_F(TextMaxWidthTest, PreferredBelowTheMaximumPinnedAtOrAbove) {
  const float shortWidth = [&] {
    nuvo::Text probe;
    probe.SetText("short");
    return probe.PreferredWidth();
  }();
  ASSERT_GT(shortWidth, 10);
  ASSERT_LT(shortWidth, 80);
  struct Case {
    const char* what;
    std::string text;
    float width;
    bool pinned;
  };
  const std::vector<Case> cases = {
      {"80 wide", "short", 80, false},
      {"100 wide", "short", 100, true},
      {"130 wide", "short", 130, true},
      {"a long text sized by its fitter", "a label whose text runs well past the maximum width", 0, true},
  };
  for (const Case& c : cases) {
    nuvo::GameObject* label = Label(c.text, c.width);
    Frames(1);  // Start
    label->GetComponent<TextMaxWidth>()->CheckTheSize();
    Frames(3);
    auto* fitter = label->GetComponent<nuvo::ContentSizeFitter>();
    auto* rect = label->GetComponent<nuvo::RectTransform>();
    if (c.pinned) {
      EXPECT_EQ(fitter->horizontalFit, FitMode::Unconstrained) << c.what;
      EXPECT_EQ(rect->sizeDelta, (nuvo::Vector2{100, 0})) << c.what;
    } else {
      EXPECT_EQ(fitter->horizontalFit, FitMode::PreferredSize) << c.what;
      EXPECT_FLOAT_EQ(Width(label), shortWidth) << c.what;
    }
    nuvo::Destroy(label);
    Frames(1);
  }
  EXPECT_EQ(CountLines(nuvo::LogType::Exception), 0);
}

// Once pinned, a shorter text keeps the width: the check then measures the pinned width.
TEST_F(TextMaxWidthTest, PinnedLabelKeepsTheMaximumAfterAShorterText) {
  nuvo::GameObject* label = Label("a label whose text runs well past the maximum width", 0);
  Frames(1);
  label->GetComponent<TextMaxWidth>()->CheckTheSize();
  Frames(2);
  ASSERT_FLOAT_EQ(Width(label), 100);
  label->GetComponent<nuvo::Text>()->SetText("ok");
  label->GetComponent<TextMaxWidth>()->CheckTheSize();
  Frames(3);
  EXPECT_FLOAT_EQ(Width(label), 100);
  EXPECT_EQ(label->GetComponent<nuvo::ContentSizeFitter>()->horizontalFit, FitMode::Unconstrained);
}

// Without a size fitter the check fails with a line naming what is missing and changes nothing.
TEST_F(TextMaxWidthTest, NoFitterFailsNamingIt) {
  nuvo::GameObject* label = Placed("bare", 0, 0, 130, 20);
  label->AddComponent<nuvo::Text>()->SetText("short");
  auto* check = label->AddComponent<TextMaxWidth>();
  Frames(1);
  check->CheckTheSize();
  Frames(2);
  ASSERT_EQ(CountLines(nuvo::LogType::Exception), 1);
  bool named = false;
  for (const auto& [type, text] : lines) named = named || text.find("ContentSizeFitter") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_EQ(label->GetComponent<nuvo::RectTransform>()->sizeDelta, (nuvo::Vector2{130, 20}));
}

}  // namespace
}  // namespace components_test
