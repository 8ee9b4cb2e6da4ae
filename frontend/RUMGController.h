#pragma once
// The rate-us and more-games prompts of the front end: each a panel with yes
// and no. Yes on rate-us stores "CRATEUS" = 1 and then opens this game's
// store page ("market://details?id=" + the running application's package
// identifier); yes on more-games opens the developer page that lists the
// maker's games. Operations are bound to buttons.
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace frontend {

class RUMGController : public platform::Behaviour {
public:
    platform::Ref<platform::GameObject> rateUsPannel;
    platform::Ref<platform::GameObject> moreGamesPannel;
    /// Not used by the operations.
    std::string IOSAppId = "IOSAppId";
    /// Google Play developer page of the maker's games.
    std::string androidMoregames = "https://play.google.com/store/apps/developer?id=CityBus+Games";
    /// The App Store counterpart; not used by the operations.
    std::string IOSMoregames = "https://apps.apple.com/developer/citybus-games/id0000000000";

    void openRateUsPannel();
    void rateUsYes();
    void rateUsNo();
    void openMoreGamesPannel();
    void moreGamesYes();
    void moreGamesNo();
    /// Opens the developer page at once: no panel, no sound, no event.
    void moreApps();

private:
    void rateUs();
    void SetPanel(const platform::Ref<platform::GameObject>& panel, const char* field, bool active);
};

}  // namespace frontend
