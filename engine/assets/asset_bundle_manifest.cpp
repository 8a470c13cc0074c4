/*
 * Holds what a bundle manifest records and answers questions about it by bundle name. Every
 * by-name query goes through Find, and the transitive one repeats the direct query for each bundle
 * it reaches. Between memory and stored JSON stand the two record structs, which carry the hash as
 * text: ToPayload fills them and FromPayload checks them while turning them back.
 */
#include "engine/assets/asset_bundle_manifest.h"

#include <deque>
#include <set>

#include "engine/json/json.h"

namespace nuvo {
namespace {

struct BundleRecord {
  std::string name;
  std::string hash;
  std::vector<std::string> dependencies;
  std::string variant;
  NUVO_JSON_FIELDS(BundleRecord, name, hash, dependencies, variant)
};

struct ManifestRecord {
  std::vector<BundleRecord> bundles;
  NUVO_JSON_FIELDS(ManifestRecord, bundles)
};

}  // namespace

AssetBundleManifest::AssetBundleManifest(std::vector<BundleInfo> bundles, std::string name)
    : Object(std::move(name)), bundles_(std::move(bundles)) {}

// Linear scan: with duplicate names the first recorded entry wins. The pointer refers into
// bundles_, so it lives only as long as this manifest.
const AssetBundleManifest::BundleInfo* AssetBundleManifest::Find(std::string_view bundleName) const {
  for (const BundleInfo& b : bundles_) {
    if (b.name == bundleName) return &b;
  }
  return nullptr;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  names.reserve(bundles_.size());
  for (const BundleInfo& b : bundles_) names.push_back(b.name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundlesWithVariant() const {
  std::vector<std::string> names;
  for (const BundleInfo& b : bundles_) {
    if (!b.variant.empty()) names.push_back(b.name);
  }
  return names;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundleName) const {
  const BundleInfo* b = Find(bundleName);
  return b != nullptr ? b->hash : Hash128{};
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundleName) const {
  const BundleInfo* b = Find(bundleName);
  return b != nullptr ? b->dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundleName) const {
  std::vector<std::string> out;
  // Starting with the bundle itself marked as seen keeps it out of its own result. For A -> B, C
  // and B -> A, C the queue runs B, C, A, C and the result is B, C.
  std::set<std::string, std::less<>> seen{std::string(bundleName)};
  std::deque<std::string> queue;
  for (const std::string& d : GetDirectDependencies(bundleName)) queue.push_back(d);
  // Breadth first: direct dependencies first, then theirs.
  while (!queue.empty()) {
    std::string next = std::move(queue.front());
    queue.pop_front();
    // The insert copies the name, because it is still needed for the lookup below and is moved out
    // only at the end.
    if (!seen.insert(next).second) continue;
    for (const std::string& d : GetDirectDependencies(next)) queue.push_back(d);
    out.push_back(std::move(next));
  }
  return out;
}

std::string AssetBundleManifest::ToPayload(const std::vector<BundleInfo>& bundles) {
  ManifestRecord record;
  for (const BundleInfo& b : bundles) record.bundles.push_back({b.name, b.hash.ToString(), b.dependencies, b.variant});
  return Json::Write(record);
}

bool AssetBundleManifest::FromPayload(std::string_view text, std::vector<BundleInfo>& bundles, std::string* error) {
  std::string reason;
  const std::optional<ManifestRecord> record = Json::Read<ManifestRecord>(text, &reason);
  if (!record) {
    if (error != nullptr) *error = "manifest is not a JSON object" + (reason.empty() ? "" : ": " + reason);
    return false;
  }
  // Entries are collected aside, so a bad entry halfway through leaves the caller's list
  // untouched.
  std::vector<BundleInfo> out;
  out.reserve(record->bundles.size());
  for (const BundleRecord& r : record->bundles) {
    const std::optional<Hash128> hash = Hash128::Parse(r.hash);
    if (r.name.empty() || !hash) {
      if (error != nullptr) *error = "manifest entry \"" + r.name + "\" has no name or a malformed hash";
      return false;
    }
    out.push_back({r.name, *hash, r.dependencies, r.variant});
  }
  bundles = std::move(out);
  return true;
}

}  // namespace nuvo
