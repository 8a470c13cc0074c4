// Script registration of Zel_Framework.MD5Data: one entry of an MD5 list, with its three fields.

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "framework/framework_lua.h"
#include "framework/md5_data.h"

namespace Zel_Framework {

void RegisterMD5DataLua() {
  nuvo::LuaClass<MD5Data>("Zel_Framework.MD5Data")
      .Field("name", &MD5Data::name)
      .Field("md5", &MD5Data::md5)
      .Field("size", &MD5Data::size);
}

}  // namespace Zel_Framework
