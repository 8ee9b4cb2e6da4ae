/*
 * Reapplies the volumes from GameSettings at start and late in each frame.
 */
#include "frontend/SoundLevels.h"

#include "frontend/GameSettings.h"

namespace frontend {

void SoundLevels::Start() { GameSettings::ApplyVolumes(); }
void SoundLevels::LateUpdate() { GameSettings::ApplyVolumes(); }

}  // namespace frontend
