/*
 * Parses the line-based rules text and answers which bundle a package path belongs to. Load reads
 * the file and hands its text to Parse, which splits each line into words, dispatches on the first
 * one and fills the lists of a new BundleRules; the first bad line ends parsing with an error that
 * names it. Excluded and UnitOf then only read those lists. Paths are normalised on the way in,
 * which the prefix matching of both queries relies on.
 */
#include "tools/content/bundle_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/io/files.h"
#include "engine/io/safe_path.h"
#include "tools/content/content_error.h"

namespace holdfasts::content {
namespace {

// Blank-separated words; a word in double quotes may hold blanks.
std::vector<std::string> Words(std::string_view line, const std::string& where) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    // A # starts a comment only where a word would begin, so a#b stays one word.
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) throw ContentError(where + "unclosed double quote");
      // An empty pair of quotes yields an empty word, which is why Parse checks the sprite name.
      word = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    out.push_back(std::move(word));
  }
  return out;
}

std::string CheckedPath(const std::string& path, const std::string& where) {
  // Trailing slashes go because Covers expects the slash right after the unit: a rule kept as ui/
  // would not cover ui/a.png.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (const std::string_view problem = nuvo::SafePath::Problem(p); !problem.empty())
    throw ContentError(where + "refused path \"" + path + "\": " + std::string(problem) +
                       " (paths are relative to the resources folder, without \"..\")");
  return p;
}

float Number(const std::string& word, const std::string& where) {
  float value = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character it cannot use, so 12px is caught by the end check; inf
  // and nan do parse, and isfinite refuses them.
  if (ec != std::errc() || ptr != word.data() + word.size() || !std::isfinite(value))
    throw ContentError(where + "\"" + word + "\" is not a number");
  return value;
}

bool Covers(std::string_view unit, std::string_view path) {
  // The slash test keeps matches on whole path segments: ui/icon covers ui/icon/a.png but not
  // ui/icons/a.png.
  return path == unit || (path.size() > unit.size() && path.starts_with(unit) && path[unit.size()] == '/');
}

}  // namespace

BundleRules BundleRules::Load(const std::filesystem::path& src) {
  const std::filesystem::path file = src / std::string(kFileName);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  std::string error;
  const std::optional<std::string> text = nuvo::Files::ReadAllText(file, &error);
  if (!text) throw ContentError("cannot read " + std::string(kFileName) + ": " + error);
  return Parse(*text);
}

BundleRules BundleRules::Parse(std::string_view text) {
  BundleRules rules;
  const std::vector<std::string> lines = nuvo::Files::SplitLines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string where = std::string(kFileName) + " line " + std::to_string(n + 1) + ": ";
    const std::vector<std::string> w = Words(lines[n], where);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    if (verb == "bundle" || verb == "split" || verb == "exclude") {
      if (w.size() != 2) throw ContentError(where + "\"" + verb + "\" takes one path");
      auto& list = verb == "bundle" ? rules.bundles_ : verb == "split" ? rules.splits_ : rules.excludes_;
      list.push_back(CheckedPath(w[1], where));
    } else if (verb == "sprite") {
      if (w.size() != 7 && w.size() != 9)
        throw ContentError(where + "\"sprite\" takes: texture name x y width height [pivotX pivotY]");
      Sprite s;
      s.texture = CheckedPath(w[1], where);
      s.name = w[2];
      if (s.name.empty()) throw ContentError(where + "a sprite needs a name");
      s.rect = {Number(w[3], where), Number(w[4], where), Number(w[5], where), Number(w[6], where)};
      if (w.size() == 9) {
        s.pivotX = Number(w[7], where);
        s.pivotY = Number(w[8], where);
      }
      rules.sprites_.push_back(std::move(s));
    } else if (verb == "depends") {
      if (w.size() < 3) throw ContentError(where + "\"depends\" takes a bundle name and the bundles it needs");
      // Several depends lines for one bundle add to the same list.
      auto& list = rules.depends_[CheckedPath(w[1], where)];
      for (std::size_t i = 2; i < w.size(); ++i) list.push_back(CheckedPath(w[i], where));
    } else {
      throw ContentError(where + "unknown directive \"" + verb + "\" (known: bundle, split, exclude, sprite, depends)");
    }
  }
  return rules;
}

bool BundleRules::Excluded(std::string_view packagePath) const {
  return std::any_of(excludes_.begin(), excludes_.end(), [&](const std::string& p) { return Covers(p, packagePath); });
}

std::string BundleRules::UnitOf(std::string_view packagePath) const {
  // The longest unit wins across both kinds of rule, whatever their order in the file.
  std::string best;
  for (const std::string& unit : bundles_)
    if (Covers(unit, packagePath) && unit.size() > best.size()) best = unit;
  for (const std::string& folder : splits_) {
    // A split folder makes a unit of each direct child: with split ui, ui/shop/a.png belongs to
    // ui/shop and ui/logo.png to itself. The folder's own path has no child and is passed over.
    if (!packagePath.starts_with(folder) || packagePath.size() <= folder.size() + 1 || packagePath[folder.size()] != '/')
      continue;
    const std::string_view rest = packagePath.substr(folder.size() + 1);
    const std::string unit = folder + "/" + std::string(rest.substr(0, rest.find('/')));
    if (unit.size() > best.size()) best = unit;
  }
  if (!best.empty()) return best;
  return std::string(packagePath.substr(0, packagePath.find('/')));
}

}  // namespace holdfasts::content
