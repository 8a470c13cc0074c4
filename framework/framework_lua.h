#pragma once
// Script registrations of the resource classes and static helpers of the framework, run by the
// framework module (register_framework.h) after the engine's modules.

namespace Zel_Framework {

// Zel_Framework.ResourceManager.
void RegisterResourceManagerLua();
// Zel_Framework.Manifest, with the Hash128 and AssetBundleManifest values it hands out.
void RegisterManifestLua();
// GameUtility (no namespace, as scripts name it).
void RegisterGameUtilityLua();
// Zel_Framework.AssetBundleUtility.
void RegisterAssetBundleUtilityLua();
// Zel_Framework.GameConfig.
void RegisterGameConfigLua();
// Zel_Framework.WWWManager and the enumeration Zel_Framework.DownloadStatus (HttpRequest, the
// finished request its downloads hand out, is the net module's).
void RegisterWWWManagerLua();
// Zel_Framework.DownloadVersionFile (statics), the enumeration Zel_Framework.VersionResType and
// the record Zel_Framework.AppVersion (unless registered already).
void RegisterDownloadVersionFileLua();
// Zel_Framework.MD5Data with its fields.
void RegisterMD5DataLua();

}  // namespace Zel_Framework
