#pragma once
// Findings: what a reader of outside documents noticed while reading, for the
// people who write those documents. A reader keeps behaving and logging
// exactly as it does without them; handed a Findings list, it also records
// each member it ignored, misread or refused, with where it is (a JSON
// pointer) and what the game does with it. `citybus lint` prints them; the
// game itself reads with no list.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Finding {
    /// RFC 6901 pointer to the member or element ("/AdType/BanerAd/Network/0");
    /// empty for the document as a whole.
    std::string pointer;
    /// What is wrong and what the game does with it, in one sentence.
    std::string message;

    bool operator==(const Finding&) const = default;
};

class Findings {
public:
    void Add(std::string pointer, std::string message) { all_.push_back({std::move(pointer), std::move(message)}); }
    const std::vector<Finding>& All() const { return all_; }
    bool Empty() const { return all_.empty(); }
    std::size_t Size() const { return all_.size(); }

private:
    std::vector<Finding> all_;
};

/// `base` followed by one reference token: "~" and "/" in the token are
/// written "~0" and "~1".
std::string PointerChild(std::string_view base, std::string_view token);
std::string PointerChild(std::string_view base, std::size_t index);
/// A pointer from its tokens: Pointer({"AdType", "BanerAd"}) is "/AdType/BanerAd".
std::string Pointer(std::initializer_list<std::string_view> tokens);

/// `value` as it would be written in JSON: a quoted text with its escapes,
/// cut to about `maxChars` characters, for quoting a document's text in a
/// message.
std::string QuoteJson(std::string_view value, std::size_t maxChars = 60);

/// The name among `known` that `name` was most likely meant to be: equal
/// but for letter case, or at most two edits away (for names of four
/// letters or more). Empty when none is close.
std::string ClosestName(std::string_view name, std::initializer_list<std::string_view> known);
std::string ClosestName(std::string_view name, const std::vector<std::string>& known);

}  // namespace platform
