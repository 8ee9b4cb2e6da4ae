#pragma once
// The rewarded-video table ("AdType"/"Rewarded"/"placeholder"), in document
// order; a lookup takes the first entry whose name matches.
#include <optional>
#include <vector>

#include "ads/PlaceHolder.h"

namespace ads {

struct QXRewardedMediation {
    /// Absent until a document is read.
    std::optional<std::vector<PlaceHolder>> _placeHolder;

    bool operator==(const QXRewardedMediation&) const = default;
};

}  // namespace ads
