// Script registration of ErrUploader: what the scripts call on it.

#include <optional>
#include <string>

#include "diagnostics/diagnostics_lua.h"
#include "diagnostics/err_uploader.h"
#include "engine/core/behaviour.h"
#include "engine/lua/lua_class.h"

void RegisterErrUploaderLua() {
  nuvo::LuaClass<ErrUploader> cls("ErrUploader");
  cls.Base<nuvo::Behaviour>();
  cls.StaticMethod("GetInstance", &ErrUploader::GetInstance)
      .StaticProperty("Instance", [] { return ErrUploader::Instance; })
      // A missing message (nil) is an empty one: nothing is sent.
      .Method("UploadErrMsg",
              [](ErrUploader& self, const std::optional<std::string>& errMsg) { self.UploadErrMsg(errMsg.value_or("")); })
      .Property("PlayerId", [](ErrUploader& self) { return self.PlayerId(); })
      .Property("Uri", [](ErrUploader& self) { return self.Uri(); })
      .Field("curErrMsg", &ErrUploader::curErrMsg);
}
