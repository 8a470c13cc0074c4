#pragma once
// Registers a host enumeration for scripts: a table of its members (numbers) under the qualified
// name. Host members taking the enumeration accept a member, its number or its name:
//
//   nuvo::LuaEnum<DownloadStatus>("Zel_Framework.DownloadStatus")
//       .Value("Done", DownloadStatus::Done)
//       .Value("Failed", DownloadStatus::Failed);

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/lua/lua_class_info.h"

namespace nuvo {

template <class E>
class LuaEnum {
  static_assert(std::is_enum_v<E>, "LuaEnum needs an enumeration type");

 public:
  explicit LuaEnum(std::string_view qualifiedName) {
    info_ = &lua_detail::LuaRegistry::Instance().AddEnum(qualifiedName, typeid(E));
    lua_detail::EnumSlot<E>() = info_;
  }

  LuaEnum& Value(std::string_view name, E value) {
    lua_detail::LuaRegistry::Instance().RequireNoOpenEnvironment(info_->qualifiedName);
    const auto number = static_cast<lua_Integer>(value);
    bool replaced = false;
    for (auto& member : info_->members)
      if (member.first == name) {
        member.second = number;
        replaced = true;
      }
    if (!replaced) info_->members.emplace_back(std::string(name), number);
    return *this;
  }

 private:
  lua_detail::EnumInfo* info_;
};

}  // namespace nuvo
