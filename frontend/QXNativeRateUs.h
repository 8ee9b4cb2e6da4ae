#pragma once
// Opens this game's store page directly, without a prompt.
namespace frontend {

class QXNativeRateUs {
public:
    /// "market://details?id=" + the running application's package identifier.
    static void openNativeRateUs();
};

}  // namespace frontend
