/*
 * Registers the reader that applies a document's JSON fields to a VideoPlayer. The clip comes from
 * a file under the resource root or, failing that, from a bare length; clipName alone sets no
 * clip.
 */
#include "engine/media/media_component_types.h"

#include <cmath>
#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/core/component_types.h"
#include "engine/io/safe_path.h"
#include "engine/media/video_player.h"

namespace nuvo {

void RegisterMediaComponentTypes() {
  using nlohmann::json;
  ComponentTypes::Register<VideoPlayer>("VideoPlayer", [](VideoPlayer& v, const json& f, const ObjectResolver&) {
    if (f.contains("playOnAwake")) v.SetPlayOnAwake(f["playOnAwake"].get<bool>());
    if (f.contains("isLooping")) v.SetLooping(f["isLooping"].get<bool>());
    if (f.contains("clipFile")) {
      const std::string name = f["clipFile"].get<std::string>();
      const std::optional<std::filesystem::path> file = SafePath::Join(Resources::Root(), name);
      if (!file)
        throw std::invalid_argument("VideoPlayer \"clipFile\" must be a relative path inside the built-in resources, not \"" +
                                    name + "\"");
      // The 0 is a placeholder: SetClip opens the file and writes the decoder's duration over it.
      v.SetClip(VideoClip{f.value("clipName", std::string()), 0, *file});
    } else if (f.contains("clipLength")) {
      const json& length = f["clipLength"];
      // NaN would pass the `< 0` test, and since time_ >= NaN is never true, such a clip would
      // never end.
      if (!length.is_number() || !std::isfinite(length.get<double>()) || length.get<double>() < 0)
        throw std::invalid_argument("VideoPlayer \"clipLength\" must be a number of seconds, 0 or more");
      v.SetClip(VideoClip{f.value("clipName", std::string()), length.get<double>()});
    }
  });
}

}  // namespace nuvo
