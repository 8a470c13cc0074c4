// Script registration of TextAsset: the text (UTF-8, without a byte-order mark) and the bytes as
// stored, both as read properties (`asset.text`) and as methods named like the host's.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/assets_lua.h"
#include "engine/assets/text_asset.h"
#include "engine/lua/lua_class.h"

namespace nuvo {

void RegisterTextAssetLua() {
  if (lua_detail::ClassSlot<TextAsset>() != nullptr) return;  // registered elsewhere first
  LuaClass<TextAsset> cls("TextAsset");
  cls.Base<Object>();
  cls.NoConstruction()
      .Property("text", &TextAsset::Text)
      .Property("bytes", [](const TextAsset& asset) -> const std::vector<std::uint8_t>& { return asset.GetBytes(); })
      .Method("Text", &TextAsset::Text)
      .Method("GetBytes", [](const TextAsset& asset) -> const std::vector<std::uint8_t>& { return asset.GetBytes(); });
}

}  // namespace nuvo
