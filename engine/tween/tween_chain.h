#pragma once
// Tweens one after another: steps of tweens run together (Then starts a step, With joins the last
// one), waits and calls. A step ends when all its tweens have; the time a step overran by goes to
// the next, so a chain stays on the frames its tweens' times add up to. The tweens belong to the
// chain from then on (the runner no longer steps them on their own).

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace nuvo {

class TweenChain final : public TweenBase, public std::enable_shared_from_this<TweenChain> {
 public:
  // A new, empty chain, stepped by the runner.
  static std::shared_ptr<TweenChain> Create();

  TweenChain& Then(std::shared_ptr<Tween> tween);
  TweenChain& With(std::shared_ptr<Tween> tween);
  TweenChain& Wait(double seconds);
  TweenChain& Call(std::function<void()> call);

  double Advance(double dt) override;
  bool Over() const override { return over_; }
  void Finish() override;
  void Cancel(bool finish = false) override;

 private:
  struct Step {
    std::vector<std::shared_ptr<Tween>> tweens;
    double wait = 0;
    std::function<void()> call;
  };
  void Take(const std::shared_ptr<Tween>& tween);
  // Runs a call step's function, logging a failure.
  static void RunCall(Step& step);

  std::vector<Step> steps_;
  std::size_t current_ = 0;
  double waited_ = 0;
  bool over_ = false;
};

}  // namespace nuvo
