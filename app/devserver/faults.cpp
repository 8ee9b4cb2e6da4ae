/*
 * Turns the text of a faults file into a FaultSet and picks the rule for a request. ParseFaults
 * checks and parses the text, ReadDocument handles the top level, ReadRules a list and ReadRule
 * one rule; the readers return an error text, empty for success, and the first error ends the
 * reading. Unknown keys and combinations without effect are errors too. The order of rules in the
 * set matters, because Match lets the later of two equally long prefixes win.
 */
#include "app/devserver/faults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "platform/json/json.h"

namespace app::devserver {
namespace {

using nlohmann::json;

// A key missing here is refused as unknown, so a new one has to be added here as well as read in
// ReadRule.
constexpr std::array kRuleKeys = {"prefix", "method", "delayMs", "drop", "hang", "status",
                                  "garbage", "truncate", "dripBytesPerSecond", "redirect", "comment"};
constexpr std::array kMethods = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};

std::string KnownKeys() {
    std::string out;
    for (const char* k : kRuleKeys) out += (out.empty() ? "" : ", ") + std::string(k);
    return out;
}

// Reads one rule; an error text naming `where` when it is not valid.
std::string ReadRule(const json& node, const std::string& where, FaultRule& rule) {
    if (!node.is_object()) return where + ": a rule is an object";
    for (const auto& [key, value] : node.items()) {
        if (std::find(kRuleKeys.begin(), kRuleKeys.end(), key) == kRuleKeys.end()) {
            return where + ": unknown key \"" + key + "\" (known: " + KnownKeys() + ")";
        }
    }
    auto flag = [&](const char* key, bool& out) -> std::string {
        if (!node.contains(key)) return {};
        if (!node[key].is_boolean()) return where + "/" + key + ": must be true or false";
        out = node[key].get<bool>();
        return {};
    };
    // An absent key leaves out untouched. A whole number too large for long long wraps to a
    // negative in get, and is refused because each lo passed here is 0 or more; 5.0 is a float and
    // refused as well.
    auto integer = [&](const char* key, long long lo, long long hi, std::optional<long long>& out) -> std::string {
        if (!node.contains(key)) return {};
        const json& v = node[key];
        if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi) {
            return where + "/" + key + ": must be a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        }
        out = v.get<long long>();
        return {};
    };

    // The empty check comes before [0], and a missing prefix stops the chain before
    // node["prefix"], which on a const json needs the key to exist.
    if (!node.contains("prefix") || !node["prefix"].is_string() || node["prefix"].get<std::string>().empty() ||
        node["prefix"].get<std::string>()[0] != '/') {
        return where + "/prefix: required, a path that starts with \"/\"";
    }
    rule.prefix = node["prefix"].get<std::string>();
    if (node.contains("method")) {
        const json& m = node["method"];
        if (!m.is_string() || std::find(kMethods.begin(), kMethods.end(), m.get<std::string>()) == kMethods.end()) {
            return where + "/method: one of GET, HEAD, POST, PUT, DELETE, OPTIONS, PATCH";
        }
        rule.method = m.get<std::string>();
    }
    if (node.contains("comment") && !node["comment"].is_string()) return where + "/comment: must be a text";

    std::optional<long long> n;
    if (auto e = integer("delayMs", 0, 600000, n); !e.empty()) return e;
    if (n) rule.delay = std::chrono::milliseconds(*n);
    // integer leaves n alone for an absent key: without the reset, a delayMs of 500 would also
    // become the status.
    n.reset();
    if (auto e = integer("status", 100, 599, n); !e.empty()) return e;
    if (n) rule.status = static_cast<int>(*n);
    n.reset();
    if (auto e = integer("dripBytesPerSecond", 0, 1LL << 30, n); !e.empty()) return e;
    if (n) rule.dripBytesPerSecond = static_cast<std::size_t>(*n);
    for (auto [key, out] : {std::pair{"drop", &rule.drop}, {"hang", &rule.hang}, {"garbage", &rule.garbage}}) {
        if (auto e = flag(key, *out); !e.empty()) return e;
    }
    if (node.contains("truncate")) {
        const json& t = node["truncate"];
        // false is accepted and means no truncation; 0 is a number, for which TruncatedSize gives
        // 0.
        if (t.is_boolean()) {
            rule.truncateHalf = t.get<bool>();
        } else if (t.is_number_unsigned() || (t.is_number_integer() && t.get<long long>() >= 0)) {
            rule.truncateBytes = t.get<std::size_t>();
        } else {
            return where + "/truncate: true (half the body) or a number of bytes";
        }
    }

    if (node.contains("redirect")) {
        const json& r = node["redirect"];
        if (!r.is_string() || r.get<std::string>().empty()) return where + "/redirect: an address or a path to send the client to";
        // The text goes into the Location header, where a line break would start another header.
        for (char c : r.get<std::string>())
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return where + "/redirect: no control characters";
        rule.redirect = r.get<std::string>();
        if (rule.status && (*rule.status < 300 || *rule.status > 399))
            return where + "/status: a redirect's status is from 300 to 399";
        // Presence alone counts: "garbage": false is refused too.
        for (const char* key : {"garbage", "truncate", "dripBytesPerSecond"})
            if (node.contains(key)) return where + ": a redirect has no body, so \"" + std::string(key) + "\" has no effect";
    }

    if (rule.drop && rule.hang) return where + ": \"drop\" and \"hang\" exclude each other";
    if (rule.drop || rule.hang) {
        const char* which = rule.drop ? "drop" : "hang";
        // delayMs is left out of this list because the wait comes before the drop or hang.
        const char* answerKeys[] = {"status", "garbage", "truncate", "dripBytesPerSecond", "redirect"};
        for (const char* key : answerKeys) {
            if (node.contains(key)) {
                return where + ": a rule with \"" + which + "\" sends no answer, so \"" + key + "\" has no effect";
            }
        }
    }
    // A lone prefix, or one with delayMs 0 or drop false, is refused here.
    const bool acts = rule.delay.count() > 0 || rule.drop || rule.hang || rule.status || rule.garbage ||
                      rule.Truncates() || rule.dripBytesPerSecond > 0 || !rule.redirect.empty();
    if (!acts) return where + ": the rule does nothing";
    return {};
}

std::string ReadRules(const json& node, const std::string& where, const std::string& scenario,
                      std::vector<FaultRule>& out) {
    if (!node.is_array()) return where + ": must be a list of rules";
    for (std::size_t i = 0; i < node.size(); ++i) {
        FaultRule rule;
        rule.scenario = scenario;
        if (auto e = ReadRule(node[i], where + "/" + std::to_string(i), rule); !e.empty()) return e;
        // On a later error the rules already added stay in out; ParseFaults throws the set away.
        out.push_back(std::move(rule));
    }
    return {};
}

std::string ReadDocument(const json& doc, FaultSet& set) {
    if (doc.is_array()) return ReadRules(doc, "", "", set.rules);
    if (!doc.is_object()) return "the faults file holds a list of rules or an object";
    for (const auto& [key, value] : doc.items()) {
        if (key != "active" && key != "scenarios" && key != "rules" && key != "comment") {
            return "unknown key \"" + key + "\" (known: active, scenarios, rules, comment)";
        }
    }
    if (doc.contains("rules")) {
        if (auto e = ReadRules(doc["rules"], "/rules", "", set.rules); !e.empty()) return e;
    }
    const json noScenarios = json::object();
    const json& scenarios = doc.contains("scenarios") ? doc["scenarios"] : noScenarios;
    if (!scenarios.is_object()) return "/scenarios: must be an object of named rule lists";
    // Every scenario is checked, active or not, so a broken one is found
    // before the day it is switched on.
    std::vector<std::vector<FaultRule>> parsed;
    // parsed gets one list per scenario in the order of items(), empty lists included, and the
    // index below counts on that.
    for (const auto& [name, rules] : scenarios.items()) {
        parsed.emplace_back();
        if (auto e = ReadRules(rules, "/scenarios/" + name, name, parsed.back()); !e.empty()) return e;
    }
    if (doc.contains("active")) {
        // A text, a list of texts or null will do; an empty list passes all_of and switches
        // nothing on.
        const json& active = doc["active"];
        if (active.is_string()) {
            set.active.push_back(active.get<std::string>());
        } else if (active.is_array() && std::all_of(active.begin(), active.end(), [](const json& a) {
                       return a.is_string();
                   })) {
            for (const auto& a : active) set.active.push_back(a.get<std::string>());
        } else if (!active.is_null()) {
            return "/active: a scenario name or a list of them";
        }
    }
    for (const std::string& name : set.active) {
        if (!scenarios.contains(name)) return "/active: no scenario named \"" + name + "\"";
        // Finds the place of name in items(): with scenarios "night" and "rush", "rush" is at 1
        // and parsed[1] holds its rules.
        std::size_t index = 0;
        for (const auto& [declared, rules] : scenarios.items()) {
            if (declared == name) break;
            ++index;
        }
        // Appended after the plain rules and in the order of active, so on equal prefixes a
        // scenario beats the plain rules and a later scenario an earlier one.
        set.rules.insert(set.rules.end(), parsed[index].begin(), parsed[index].end());
    }
    return {};
}

}  // namespace

// Half rounds down (101 gives 50) and comes before a byte count. A count above the size, 100 for a
// body of 30, gives the size, so nothing is cut.
std::size_t FaultRule::TruncatedSize(std::size_t size) const {
    if (truncateHalf) return size / 2;
    if (truncateBytes) return std::min(size, *truncateBytes);
    return size;
}

std::string FaultRule::Describe() const {
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    if (delay.count() > 0) add("delay " + std::to_string(delay.count()) + " ms");
    if (drop) add("drop");
    if (hang) add("hang");
    if (status) add("status " + std::to_string(*status));
    if (garbage) add("garbage body");
    if (truncateHalf) add("truncated at half the body");
    if (truncateBytes) add("truncated at " + std::to_string(*truncateBytes) + " bytes");
    if (dripBytesPerSecond > 0) add("drip " + std::to_string(dripBytesPerSecond) + " B/s");
    if (!redirect.empty()) add("redirect to " + redirect);
    return out;
}

// Null when no rule fits. The pointer goes into rules, so it holds only while the set lives
// unchanged.
const FaultRule* FaultSet::Match(std::string_view method, std::string_view path) const {
    const FaultRule* best = nullptr;
    for (const FaultRule& rule : rules) {
        if (!rule.method.empty() && rule.method != method) continue;
        // Compares characters, not path segments: "/art" also matches "/artist".
        if (!path.starts_with(rule.prefix)) continue;
        // The longest prefix wins whatever its method, and >= gives a tie to the later rule. With
        // rules for "/", "/a" and "/a" again, a request for "/a/b" gets the third.
        if (!best || rule.prefix.size() >= best->prefix.size()) best = &rule;
    }
    return best;
}

FaultsParseResult ParseFaults(std::string_view text) {
    FaultsParseResult result;
    json doc;
    if (result.error = platform::JsonTextError(text); !result.Ok()) return result;
    try {
        // Exceptions are on, so a syntax error lands in the catch below; comments in the file are
        // skipped.
        doc = json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const json::exception& e) {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, ..." without the tag.
        if (const auto tag = what.find("] "); what.starts_with("[json.exception") && tag != std::string::npos) {
            what.erase(0, tag + 2);
        }
        result.error = what;
        return result;
    }
    result.error = ReadDocument(doc, result.faults);
    // Empties the set after an error, so a caller cannot pick up half the rules.
    if (!result.Ok()) result.faults = {};
    return result;
}

}  // namespace app::devserver
