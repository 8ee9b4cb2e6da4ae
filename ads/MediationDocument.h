#pragma once
// A mediation document as read from its text in one pass: what each member
// the reading rules look at holds, and of which kind each section is.
// Nothing is judged here (that is AdMediationServerController's read, which
// applies the rules in their order); members the rules do not name are
// skipped, however large or deep.
//
// A member the document repeats keeps its first place and its last value.
// JSON null counts as absent. A scalar's text is the string itself, "true"
// or "false", a whole number's digits or a fraction's shortest form; an
// object or a list where a scalar belongs has the empty text.
//
// Given a Findings list, the read also records each member it skips for
// not being named by the rules and each name an object repeats; what the
// rules make of the values is the controller's to say.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Findings;
}

namespace ads {

struct MediationDocument {
    enum class Kind { Absent, Scalar, Object, List };
    /// The JSON type a value was written as (Null also for an absent one).
    enum class Type { Null, String, Boolean, Number, Object, List };

    /// A flag or text member.
    struct Value {
        Kind kind = Kind::Absent;
        Type type = Type::Null;
        std::string text;
        bool Present() const { return kind != Kind::Absent; }
        /// The text, or nothing when absent.
        std::optional<std::string> Text() const { return Present() ? std::optional<std::string>(text) : std::nullopt; }
    };
    /// A "Network" member: its kind and, for a list, each element's text
    /// (nothing for a null element).
    struct Networks {
        Kind kind = Kind::Absent;
        std::vector<std::optional<std::string>> elements;
        /// Each element's JSON type, in step with `elements`.
        std::vector<Type> types;
    };
    struct Placeholder {
        std::string name;
        Kind kind = Kind::Absent;  ///< of the member's value
        Networks network;
    };
    /// "Interstitial" or "Rewarded" with its "placeholder" table.
    struct Table {
        Kind kind = Kind::Absent;
        Kind placeholderKind = Kind::Absent;
        std::vector<Placeholder> placeholders;
    };

    Value allEnabled, testMode;
    Kind adIdsKind = Kind::Absent;
    /// In the order of QXAdNetworkIDS: AdmobAppID, AdmobBannerID,
    /// AdmobInterstitialID, AdmobRewardedID, UnityAppID, FBBannerID,
    /// FBInterID, FBRewardedID, ISAPPID.
    Value ids[9];
    Kind adTypeKind = Kind::Absent;
    Kind bannerKind = Kind::Absent;
    Value bannerEnabled, bannerPosition, bannerSize;
    Networks bannerNetwork;
    Table interstitial, rewarded;

    /// Reads `text`; false when it is not JSON or its top level is not an
    /// object (no mediation document), with `error` saying why. Members the
    /// rules do not name and repeated names go to `findings` when given.
    static bool Parse(std::string_view text, MediationDocument& out, std::string* error = nullptr,
                      platform::Findings* findings = nullptr);
};

}  // namespace ads
