#pragma once
// A text asset: the bytes of a text or data file (scripts, lists, the assets map).

#include <string>
#include <string_view>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"
#include "engine/io/bytes.h"

namespace nuvo {

class TextAsset : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::TextAsset;

  TextAsset(std::string name, Bytes bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}
  TextAsset(std::string name, std::string_view text)
      : Object(std::move(name)), bytes_(text.begin(), text.end()) {}

  // The bytes exactly as stored.
  const Bytes& GetBytes() const { return bytes_; }
  // The bytes as UTF-8 text, without a leading byte-order mark.
  std::string Text() const;

 private:
  Bytes bytes_;
};

}  // namespace nuvo
