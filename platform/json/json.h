#pragma once
// Read-only JSON: parse a text once, then walk it through views. Member order
// is the document's. Nothing here throws: a failed parse is a document that
// is not valid, and a missing member or element is a null view.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Findings;

struct JsonMember;

/// A view of one value inside a parsed document. A view shares ownership of
/// its document, so it stays valid however long it is kept. Cheap to copy.
class JsonValue {
public:
    /// A null view that belongs to no document.
    JsonValue() = default;

    /// True when the view points at a value of the document, including an
    /// explicit null; false for a missing member or element.
    bool Exists() const { return node_ != nullptr; }
    /// True for a JSON null and for a missing member or element.
    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsBool() const;
    bool IsNumber() const;

    /// The member named `key` (exact, case-sensitive); a null view if this is
    /// not an object or has none. A name the document repeats keeps its first
    /// place and its last value.
    JsonValue operator[](std::string_view key) const;
    /// The element at `index`; a null view if this is not an array or the
    /// index is beyond its end.
    JsonValue operator[](std::size_t index) const;
    /// Members of an object or elements of an array; 0 for anything else.
    std::size_t Size() const;
    /// The members of an object in document order; empty for anything else.
    std::vector<JsonMember> Members() const;
    /// The elements of an array in order; empty for anything else.
    std::vector<JsonValue> Elements() const;

    /// A string's own text; "true" or "false"; an integer's digits; a
    /// floating-point number in its shortest round-trip form ("0.1", "100",
    /// "1e+21"). Empty for null, objects, arrays and missing values.
    std::string Text() const;
    /// A number (truncated toward zero) or a string holding a whole number,
    /// if it fits in 32 bits; otherwise `defaultValue`.
    std::int32_t AsInt(std::int32_t defaultValue = 0) const;
    /// A number, or a string holding a number; otherwise `defaultValue`.
    float AsFloat(float defaultValue = 0.0f) const;
    /// A JSON boolean, or the string "true" / "false" in any letter case with
    /// surrounding blanks ignored; otherwise `defaultValue`.
    bool AsBool(bool defaultValue = false) const;

private:
    friend class JsonDocument;
    using Node = nlohmann::ordered_json;
    JsonValue(std::shared_ptr<const Node> document, const Node* node)
        : document_(std::move(document)), node_(node) {}
    JsonValue Child(const Node* node) const { return node ? JsonValue(document_, node) : JsonValue(); }

    std::shared_ptr<const Node> document_;
    const Node* node_ = nullptr;
};

/// One member of an object: `for (const auto& [key, value] : v.Members())`.
struct JsonMember {
    std::string key;
    JsonValue value;
};

/// Why `text` cannot be a JSON text, found before any parse; empty when
/// nothing is found. nlohmann's reader takes a NUL byte for the end of its
/// input, so whatever follows one would never be judged
/// (`{"AnalyticsEnabled": true}\0 junk {{{` would pass); a JSON text holds
/// none (inside a string it is written \u0000). Every reader of a document
/// (server documents, settings, sandbox and faults files) asks this first,
/// so that each is read whole.
std::string JsonTextError(std::string_view text);

/// A parsed JSON text, or "no document" with the reason.
class JsonDocument {
public:
    /// Parses the whole text; trailing garbage, a NUL byte anywhere
    /// (JsonTextError), an empty text or a syntax error give a document that
    /// is not valid.
    static JsonDocument Parse(std::string_view text);
    /// The same document; each member name an object repeats is also added
    /// to `findings` (null: none), at its pointer.
    static JsonDocument Parse(std::string_view text, Findings* findings);

    bool IsValid() const { return root_ != nullptr; }
    /// Why the parse failed, with the byte position; empty when valid.
    const std::string& Error() const { return error_; }
    /// The top-level value; a null view when not valid.
    JsonValue Root() const { return root_ ? JsonValue(root_, root_.get()) : JsonValue(); }

private:
    std::shared_ptr<const nlohmann::ordered_json> root_;
    std::string error_;
};

}  // namespace platform
