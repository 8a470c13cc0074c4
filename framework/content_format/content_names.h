#pragma once
// The fixed names and separators of the content protocol: the file names of a bundle folder and
// the characters that join fields and digests.

#include <string>

namespace holdfasts::content_format {

struct ContentNames {
  // The folder holding the bundles in both data folders, in a build and on the CDN; also the name of
  // the manifest bundle.
  static inline const std::string BundlesFolder = "AssetBundles";
  static inline const std::string Md5ListFile = "MD5File.bytes";
  static inline const std::string VersionFile = "version.txt";
  static inline const std::string AssetsMapFile = "AssetsMap.bytes";
  static inline const std::string BundleSuffix = ".assetbundle";
  // Every asset lies in its bundle at "Assets/Resources/<package path>".
  static inline const std::string AssetsFolder = "Assets";
  static inline const std::string ResourcesFolder = "Resources";
  // Field separator of the MD5 list and of the assets map.
  static constexpr char FieldSeparator = '|';
  // Between the digest and the file name in content-addressed CDN names.
  static constexpr char DigestSeparator = '!';
};

}  // namespace holdfasts::content_format
