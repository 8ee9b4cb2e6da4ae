/*
 * Parses a text into one constant nlohmann tree and answers questions about it through views, each
 * pairing shared ownership of the whole tree with a raw pointer to one node. Parse turns away a
 * text holding a NUL, then runs the library's parser; only a caller that passes findings pays for
 * the callback that tracks open containers and repeated names. Parser exceptions end in Parse as
 * the document's error text. The conversions take the node's stored type as it is and fall back to
 * an empty result or the caller's default when it does not suit.
 */
#include "platform/json/json.h"

#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/json/findings.h"

namespace platform {
namespace {

// The cast matters: isspace is undefined for a negative char, which bytes above 0x7F can be.
std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Whole-text numeric parse: "12abc" and "" are not numbers.
template <typename T>
bool ParseWhole(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, so " 12" and "+12" fail as well. A number
    // outside T's range sets ec, and one with text left over stops short of `end`.
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// For values already truncated. The upper bound is exclusive at 2147483648, which a double holds
// exactly. NaN fails the comparison and so does not fit.
bool FitsInt32(double value) {
    return value >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
           value < static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
}

}  // namespace

std::string JsonTextError(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return {};
    // Counted from 1: a NUL in the very first place is reported at byte 1.
    return "a NUL byte at byte " + std::to_string(nul + 1) +
           ", which no JSON text holds (inside a string it is written \\u0000)";
}

JsonDocument JsonDocument::Parse(std::string_view text) { return Parse(text, nullptr); }

JsonDocument JsonDocument::Parse(std::string_view text, Findings* findings) {
    using Event = nlohmann::ordered_json::parse_event_t;
    // The containers open at the parser's position. A container's pointer is
    // spelt out only when a repeated name inside it needs it, so that deep
    // documents cost no more than flat ones.
    struct Open {
        Open(bool isObject, std::string name) : object(isObject), token(std::move(name)) {}
        bool object;
        std::string token;     // the member name or element index it is at
        std::size_t next = 0;  // an array's next element
        std::string key;       // an object's latest member name
        std::unordered_set<std::string> keys;
        // Unset until pointerOf spells it; children then build on it.
        std::optional<std::string> pointer;
    };
    // Enough to show a maker every slip; a document repeating names by the
    // thousand is reported by its first ones.
    constexpr std::size_t kMaxRepeats = 100;
    std::vector<Open> open;
    std::vector<Finding> repeats;
    // Climbs to the nearest ancestor whose pointer is already spelt, then spells each one down to
    // `depth`. With the root, "AdType" and "BanerAd" open and none spelt, it starts at 0 and
    // stores "", "/AdType" and "/AdType/BanerAd". The reference lasts only until `open` changes.
    auto pointerOf = [&](std::size_t depth) -> const std::string& {
        std::size_t known = depth;
        while (known > 0 && !open[known - 1].pointer) --known;
        for (std::size_t i = known; i <= depth; ++i)
            open[i].pointer = i == 0 ? std::string() : PointerChild(*open[i - 1].pointer, open[i].token);
        return *open[depth].pointer;
    };
    // Counts a finished value in the array around it. For a container this has to run after its
    // own entry is popped, or the count would go to the container itself instead of its parent.
    auto elementDone = [&] {
        if (!open.empty() && !open.back().object) ++open.back().next;
    };
    nlohmann::ordered_json::parser_callback_t watch = [&](int, Event event, nlohmann::ordered_json& parsed) {
        switch (event) {
            case Event::object_start:
            case Event::array_start: {
                std::string token;
                // The new container's place in its parent, taken while the parent is still the
                // last entry. The root has no parent and keeps an empty token.
                if (!open.empty()) token = open.back().object ? open.back().key : std::to_string(open.back().next);
                open.emplace_back(event == Event::object_start, std::move(token));
                break;
            }
            case Event::key: {
                Open& object = open.back();
                object.key = parsed.is_string() ? parsed.get_ref<const std::string&>() : std::string();
                // The insert comes first, so names are remembered even once the cap is reached.
                // Every occurrence after the first is a finding: {"a":1,"a":2,"a":3} records "/a"
                // twice.
                if (!object.keys.insert(object.key).second && repeats.size() < kMaxRepeats)
                    repeats.push_back({PointerChild(pointerOf(open.size() - 1), object.key),
                                       QuoteJson(object.key) + " appears more than once: the game reads only its "
                                                               "last value"});
                break;
            }
            case Event::object_end:
            case Event::array_end:
                open.pop_back();
                elementDone();
                break;
            case Event::value: elementDone(); break;
        }
        // True keeps the value in the tree; false would make the parser discard it.
        return true;
    };
    JsonDocument document;
    if (std::string error = JsonTextError(text); !error.empty()) {
        document.error_ = std::move(error);
        return document;
    }
    try {
        document.root_ = std::make_shared<const nlohmann::ordered_json>(
            findings ? nlohmann::ordered_json::parse(text.begin(), text.end(), watch)
                     : nlohmann::ordered_json::parse(text.begin(), text.end()));
    } catch (const std::exception& e) {
        document.root_.reset();
        document.error_ = e.what();
        return document;
    }
    // Reached only after a successful parse, so a text that fails leaves the caller's list
    // untouched. Without a list no callback ran, `repeats` is empty and the null pointer is not
    // used.
    for (Finding& f : repeats) findings->Add(std::move(f.pointer), std::move(f.message));
    return document;
}

bool JsonValue::IsNull() const { return !node_ || node_->is_null(); }
bool JsonValue::IsObject() const { return node_ && node_->is_object(); }
bool JsonValue::IsArray() const { return node_ && node_->is_array(); }
bool JsonValue::IsString() const { return node_ && node_->is_string(); }
bool JsonValue::IsBool() const { return node_ && node_->is_boolean(); }
bool JsonValue::IsNumber() const { return node_ && node_->is_number(); }

JsonValue JsonValue::operator[](std::string_view key) const {
    if (!IsObject()) return {};
    // A linear search, since ordered_json stores members as a sequence and not by sorted name. To
    // visit every member, Members() walks the object once instead of once per name.
    for (const auto& [name, value] : node_->get_ref<const Node::object_t&>()) {
        if (name == key) return Child(&value);
    }
    return {};
}

JsonValue JsonValue::operator[](std::size_t index) const {
    if (!IsArray()) return {};
    const auto& array = node_->get_ref<const Node::array_t&>();
    return index < array.size() ? Child(&array[index]) : JsonValue();
}

// The type test is needed because nlohmann's size() gives 1 for a string, number or boolean.
std::size_t JsonValue::Size() const { return IsObject() || IsArray() ? node_->size() : 0; }

std::vector<JsonMember> JsonValue::Members() const {
    std::vector<JsonMember> members;
    if (!IsObject()) return members;
    const auto& object = node_->get_ref<const Node::object_t&>();
    members.reserve(object.size());
    // Bound by reference on purpose: the view keeps the address, which must be that of the node in
    // the tree and not of a loop copy.
    for (const auto& [name, value] : object) members.push_back({name, Child(&value)});
    return members;
}

std::vector<JsonValue> JsonValue::Elements() const {
    std::vector<JsonValue> elements;
    if (!IsArray()) return elements;
    const auto& array = node_->get_ref<const Node::array_t&>();
    elements.reserve(array.size());
    for (const auto& value : array) elements.push_back(Child(&value));
    return elements;
}

std::string JsonValue::Text() const {
    if (!node_) return {};
    // The parser stores whole numbers without a minus sign as unsigned and negative ones as
    // signed, so both cases occur: 5 takes the unsigned one, -5 the signed one.
    switch (node_->type()) {
        case Node::value_t::string:
            return node_->get_ref<const Node::string_t&>();
        case Node::value_t::boolean:
            return node_->get<bool>() ? "true" : "false";
        case Node::value_t::number_integer:
            return std::to_string(node_->get<std::int64_t>());
        case Node::value_t::number_unsigned:
            return std::to_string(node_->get<std::uint64_t>());
        case Node::value_t::number_float: {
            // to_chars without a format is the shortest text that reads back
            // as the same double.
            char text[64];
            // The shortest form of a double needs at most 24 characters, as in
            // "-2.2250738585072014e-308", so the buffer cannot run out. to_chars writes no
            // terminator; the length comes from result.ptr.
            const auto result = std::to_chars(text, text + sizeof text, node_->get<double>());
            return std::string(text, result.ptr);
        }
        default:
            return {};
    }
}

// Out-of-range numbers are not clamped: 3000000000 gives `defaultValue`, not 2147483647.
std::int32_t JsonValue::AsInt(std::int32_t defaultValue) const {
    if (!node_) return defaultValue;
    switch (node_->type()) {
        case Node::value_t::number_integer: {
            const auto value = node_->get<std::int64_t>();
            return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()
                       ? static_cast<std::int32_t>(value)
                       : defaultValue;
        }
        case Node::value_t::number_unsigned: {
            const auto value = node_->get<std::uint64_t>();
            // An unsigned value needs no lower bound; widening the limit to 64 bits keeps both
            // sides of the comparison unsigned.
            return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                       ? static_cast<std::int32_t>(value)
                       : defaultValue;
        }
        case Node::value_t::number_float: {
            // Truncated before the range test, so -2.7 gives -2 and 2147483647.5 still fits.
            const double value = std::trunc(node_->get<double>());
            return FitsInt32(value) ? static_cast<std::int32_t>(value) : defaultValue;
        }
        case Node::value_t::string: {
            std::int32_t value = 0;
            // Stricter than for numbers: the string "7.5" stops at the point and gives the
            // default, while the number 7.5 gives 7.
            return ParseWhole(std::string_view(node_->get_ref<const Node::string_t&>()), value) ? value : defaultValue;
        }
        default:
            return defaultValue;
    }
}

float JsonValue::AsFloat(float defaultValue) const {
    // Integers come this way too and are rounded to what a float can hold: 16777217 becomes
    // 16777216.
    if (IsNumber()) return static_cast<float>(node_->get<double>());
    if (IsString()) {
        float value = 0.0f;
        return ParseWhole(std::string_view(node_->get_ref<const Node::string_t&>()), value) ? value : defaultValue;
    }
    return defaultValue;
}

// " TRUE " is true, but the number 1 and the string "yes" give `defaultValue`; numbers are not
// taken as booleans.
bool JsonValue::AsBool(bool defaultValue) const {
    if (IsBool()) return node_->get<bool>();
    if (IsString()) {
        const std::string_view text = Trim(node_->get_ref<const Node::string_t&>());
        if (EqualsIgnoreCase(text, "true")) return true;
        if (EqualsIgnoreCase(text, "false")) return false;
    }
    return defaultValue;
}

}  // namespace platform
