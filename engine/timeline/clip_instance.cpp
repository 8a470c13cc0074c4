/*
 * Builds a graph node with a fixed number of input ports and links other nodes to them without
 * owning them.
 */
#include "engine/timeline/clip_instance.h"

#include <algorithm>
#include <stdexcept>

namespace nuvo {

// A negative inputCount gives a node without inputs.
ClipInstance::ClipInstance(std::unique_ptr<ClipBehaviour> behaviour, int inputCount)
    : behaviour_(std::move(behaviour)), inputs_(static_cast<std::size_t>(std::max(inputCount, 0))) {
  if (!behaviour_) throw std::invalid_argument("a clip instance needs a behaviour");
}

// A port out of range throws std::out_of_range; a negative one turns into a huge index and throws
// too.
void ClipInstance::Connect(int port, ClipInstance* input, float weight) {
  Port& slot = inputs_.at(static_cast<std::size_t>(port));
  slot.instance = input;
  slot.weight = weight;
}

}  // namespace nuvo
