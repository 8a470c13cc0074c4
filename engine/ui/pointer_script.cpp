/*
 * Reads timed pointer and key steps from text and queues them with the input classes. Load reads a
 * file's bytes and passes them to Parse, which splits each line into words, checks them and
 * appends a step, giving up at the first bad line. Schedule then walks the steps in order and
 * hands them to PointerInput or KeyInput.
 */
#include "engine/ui/pointer_script.h"

#include <charconv>
#include <sstream>

#include "engine/io/files.h"

namespace nuvo {
namespace {

// The whole word must be a number: "12px" fails because parsing stops before the end, and so does
// a value that doesn't fit T.
template <class T>
bool Number(const std::string& word, T& out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::optional<PointerScript> PointerScript::Parse(std::string_view text, std::string* error) {
  PointerScript script;
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Words read with >> are never empty, so front() is valid once w has an entry.
    if (w.empty() || w[0].front() == '#') continue;
    auto fail = [&](const std::string& what) {
      if (error != nullptr) *error = "line " + std::to_string(number) + ": " + what + " (\"" + line + "\")";
      return std::nullopt;
    };
    Step step;
    // Key lines are told apart before the word count below is checked, since they have three words
    // and pointer lines need four or five.
    if (w.size() >= 2 && w[1] == "key") {
      if (w.size() != 3) return fail("expected: frame key back|CODE");
      if (!Number(w[0], step.frame) || step.frame < 1) return fail("the frame is a whole number from 1");
      step.isKey = true;
      if (w[2] == "back") step.key.code = KeyInput::kBack;
      else if (!Number(w[2], step.key.code) || step.key.code <= 0) return fail("the key is back or a key code from 1");
      // Several steps may share a frame: 30 after 30 passes, 29 after 30 fails.
      if (!script.steps_.empty() && step.frame < script.steps_.back().frame) return fail("frames must not go backwards");
      script.steps_.push_back(step);
      continue;
    }
    if (w.size() < 4 || w.size() > 5) return fail("expected: frame down|move|up x y [left|right|middle], or frame key back|CODE");
    if (!Number(w[0], step.frame) || step.frame < 1) return fail("the frame is a whole number from 1");
    if (w[1] == "down") step.action.kind = PointerAction::Kind::Down;
    else if (w[1] == "move") step.action.kind = PointerAction::Kind::Move;
    else if (w[1] == "up") step.action.kind = PointerAction::Kind::Up;
    else return fail("the action is down, move or up");
    if (!Number(w[2], step.action.x) || !Number(w[3], step.action.y)) return fail("x and y are numbers of pixels");
    if (w.size() == 5) {
      if (w[4] == "left") step.action.button = 0;
      else if (w[4] == "right") step.action.button = 1;
      else if (w[4] == "middle") step.action.button = 2;
      else return fail("the button is left, right or middle");
    }
    if (!script.steps_.empty() && step.frame < script.steps_.back().frame) return fail("frames must not go backwards");
    script.steps_.push_back(step);
  }
  return script;
}

std::optional<PointerScript> PointerScript::Load(const std::string& path, std::string* error) {
  std::string reason;
  const std::optional<Bytes> bytes = Files::ReadAllBytes(path, &reason);
  if (!bytes) {
    if (error != nullptr) *error = "cannot read " + path + ": " + reason;
    return std::nullopt;
  }
  // The message goes to a local string first, so the path can be put in front of it and a null
  // error pointer is tolerated.
  std::optional<PointerScript> script = Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &reason);
  if (!script && error != nullptr) *error = path + ": " + reason;
  return script;
}

void PointerScript::Schedule() const {
  for (const Step& step : steps_) {
    if (!step.isKey) {
      PointerInput::Schedule(step.frame, step.action);
      continue;
    }
    // The press is queued before the release, both for the same frame.
    KeyInput::Schedule(step.frame, KeyAction{step.key.code, true});
    KeyInput::Schedule(step.frame, KeyAction{step.key.code, false});
  }
}

}  // namespace nuvo
