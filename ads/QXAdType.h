#pragma once
// The three placement sections of the mediation document ("AdType").
#include "ads/QXBannerMediation.h"
#include "ads/QXInterstitialMediation.h"
#include "ads/QXRewardedMediation.h"

namespace ads {

struct QXAdType {
    QXBannerMediation _qXBannerMediation;
    QXInterstitialMediation _qXInterstitialMediation;
    QXRewardedMediation _qXRewardedMediation;

    bool operator==(const QXAdType&) const = default;
};

}  // namespace ads
