// Script registration of Zel_Framework.DownloadVersionFile (its statics), Zel_Framework.VersionResType
// and, unless registered already, the version record Zel_Framework.AppVersion those statics use.

#include <optional>
#include <string>

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_enum.h"
#include "engine/lua/lua_env.h"
#include "framework/app_version.h"
#include "framework/download_version_file.h"
#include "framework/framework_lua.h"
#include "framework/version_res_type.h"

namespace Zel_Framework {
namespace {

// Binds the record's members directly, so a script that sets a field changes the object it holds,
// not the version file. The file changes only through WriteLocalVersionFile.
void RegisterAppVersion() {
  // A filled class slot means that the type is already known to the script side. Returning here
  // keeps that registration instead of making a second one under the same name.
  if (nuvo::lua_detail::ClassSlot<AppVersion>() != nullptr) return;
  nuvo::LuaClass<AppVersion>("Zel_Framework.AppVersion")
      .Field("version", &AppVersion::version)
      .Field("base_code", &AppVersion::base_code)
      .Field("app_url", &AppVersion::app_url)
      .Field("ab_url", &AppVersion::ab_url)
      .Field("md5file", &AppVersion::md5file);
}

}  // namespace

// Start is left out, so scripts can read, replace and hash the local record through this class but
// cannot begin a download with it.
void RegisterDownloadVersionFileLua() {
  nuvo::LuaEnum<VersionResType>("Zel_Framework.VersionResType")
      .Value("DownloadFail", VersionResType::DownloadFail)
      .Value("DownloadSuccess", VersionResType::DownloadSuccess)
      .Value("Different", VersionResType::Different)
      .Value("Unusual", VersionResType::Unusual);
  RegisterAppVersion();
  nuvo::LuaClass<DownloadVersionFile>("Zel_Framework.DownloadVersionFile")
      .StaticMethod("GetLocalVersionForApp", &DownloadVersionFile::GetLocalVersionForApp)
      .StaticMethod("WriteLocalVersionFile", &DownloadVersionFile::WriteLocalVersionFile)
      .StaticMethod("GetLocalVersionMD5", &DownloadVersionFile::GetLocalVersionMD5);
}

}  // namespace Zel_Framework
