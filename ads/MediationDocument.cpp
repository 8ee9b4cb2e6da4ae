/*
 * Reads the JSON text of a mediation configuration into a record that keeps what was written,
 * including values of the wrong kind, so that judging them is left to others. The parser calls the
 * reader event by event: a key picks the slot for the coming value, the value takes that slot, and
 * a stack of frames remembers which section is open. When a key is repeated, the earlier value is
 * wiped first, so the last one wins as a whole. Text is first tried in a quick pass and, if that
 * is unsure, read again from a clean start. The caller sees a filled document and findings only if
 * the text proves to be a whole object.
 */
#include "ads/MediationDocument.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "ads/AdNetworkName.h"
#include "ads/QXConstants.h"
#include "platform/json/findings.h"
#include "platform/json/json.h"
#include "platform/json/plain_scan.h"

namespace ads {
namespace {

using Kind = MediationDocument::Kind;
using Type = MediationDocument::Type;

// The order is the order of `MediationDocument::ids`: the position of a key here is the index its
// value is stored at. Moving a key moves its identifier to another slot.
constexpr const char* kIdKeys[9] = {
    QXConstants::KEY_AdmobAppID, QXConstants::KEY_AdmobBannerID, QXConstants::KEY_AdmobInterstitialID,
    QXConstants::KEY_AdmobRewardedID, QXConstants::KEY_UnityAppID, QXConstants::KEY_FBBannerID,
    QXConstants::KEY_FBInterID, QXConstants::KEY_FBRewardedID, QXConstants::KEY_ISAPPID};

// Networks a placement list can name.
constexpr std::size_t kNetworkCount = static_cast<std::size_t>(AdNetworkName::IRONSOURCE) + 1;

// Where each placeholder name of a table sits in its entries: an
// open-addressing table of entry numbers, so that a document of hundreds of
// placeholders costs a few allocations rather than a node and a copied name
// each.
class NameIndex {
public:
    // The largest `std::size_t`, which no entry number reaches.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t Find(const std::vector<MediationDocument::Placeholder>& entries, std::string_view name) const {
        // `Mask` would wrap round on an empty table, so this case must be settled first.
        if (slots_.empty()) return kNone;
        const std::size_t hash = std::hash<std::string_view>{}(name);
        // Probes one slot after the other, wrapping at the end. It stops at a free slot, and there
        // is one, because `Add` keeps at least half of them free.
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) return kNone;
            // Comparing the stored hash first spares most string comparisons; the names still
            // decide, since different names can share a hash.
            if (hashes_[slot - 1] == hash && entries[slot - 1].name == name) return slot - 1;
        }
    }

    /// Takes in the entry just added at the end of `entries`.
    void Add(const std::vector<MediationDocument::Placeholder>& entries) {
        // Must be called once for each entry, right after it is appended: the position of a hash
        // in `hashes_` is the entry number.
        hashes_.push_back(std::hash<std::string_view>{}(entries.back().name));
        // Keeps the table at most half full, with a power of two as its size so that `Mask` works.
        // The first entry makes 16 slots, the ninth (18 > 16) makes 32. Growing wipes the slots
        // and places the entries again from their stored hashes, without reading the names.
        if (hashes_.size() * 2 > slots_.size()) {
            slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), 0);
            for (std::size_t e = 0; e < hashes_.size(); ++e) Place(e);
        } else {
            Place(hashes_.size() - 1);
        }
    }

    void Clear() {
        slots_.clear();
        hashes_.clear();
    }

private:
    std::size_t Mask() const { return slots_.size() - 1; }
    void Place(std::size_t entry) {
        std::size_t i = hashes_[entry] & Mask();
        while (slots_[i] != 0) i = (i + 1) & Mask();
        // Stored one higher so that entry 0 is not taken for a free slot.
        slots_[i] = static_cast<std::uint32_t>(entry + 1);
    }

    std::vector<std::uint32_t> slots_;  // entry number + 1; 0 is free
    std::vector<std::size_t> hashes_;   // in step with the entries
};

// One pass over the text: each value lands in the slot its place names, and
// everything else is skipped by depth.
class Reader final : public nlohmann::json_sax<nlohmann::json> {
public:
    Reader(MediationDocument& doc, platform::Findings* findings) : doc_(doc), findings_(findings) {}

    // Set as soon as the root object opens, so it does not show that the text was read to its end;
    // `Parse` also asks for a completed pass.
    bool isObject = false;
    std::string error;

    // Scalars are kept as text together with their type, so true and "true" have the same text but
    // can still be told apart. Null has no text at all.
    bool null() override { return Scalar(std::nullopt, Type::Null); }
    bool boolean(bool v) override { return Scalar(std::string(v ? "true" : "false"), Type::Boolean); }
    bool number_integer(number_integer_t v) override { return Scalar(std::to_string(v), Type::Number); }
    bool number_unsigned(number_unsigned_t v) override { return Scalar(std::to_string(v), Type::Number); }
    bool number_float(number_float_t v, const string_t&) override {
        char text[64];
        // Gives the shortest text that reads back as the same number, so 0.50 is kept as "0.5",
        // not as it was written. The 64 characters are more than a double needs in this form.
        const auto result = std::to_chars(text, text + sizeof text, v);
        return Scalar(std::string(text, result.ptr), Type::Number);
    }
    bool string(string_t& v) override { return Scalar(std::move(v), Type::String); }
    bool binary(binary_t&) override { return Scalar(std::string(), Type::String); }

    bool start_object(std::size_t) override {
        if (frames_.empty()) {
            // A second object after the root has closed is refused.
            if (rootDone_) return false;
            isObject = true;
            frames_.push_back({Role::Root});
            if (findings_) frames_.back().notes = std::make_unique<Notes>();
            return true;
        }
        // Taken before the new frame is pushed, while the top of the stack is still the parent.
        std::string pointer = ChildPointer();
        const Slot slot = TakeSlot();
        // Skip unless the slot expects an object. Keys inside a skipped frame choose no slot, so
        // everything below it is read and dropped.
        Frame frame{Role::Skip};
        switch (slot.type) {
            case SlotType::Value: SetValue(*slot.value, Kind::Object, Type::Object, {}); break;
            case SlotType::AdIds:
                // Each section is wiped when its value arrives, not when its key does. In `{"A":
                // {"x": 1}, "A": {"y": 2}}`, with A a section, only y remains.
                ResetIds(Kind::Object);
                frame.role = Role::AdIds;
                break;
            case SlotType::AdType:
                ResetAdType(Kind::Object);
                frame.role = Role::AdType;
                break;
            case SlotType::Banner:
                ResetBanner(Kind::Object);
                frame.role = Role::Banner;
                break;
            case SlotType::Table:
                ResetTable(*slot.table, Kind::Object);
                frame = {Role::Table, slot.table};
                break;
            case SlotType::Placeholders:
                ResetPlaceholders(*slot.table, Kind::Object);
                frame = {Role::Placeholders, slot.table};
                break;
            case SlotType::Entry: {
                // A repeated placeholder lands here with its old index, so its former networks
                // must go before the new value is read.
                MediationDocument::Placeholder& entry = slot.table->placeholders[slot.index];
                entry.kind = Kind::Object;
                entry.network = {};
                frame = {Role::Entry, slot.table, slot.index};
                break;
            }
            // An object where a list belongs is noted by its kind alone; the frame stays Skip and
            // its members are dropped.
            case SlotType::Networks: *slot.networks = {Kind::Object, {}, {}}; break;
            // An object inside a network list still takes a place, with empty text, so that later
            // elements keep the index they have in the document.
            case SlotType::Element: AddElement(*slot.networks, std::string(), Type::Object); break;
            case SlotType::None: break;
        }
        if (findings_ && frame.role != Role::Skip) frame.notes = std::make_unique<Notes>(Notes{std::move(pointer), {}});
        frames_.push_back(std::move(frame));
        return true;
    }

    bool key(string_t& name) override {
        Frame& f = frames_.back();
        // Without this, the value of an unknown key could land in a slot chosen earlier.
        pending_ = {};
        if (findings_ && f.role != Role::Skip) {
            lastKey_ = name;
            // Placeholder names are left out of this set because `NameIndex` already finds their
            // repeats below.
            if (f.role != Role::Placeholders && !f.notes->keys.insert(name).second) Repeated(f, name);
        }
        switch (f.role) {
            case Role::Root:
                if (name == QXConstants::KEY_AllEnabled) pending_ = Slot::Of(&doc_.allEnabled);
                else if (name == QXConstants::KEY_TestMode) pending_ = Slot::Of(&doc_.testMode);
                else if (name == QXConstants::KEY_AdIDs) pending_.type = SlotType::AdIds;
                else if (name == QXConstants::KEY_ADTYPE) pending_.type = SlotType::AdType;
                break;
            case Role::AdIds:
                for (int i = 0; i < 9; ++i)
                    if (name == kIdKeys[i]) pending_ = Slot::Of(&doc_.ids[i]);
                break;
            case Role::AdType:
                if (name == QXConstants::KEY_BanerAd) pending_.type = SlotType::Banner;
                else if (name == QXConstants::KEY_Interstitial) pending_ = Slot::OfTable(SlotType::Table, &doc_.interstitial);
                else if (name == QXConstants::KEY_Rewarded) pending_ = Slot::OfTable(SlotType::Table, &doc_.rewarded);
                break;
            case Role::Banner:
                if (name == QXConstants::KEY_Enabled) pending_ = Slot::Of(&doc_.bannerEnabled);
                else if (name == QXConstants::KEY_Position) pending_ = Slot::Of(&doc_.bannerPosition);
                else if (name == QXConstants::KEY_Size) pending_ = Slot::Of(&doc_.bannerSize);
                else if (name == QXConstants::KEY_Network) pending_ = Slot::OfNetworks(&doc_.bannerNetwork);
                break;
            case Role::Table:
                if (name == QXConstants::KEY_placeholder) pending_ = Slot::OfTable(SlotType::Placeholders, f.table);
                break;
            case Role::Placeholders: {
                // A repeated name keeps its first place and takes the last value.
                auto& entries = f.table->placeholders;
                NameIndex& index = IndexOf(*f.table);
                // For names A, B, A the third lookup returns 0: the table keeps two entries in the
                // order A, B, and the new value of A goes to the first.
                std::size_t at = index.Find(entries, name);
                if (at == NameIndex::kNone) {
                    at = entries.size();
                    entries.push_back({name, Kind::Absent, {}});
                    index.Add(entries);
                } else if (findings_) {
                    Repeated(f, name);
                }
                // The entry is passed as an index, not a pointer, since the vector may move its
                // entries whenever a name is added.
                pending_ = Slot::OfTable(SlotType::Entry, f.table);
                pending_.index = at;
                break;
            }
            case Role::Entry:
                // A pointer into the vector holds here: while this entry is open, no name can be
                // added to its table.
                if (name == QXConstants::KEY_Network)
                    pending_ = Slot::OfNetworks(&f.table->placeholders[f.index].network);
                break;
            default: break;
        }
        // Runs last, when the switch has had its chance to choose a slot. Under the placeholders
        // each name gets one, so none is called unknown there.
        if (findings_ && pending_.type == SlotType::None && f.role != Role::Skip) Unknown(f, name);
        return true;
    }

    bool end_object() override { return End(); }

    // Mirrors `start_object`, but only a network list opens a frame that takes in its elements. A
    // list in place of a section resets the section, records the kind and is then skipped.
    bool start_array(std::size_t) override {
        if (frames_.empty()) return false;  // a list is no mediation document
        std::string pointer = ChildPointer();
        const Slot slot = TakeSlot();
        Frame frame{Role::Skip};
        switch (slot.type) {
            case SlotType::Value: SetValue(*slot.value, Kind::List, Type::List, {}); break;
            case SlotType::AdIds: ResetIds(Kind::List); break;
            case SlotType::AdType: ResetAdType(Kind::List); break;
            case SlotType::Banner: ResetBanner(Kind::List); break;
            case SlotType::Table: ResetTable(*slot.table, Kind::List); break;
            case SlotType::Placeholders: ResetPlaceholders(*slot.table, Kind::List); break;
            case SlotType::Entry: {
                MediationDocument::Placeholder& entry = slot.table->placeholders[slot.index];
                entry.kind = Kind::List;
                entry.network = {};
                break;
            }
            case SlotType::Networks:
                *slot.networks = {Kind::List, {}, {}};
                // Room for every network there is, so that a list grows once.
                slot.networks->elements.reserve(kNetworkCount);
                // `elements` and `types` grow together, so both get the room. It is no limit: a
                // longer list simply grows.
                slot.networks->types.reserve(kNetworkCount);
                frame = {Role::NetworkList};
                frame.networks = slot.networks;
                break;
            case SlotType::Element: AddElement(*slot.networks, std::string(), Type::List); break;
            case SlotType::None: break;
        }
        if (findings_ && frame.role != Role::Skip) frame.notes = std::make_unique<Notes>(Notes{std::move(pointer), {}});
        frames_.push_back(std::move(frame));
        return true;
    }

    bool end_array() override { return End(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }

private:
    enum class Role { Skip, Root, AdIds, AdType, Banner, Table, Placeholders, Entry, NetworkList };
    enum class SlotType { None, Value, AdIds, AdType, Banner, Table, Placeholders, Entry, Networks, Element };
    // What a frame keeps for findings: where it is and the names it has had.
    struct Notes {
        std::string pointer;
        std::unordered_set<std::string> keys;
    };
    // The constructor is what allows the short `{Role::Table, slot.table}` form; `networks` and
    // `notes` are set afterwards where needed. Owning its notes makes a frame movable but not
    // copyable.
    struct Frame {
        Frame(Role r, MediationDocument::Table* t = nullptr, std::size_t i = 0) : role(r), table(t), index(i) {}
        Role role;
        MediationDocument::Table* table = nullptr;
        std::size_t index = 0;
        MediationDocument::Networks* networks = nullptr;
        // Only while findings are wanted, and not for skipped members.
        std::unique_ptr<Notes> notes;
    };
    // Where the next value goes. `type` says which of the other members count. AdIds, AdType and
    // Banner need none, as the document has just one of each. A slot is used by the value right
    // after its key, so its pointers are short-lived.
    struct Slot {
        SlotType type = SlotType::None;
        MediationDocument::Value* value = nullptr;
        MediationDocument::Table* table = nullptr;
        std::size_t index = 0;
        MediationDocument::Networks* networks = nullptr;
        static Slot Of(MediationDocument::Value* v) { return {SlotType::Value, v}; }
        static Slot OfTable(SlotType t, MediationDocument::Table* table) { return {t, nullptr, table}; }
        static Slot OfNetworks(MediationDocument::Networks* n) { return {SlotType::Networks, nullptr, nullptr, 0, n}; }
    };

    // The slot of the value now arriving: named by the last key in an
    // object, by the list itself in a list.
    Slot TakeSlot() {
        // No key comes before a list element, so in a network list the frame names the slot.
        // Elsewhere the pending slot is handed out once and cleared; nested values then find no
        // slot and are dropped.
        const Frame& f = frames_.back();
        if (f.role == Role::NetworkList) return {SlotType::Element, nullptr, nullptr, 0, f.networks};
        Slot slot = pending_;
        pending_ = {};
        return slot;
    }

    bool Scalar(std::optional<std::string> text, Type type) {
        if (frames_.empty()) return false;  // a bare value is no mediation document
        const Slot slot = TakeSlot();
        const bool isNull = type == Type::Null;
        // Null counts as absent, though `Type::Null` is still kept. `text` is unset only for null,
        // so it is not read in that case.
        const Kind kind = isNull ? Kind::Absent : Kind::Scalar;
        switch (slot.type) {
            case SlotType::Value: SetValue(*slot.value, kind, type, isNull ? std::string() : std::move(*text)); break;
            case SlotType::AdIds: ResetIds(kind); break;
            case SlotType::AdType: ResetAdType(kind); break;
            case SlotType::Banner: ResetBanner(kind); break;
            case SlotType::Table: ResetTable(*slot.table, kind); break;
            case SlotType::Placeholders: ResetPlaceholders(*slot.table, kind); break;
            case SlotType::Entry: {
                MediationDocument::Placeholder& entry = slot.table->placeholders[slot.index];
                entry.kind = kind;
                entry.network = {};
                break;
            }
            case SlotType::Networks: *slot.networks = {kind, {}, {}}; break;
            case SlotType::Element: AddElement(*slot.networks, std::move(text), type); break;
            case SlotType::None: break;
        }
        return true;
    }

    // The one place where elements are added, which keeps `elements` and `types` the same length.
    static void AddElement(MediationDocument::Networks& n, std::optional<std::string> text, Type type) {
        n.elements.push_back(std::move(text));
        n.types.push_back(type);
    }

    // ---- Findings --------------------------------------------------------

    std::string ChildPointer() const {
        // Pointers serve findings only, so none is built without them. Frames in the Skip role
        // have no notes to read, and nothing below them is reported.
        if (!findings_) return {};
        const Frame& parent = frames_.back();
        if (parent.role == Role::Skip) return {};
        return platform::PointerChild(parent.notes->pointer, lastKey_);
    }

    void Repeated(const Frame& f, const std::string& name) {
        findings_->Add(platform::PointerChild(f.notes->pointer, name),
                       platform::QuoteJson(name) + " appears more than once: the game reads only its last value");
    }

    void Unknown(const Frame& f, const std::string& name) {
        // Only the names valid in the section at hand are offered, so a key that belongs elsewhere
        // is not suggested here.
        std::string known;
        switch (f.role) {
            case Role::Root:
                known = platform::ClosestName(name, {QXConstants::KEY_AllEnabled, QXConstants::KEY_TestMode,
                                                     QXConstants::KEY_AdIDs, QXConstants::KEY_ADTYPE});
                break;
            case Role::AdIds: {
                known = platform::ClosestName(name, {kIdKeys[0], kIdKeys[1], kIdKeys[2], kIdKeys[3], kIdKeys[4],
                                                     kIdKeys[5], kIdKeys[6], kIdKeys[7], kIdKeys[8]});
                break;
            }
            case Role::AdType:
                // Two correctly spelt forms are among the candidates so that a key close to them
                // is recognised too; the answer is then turned back into the name the game reads.
                known = platform::ClosestName(name, {QXConstants::KEY_BanerAd, QXConstants::KEY_Interstitial,
                                                     QXConstants::KEY_Rewarded, "BannerAd", "Banner"});
                // The section's name has one n.
                if (known == "BannerAd" || known == "Banner") known = QXConstants::KEY_BanerAd;
                break;
            case Role::Banner:
                known = platform::ClosestName(name, {QXConstants::KEY_Enabled, QXConstants::KEY_Position,
                                                     QXConstants::KEY_Size, QXConstants::KEY_Network});
                break;
            case Role::Table: known = platform::ClosestName(name, {QXConstants::KEY_placeholder}); break;
            case Role::Entry: known = platform::ClosestName(name, {QXConstants::KEY_Network}); break;
            default: return;
        }
        findings_->Add(platform::PointerChild(f.notes->pointer, name),
                       "unknown key: the game ignores it" +
                           (known.empty() ? std::string() : " (did you mean " + platform::QuoteJson(known) + "?)"));
    }

    bool End() {
        // Both objects and lists push one frame when they open, so one pop here keeps the stack in
        // step. An empty stack means the root has closed.
        frames_.pop_back();
        if (frames_.empty()) rootDone_ = true;
        return true;
    }

    static void SetValue(MediationDocument::Value& v, Kind kind, Type type, std::string text) {
        v.kind = kind;
        v.type = type;
        v.text = std::move(text);
    }
    void ResetIds(Kind kind) {
        doc_.adIdsKind = kind;
        for (auto& id : doc_.ids) id = {};
    }
    void ResetBanner(Kind kind) {
        doc_.bannerKind = kind;
        doc_.bannerEnabled = doc_.bannerPosition = doc_.bannerSize = {};
        doc_.bannerNetwork = {};
    }
    void ResetTable(MediationDocument::Table& t, Kind kind) {
        // The table and its name index must be emptied together: a stale index would point at
        // entries that are gone. The kind is set after the wipe, which would otherwise undo it.
        t = {};
        t.kind = kind;
        IndexOf(t).Clear();
    }
    // Unlike `ResetTable`, keeps the kind of the table itself: only its placeholder member has
    // been given anew.
    void ResetPlaceholders(MediationDocument::Table& t, Kind kind) {
        t.placeholderKind = kind;
        t.placeholders.clear();
        IndexOf(t).Clear();
    }
    // Told apart by address, so `t` must be one of the two tables in `doc_`; a copy would get the
    // second index.
    NameIndex& IndexOf(const MediationDocument::Table& t) { return &t == &doc_.interstitial ? names_[0] : names_[1]; }
    void ResetAdType(Kind kind) {
        doc_.adTypeKind = kind;
        // The inner sections go back to absent, so that a repeated ad-type section leaves nothing
        // of the first. If the first held a banner and the second only a rewarded table, no banner
        // remains.
        ResetBanner(Kind::Absent);
        ResetTable(doc_.interstitial, Kind::Absent);
        ResetTable(doc_.rewarded, Kind::Absent);
    }

    MediationDocument& doc_;
    platform::Findings* findings_;
    // Kept only while findings are wanted, for the pointer of the value that follows.
    std::string lastKey_;
    // The open objects and lists, innermost last; empty before the root opens and after it closes.
    std::vector<Frame> frames_;
    Slot pending_;
    bool rootDone_ = false;
    // The placeholder names of "Interstitial" and of "Rewarded".
    NameIndex names_[2];
};

}  // namespace

// Returns true only for a complete top-level object. On failure `out` is left empty, `error` gets
// the reason and `findings` is untouched; both pointers may be null.
bool MediationDocument::Parse(std::string_view text, MediationDocument& out, std::string* error,
                              platform::Findings* findings) {
    out = MediationDocument{};
    // A non-empty answer is the reason to refuse the text, before either pass starts.
    if (std::string nul = platform::JsonTextError(text); !nul.empty()) {
        if (error) *error = std::move(nul);
        return false;
    }
    // Findings are kept aside until the text proves to be a document.
    std::optional<platform::Findings> found;
    if (findings) found.emplace();
    std::optional<Reader> reader;
    reader.emplace(out, found ? &*found : nullptr);
    // Plain text (what the server and the built-in copy hold) is read in a
    // quick pass; anything else again from the start by nlohmann's parser.
    const platform::PlainScan scan = platform::ScanPlainJson(text, *reader);
    bool parsed = scan == platform::PlainScan::Done;
    // The quick pass may have filled part of the document and noted findings before giving up. The
    // document, the findings and the reader with its stack all start afresh, or the second pass
    // would report each key it meets again as repeated.
    if (scan == platform::PlainScan::Unsure) {
        out = MediationDocument{};
        if (found) found.emplace();
        reader.emplace(out, found ? &*found : nullptr);
        parsed = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &*reader);
    }
    if (parsed && reader->isObject) {
        // `found` was made under the same condition, so it is set here.
        if (findings)
            for (const platform::Finding& f : found->All()) findings->Add(f.pointer, f.message);
        return true;
    }
    // A callback that returns false stops the pass without setting the reader's error. Text such
    // as `[1]` or `5` ends that way, and so gets the message about the top level.
    if (error) *error = !reader->error.empty() ? reader->error : std::string("the top level is not an object");
    out = MediationDocument{};
    return false;
}

}  // namespace ads
