#pragma once
// The per-level details, indexed by level number.
#include <vector>

#include "gameplay/LevelDetail.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace gameplay {

class LevelManagerm : public platform::Behaviour {
public:
    std::vector<platform::Ref<LevelDetail>> levelsInfo;

    /// levelsInfo[SessionManager::CurrentLevel], or nullptr (an error line)
    /// when the index is outside the list.
    LevelDetail* getCurrentLevel();
};

}  // namespace gameplay
