/*
 * Builds the page in two steps: three readers fill a Tree from the files of the CDN folder, then a
 * Writer turns that Tree into HTML. The readers meet in the lanes, one for each channel and
 * platform; whichever reader first names a pair creates its lane, so a platform known only from
 * install reports still gets a section. Bad input does not stop the page: it is left out and noted
 * in the tree's problems, which the Writer prints first.
 */
#include "tools/server/release_page.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "engine/io/files.h"
#include "engine/json/json.h"
#include "framework/content_format/release_channel.h"
#include "framework/content_format/utc_time.h"
#include "framework/content_format/version_endpoint.h"
#include "tools/content/release_history.h"

namespace holdfasts::server {
namespace {

using content_format::ReleaseChannel;
using content_format::StagedRelease;
using content_format::VersionEndpoint;
using content::ReleaseRecord;

constexpr int kHours = 24;
constexpr size_t kHistoryRows = 50;
constexpr size_t kReasonsShown = 3;

// Reports by outcome, used both for a version's totals and for one hour of the chart.
struct Counts {
  long installed = 0;
  long unchanged = 0;
  long fellBack = 0;
  long refused = 0;

  // An outcome other than these four adds to no counter, though the report still creates its
  // version row.
  void Add(std::string_view outcome) {
    if (outcome == "installed") ++installed;
    else if (outcome == "unchanged") ++unchanged;
    else if (outcome == "fell_back") ++fellBack;
    else if (outcome == "refused") ++refused;
  }
};

// What the reports say about one version file: outcome totals, and how often each reason text
// occurred.
struct VersionRow {
  Counts counts;
  std::map<std::string, long> reasons;
};

// One platform on one channel.
struct Lane {
  std::string platform;  // as the history spells it ("Android"), else as the state keys it
  std::optional<StagedRelease> serving;
  std::vector<ReleaseRecord> history;             // oldest first
  std::map<std::string, VersionRow> versions;     // by version file
  std::array<Counts, kHours> hours{};             // the last 24 hours, oldest first
};

// Lanes by (channel, lower-case platform); the default channel sorts first.
struct LaneKey {
  std::string channel;
  std::string platform;
  bool operator<(const LaneKey& other) const {
    const bool a = channel == ReleaseChannel::Default;
    const bool b = other.channel == ReleaseChannel::Default;
    // When exactly one side is the default channel, that side is the smaller. Otherwise both are
    // default or neither is, and channel then platform decide, which keeps this a strict order as
    // std::map needs.
    if (a != b) return a;
    return std::tie(channel, platform) < std::tie(other.channel, other.platform);
  }
};

// Filled by the three readers and only read afterwards; the Writer holds a const reference to it.
struct Tree {
  std::map<LaneKey, Lane> lanes;
  std::map<std::string, std::string> labels;  // version file -> content version label
  std::vector<std::string> problems;
};

// Puts what each channel serves into its lanes. The default channel is tried every time, the
// others only if their entry under channels/ has a valid name. A missing channels folder just sets
// ec and the loop runs zero times.
void ReadStates(const std::filesystem::path& cdn, Tree& tree) {
  std::vector<std::string> channels = {std::string(ReleaseChannel::Default)};
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(cdn / "channels", ec)) {
    const std::string name = entry.path().filename().string();
    if (ReleaseChannel::IsValidName(name) && name != ReleaseChannel::Default) channels.push_back(name);
  }
  for (const std::string& channel : channels) {
    const std::string file = ReleaseChannel::StateFile(channel);
    const auto text = nuvo::Files::ReadAllText(cdn / file);
    // A channel whose state file gives no text is passed over without a problem entry.
    if (!text) continue;
    try {
      for (auto& [platform, staged] : VersionEndpoint::ReadStaged(*text)) {
        Lane& lane = tree.lanes[{channel, platform}];
        // Only a stand-by name: ReadHistory overwrites it with the spelling of the release
        // records.
        if (lane.platform.empty()) lane.platform = platform;
        lane.serving = std::move(staged);
      }
    } catch (const std::exception& e) {
      // The failure costs only this channel its serving state; the loop goes on with the next one.
      tree.problems.push_back(file + " cannot be read: " + e.what());
    }
  }
}

// Adds the release records to their lanes in file order, which is what makes a lane's history
// oldest first. If the file cannot be opened, getline fails at once and nothing is added.
void ReadHistory(const std::filesystem::path& cdn, Tree& tree) {
  std::ifstream in(cdn / content::ReleaseHistory::FileName);
  std::string line;
  int number = 0;
  int bad = 0;
  while (std::getline(in, line)) {
    // Blank lines count here too, so the total in the problem text is the file's line count, not
    // its record count.
    ++number;
    if (line.empty()) continue;
    std::optional<ReleaseRecord> record = nuvo::Json::Read<ReleaseRecord>(line);
    if (!record || record->platform.empty() || record->channel.empty()) {
      ++bad;
      continue;
    }
    // Records that name the same version file overwrite each other, so the last label in the file
    // is shown.
    if (!record->versionFile.empty() && !record->version.empty()) tree.labels[record->versionFile] = record->version;
    Lane& lane = tree.lanes[{record->channel, VersionEndpoint::PlatformKey(record->platform)}];
    // Must come before the next line, which moves the record away. The last record's spelling of
    // the platform wins.
    lane.platform = record->platform;
    lane.history.push_back(std::move(*record));
  }
  if (bad > 0)
    tree.problems.push_back(std::string(content::ReleaseHistory::FileName) + ": " + std::to_string(bad) + " of " +
                            std::to_string(number) + " lines are not release records and are left out");
}

// Adds the install reports to the lanes. Version totals cover every report file present, however
// old, while the hour counters take only the 24 clock hours that end with the current one.
void ReadReports(const std::filesystem::path& cdn, std::time_t now, Tree& tree) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(cdn / "reports", ec))
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  // Rounded down to the full hour: with now at 7300 this is 7200.
  const std::time_t currentHour = now - now % 3600;
  long bad = 0;
  for (const auto& file : files) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      const std::optional<nuvo::OrderedJson> value = nuvo::Json::Parse(line);
      // Gives an empty string for a key that is missing or not a string. It dereferences value, so
      // it may be called only once value is known to hold an object; the order of the tests below
      // sees to that.
      const auto text = [&value](const char* key) -> std::string {
        const auto it = value->find(key);
        return it != value->end() && it->is_string() ? it->get<std::string>() : std::string();
      };
      if (!value || !value->is_object() || text("platform").empty()) {
        ++bad;
        continue;
      }
      std::string channel = text("channel");
      // InstallReports stores the channel as "/name", or as an empty text for the default one.
      // Without this step the reports would land in other lanes than the states and the history.
      if (channel.starts_with('/')) channel.erase(0, 1);
      if (channel.empty()) channel = ReleaseChannel::Default;
      const std::string platform = VersionEndpoint::PlatformKey(text("platform"));
      Lane& lane = tree.lanes[{channel, platform}];
      if (lane.platform.empty()) lane.platform = platform;
      const std::string outcome = text("outcome");
      // A report that names no version file is counted under the empty key, which the page shows
      // as "none".
      VersionRow& row = lane.versions[text("versionFile")];
      row.counts.Add(outcome);
      if (const std::string reason = text("reason"); !reason.empty()) ++row.reasons[reason];
      // A report whose time does not parse stays in the version totals and is missing only from
      // the chart.
      if (const auto when = content_format::UtcTime::Parse(text("time"))) {
        // Both times are cut to full hours before subtracting. With now at 7300 and a report at
        // 3500 this is (7200 - 0) / 3600 = 2, so the report goes to slot 21; slot 23 is the
        // current hour. Times in a later hour give a negative number and are dropped by the range
        // check.
        const std::time_t hoursAgo = (currentHour - (*when - *when % 3600)) / 3600;
        if (hoursAgo >= 0 && hoursAgo < kHours) lane.hours[kHours - 1 - hoursAgo].Add(outcome);
      }
    }
  }
  if (bad > 0) tree.problems.push_back(std::to_string(bad) + " report lines in reports/ cannot be read and are left out");
}

// Appends the page piece by piece to out_. It keeps a reference to the tree, which must outlive
// it, and serves for one page only, since Page moves the text out.
class Writer {
 public:
  Writer(const Tree& tree, std::time_t now) : tree_(tree), now_(now) {}

  std::string Page() {
    out_ += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<title>Releases</title><link rel=\"stylesheet\" href=\"/dashboard/page.css\">"
            "<script src=\"/dashboard/page.js\" defer></script></head><body>\n";
    out_ += "<header><h1>Releases</h1><p class=\"stamp\">as of <time>" + content_format::UtcTime::Text(now_, "%Y-%m-%d %H:%M:%S") +
            " UTC</time> · read-only; releases are made with holdfasts-content</p></header>\n<main>\n";
    if (!tree_.problems.empty()) {
      out_ += "<section class=\"problems\"><h2>Problems</h2><ul>";
      for (const auto& problem : tree_.problems) out_ += "<li>" + ReleasePage::Escape(problem) + "</li>";
      out_ += "</ul></section>\n";
    }
    if (tree_.lanes.empty())
      out_ += "<p class=\"empty\">Nothing is published in this CDN tree yet: run holdfasts-content publish.</p>\n";
    // The map's order is the page's order: default channel first, then by channel and platform.
    for (const auto& [key, lane] : tree_.lanes) LaneSection(key, lane);
    out_ += "</main></body></html>\n";
    return std::move(out_);
  }

 private:
  // The content version label from the release history, or an empty string if no record names this
  // file.
  std::string Label(const std::string& versionFile) const {
    const auto it = tree_.labels.find(versionFile);
    return it != tree_.labels.end() ? it->second : "";
  }

  // A version as "1.0.2" with its file's digest beginning beside it; the whole file name on hover.
  std::string Version(const std::string& versionFile) const {
    if (versionFile.empty()) return "<span class=\"muted\">none</span>";
    const std::string label = Label(versionFile);
    // Names of up to 12 bytes are shown whole; a longer one is cut to its first 8 and an ellipsis.
    const std::string shortFile = versionFile.size() > 12 ? versionFile.substr(0, 8) + "…" : versionFile;
    return "<span class=\"version\" title=\"" + ReleasePage::Escape(versionFile) + "\">" +
           (label.empty() ? "" : "<b>" + ReleasePage::Escape(label) + "</b> ") + "<code>" +
           ReleasePage::Escape(shortFile) + "</code></span>";
  }

  // Platform and channel can come straight from a posted report, so both are escaped here.
  void LaneSection(const LaneKey& key, const Lane& lane) {
    out_ += "<section class=\"lane\"><h2>" + ReleasePage::Escape(lane.platform) + " <span class=\"channel\">" +
            ReleasePage::Escape(key.channel) + " channel</span></h2>\n";
    Serving(lane);
    Chart(lane);
    Versions(lane);
    History(lane);
    out_ += "</section>\n";
  }

  void Serving(const Lane& lane) {
    out_ += "<p class=\"serving\">";
    if (!lane.serving) {
      out_ += "Serves nothing: no endpoint state for this platform.</p>\n";
      return;
    }
    const StagedRelease& s = *lane.serving;
    out_ += "Serves " + Version(s.current.version);
    // The split is shown only when there is a previous release to name: at 25 percent the text
    // says 25% get the current version and the others keep the previous one. Without a previous
    // release it reads 100%.
    if (s.percent < 100 && s.previous) {
      out_ += " to <span class=\"percent\">" + std::to_string(s.percent) + "%</span> of installs; the others keep " +
              Version(s.previous->version);
    } else {
      out_ += " to <span class=\"percent\">100%</span> of installs";
    }
    out_ += "</p>\n";
  }

  // Draws one stacked bar an hour, scaled so that the busiest hour fills the plot's height.
  // Unchanged installs are neither drawn nor counted in the scale.
  void Chart(const Lane& lane) {
    constexpr int kWidth = 720, kHeight = 150, kLeft = 36, kBottom = 22, kTop = 8;
    // Starts at 1, not 0, because the bar heights are divided by it; a day without reports would
    // otherwise divide by zero.
    long most = 1;
    Counts day;
    for (const Counts& c : lane.hours) {
      most = std::max(most, c.installed + c.fellBack + c.refused);
      day.installed += c.installed;
      day.fellBack += c.fellBack;
      day.refused += c.refused;
    }
    out_ += "<figure class=\"chart\"><figcaption>Last 24 hours: <span class=\"installed\">" +
            std::to_string(day.installed) + " installed</span>, <span class=\"fell_back\">" +
            std::to_string(day.fellBack) + " fell back</span>, <span class=\"refused\">" + std::to_string(day.refused) +
            " refused</span></figcaption>\n";
    out_ += "<svg viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
            "\" role=\"img\" aria-label=\"installs, fallbacks and refusals per hour\">";
    // 150 - 22 - 8 leaves 120 units of height, and (720 - 36) / 24 gives each hour 28.5 units of
    // width.
    const int plotHeight = kHeight - kBottom - kTop;
    const double slot = double(kWidth - kLeft) / kHours;
    out_ += "<line class=\"axis\" x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kTop + plotHeight) +
            "\" x2=\"" + std::to_string(kWidth) + "\" y2=\"" + std::to_string(kTop + plotHeight) + "\"/>";
    out_ += "<text class=\"tick\" x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + std::to_string(kTop + 10) +
            "\" text-anchor=\"end\">" + std::to_string(most) + "</text>";
    out_ += "<text class=\"tick\" x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + std::to_string(kTop + plotHeight) +
            "\" text-anchor=\"end\">0</text>";
    // The start of slot 0, 23 hours before the current hour. It has to follow the same rounding as
    // ReadReports, or the labels would not match the counts.
    const std::time_t firstHour = now_ - now_ % 3600 - (kHours - 1) * 3600;
    char number[32];
    for (int i = 0; i < kHours; ++i) {
      const Counts& c = lane.hours[i];
      const std::time_t start = firstHour + i * 3600;
      // Two units in from the slot's edge; with the width of slot - 4 this leaves a gap of four
      // between neighbouring bars.
      const double x = kLeft + i * slot + 2;
      // SVG's y grows downwards, so a bar starts at the baseline, 128, and moves up by
      // subtracting.
      double y = kTop + plotHeight;
      out_ += "<g><title>" + content_format::UtcTime::Text(start, "%H:00") + "–" + content_format::UtcTime::Text(start + 3600, "%H:00") + " UTC: " +
              std::to_string(c.installed) + " installed, " + std::to_string(c.fellBack) + " fell back, " +
              std::to_string(c.refused) + " refused</title>";
      out_ += "<rect class=\"slot\" x=\"" + Num(number, x) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
              Num(number, slot - 4) + "\" height=\"" + std::to_string(plotHeight) + "\"/>";
      for (const auto& [count, kind] : {std::pair{c.installed, "installed"}, std::pair{c.fellBack, "fell_back"},
                                        std::pair{c.refused, "refused"}}) {
        if (count == 0) continue;
        // With a busiest hour of 10, 5 installed give 5 * 120 / 10 = 60 and y goes from 128 to 68;
        // 1 refused then adds 12 on top, at y 56.
        const double h = double(count) * plotHeight / most;
        y -= h;
        out_ += "<rect class=\"" + std::string(kind) + "\" x=\"" + Num(number, x) + "\" y=\"" + Num(number, y) +
                "\" width=\"" + Num(number, slot - 4) + "\" height=\"" + Num(number, h) + "\"/>";
      }
      out_ += "</g>";
      // Labels the hours 0, 6, 12 and 18 and the last one, 23.
      if (i % 6 == 0 || i == kHours - 1)
        out_ += "<text class=\"tick\" x=\"" + Num(number, x + (slot - 4) / 2) + "\" y=\"" +
                std::to_string(kHeight - 6) + "\" text-anchor=\"middle\">" + content_format::UtcTime::Text(start, "%H:00") + "</text>";
    }
    out_ += "</svg></figure>\n";
  }

  // Formats with one decimal. The result is a copy of the buffer, so several calls within one
  // expression can share it.
  static std::string Num(char (&buffer)[32], double value) {
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
  }

  void Versions(const Lane& lane) {
    out_ += "<h3>Installs by version</h3>\n";
    if (lane.versions.empty()) {
      out_ += "<p class=\"muted\">No install reports yet.</p>\n";
      return;
    }
    out_ += "<table class=\"versions\"><thead><tr><th>Version</th><th class=\"n\">Installed</th><th class=\"n\">"
            "Unchanged</th><th class=\"n\">Fell back</th><th class=\"n\">Refused</th><th>Reasons</th></tr></thead><tbody>";
    // Rows follow the order of the version file names, not the order of release.
    for (const auto& [versionFile, row] : lane.versions) {
      out_ += "<tr><td>" + Version(versionFile) + "</td><td class=\"n installed\">" +
              std::to_string(row.counts.installed) + "</td><td class=\"n\">" + std::to_string(row.counts.unchanged) +
              "</td><td class=\"n fell_back\">" + std::to_string(row.counts.fellBack) + "</td><td class=\"n refused\">" +
              std::to_string(row.counts.refused) + "</td><td class=\"reasons\">";
      std::vector<std::pair<std::string, long>> reasons(row.reasons.begin(), row.reasons.end());
      // The pairs arrive in alphabetical order from the map, and the stable sort keeps that order
      // among equal counts, so the page does not shuffle them between requests.
      std::stable_sort(reasons.begin(), reasons.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
      for (size_t i = 0; i < reasons.size() && i < kReasonsShown; ++i)
        out_ += "<div><span class=\"count\">" + std::to_string(reasons[i].second) + "×</span> " +
                ReleasePage::Escape(reasons[i].first) + "</div>";
      // With 5 different reasons, 3 are listed and this says "and 2 other reasons".
      if (reasons.size() > kReasonsShown)
        out_ += "<div class=\"muted\">and " + std::to_string(reasons.size() - kReasonsShown) + " other reasons</div>";
      out_ += "</td></tr>";
    }
    out_ += "</tbody></table>\n";
  }

  void History(const Lane& lane) {
    out_ += "<h3>History</h3>\n";
    if (lane.history.empty()) {
      out_ += "<p class=\"muted\">No releases recorded.</p>\n";
      return;
    }
    out_ += "<table class=\"history\"><thead><tr><th>Time (UTC)</th><th>Action</th><th>Version</th>"
            "<th class=\"n\">Reaches</th><th>Signed</th></tr></thead><tbody>";
    size_t shown = 0;
    // Walks backwards to show the newest records first. That means last in the file: the time
    // field is not compared.
    for (auto it = lane.history.rbegin(); it != lane.history.rend() && shown < kHistoryRows; ++it, ++shown) {
      std::string time = it->time;
      // Turns the T between date and time into a space and drops the final Z, as the column
      // heading already says UTC.
      std::replace(time.begin(), time.end(), 'T', ' ');
      if (time.ends_with('Z')) time.pop_back();
      out_ += "<tr><td>" + ReleasePage::Escape(time) + "</td><td>" + ReleasePage::Escape(it->action) + "</td><td>" +
              Version(it->versionFile) + "</td><td class=\"n\">" + std::to_string(it->percent) + "%</td><td>" +
              (it->signedRelease ? "yes" : "") + "</td></tr>";
    }
    out_ += "</tbody></table>\n";
    // With 60 records, 50 are shown and the note speaks of 10 older ones.
    if (lane.history.size() > kHistoryRows)
      out_ += "<p class=\"muted\">and " + std::to_string(lane.history.size() - kHistoryRows) +
              " older records (holdfasts-content releases lists them all)</p>\n";
  }

  const Tree& tree_;
  std::time_t now_;
  std::string out_;
};

}  // namespace

// Works in a single pass over the input, so the ampersand of a reference just written is not
// escaped again. Quotes are replaced as well because Version puts the text inside a title
// attribute.
std::string ReleasePage::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Reads everything afresh on each call and keeps nothing between calls. The same now goes to
// ReadReports and to the Writer, so the hour slots and their labels agree even if the clock passes
// a full hour meanwhile.
std::string ReleasePage::Render(std::time_t now) const {
  Tree tree;
  ReadStates(cdn_, tree);
  ReadHistory(cdn_, tree);
  ReadReports(cdn_, now, tree);
  return Writer(tree, now).Page();
}

}  // namespace holdfasts::server
