#pragma once
// One promoted application: the address of its store page and its downloaded
// picture (an icon in the icon list, a full-screen picture in the
// interstitial list). A plain record, copied freely; the picture is shared.
#include <memory>
#include <string>
#include <utility>

#include "platform/image/texture.h"

namespace ads {

struct AppDetails {
    AppDetails() = default;
    AppDetails(std::string storeUrl, std::shared_ptr<platform::Sprite> picture)
        : url(std::move(storeUrl)), icon(std::move(picture)) {}

    /// Store page address: the store's application page + the package identifier.
    std::string url;
    /// The downloaded picture; never null in a delivered list.
    std::shared_ptr<platform::Sprite> icon;
};

}  // namespace ads
