#pragma once
// Building blocks of the front-end scenes beyond ui_builder: flat-colour
// sprites, inspector-style activation listeners and preview models.
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/core/game_object.h"
#include "platform/image/texture.h"
#include "platform/ui/ui.h"

namespace scenes::menu {

/// A sprite of one colour (a small texture), for widgets that switch pictures.
std::shared_ptr<platform::Sprite> SolidSprite(platform::Color color, const std::string& name);

/// Adds the listener a designer wires to a button to show or hide `target`:
/// named "<target name>.SetActive(true|false)".
void AddSetActive(platform::Button* button, platform::GameObject* target, bool active);

/// A box model standing on its pose: the object carries the pose, its
/// "Body" child the mesh (metres).
platform::GameObject* MakeModel(const std::string& name, platform::Transform* parent, const glm::vec3& size,
                                platform::Color color, bool active = true);

/// A garage vehicle's preview: its painted model (bus, coach, double-decker
/// and so on by `name`) with wheels, standing on its pose.
platform::GameObject* MakeVehicleModel(const std::string& name, platform::Transform* parent, const glm::vec3& size,
                                       platform::Color color, bool active = true);

/// A sign with the padlock, 3 m wide, for a vehicle not yet bought.
platform::GameObject* MakeLockSign(const std::string& name, platform::Transform* parent, bool active = true);

}  // namespace scenes::menu
