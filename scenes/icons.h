#pragma once
// The game's pictures for its screens, drawn in code as vector shapes
// (platform/image/painter.h): the objective dialogue's portraits, the lock,
// the guidance arrow, the level tiles and a few badges. Each is made once
// per size and shared; sizes are pixels of the picture (draw it in a widget
// of about that many screen pixels, or fewer, for sharp edges).
//
// Pictures have transparent surroundings and a dark outline where they may
// sit on any background (lock, arrow, check), so they read over the city
// and over panels alike.
#include <memory>

#include "platform/image/texture.h"

namespace scenes::icons {

enum class Speaker { Driver, Boss };
enum class TileState { Locked, Open, Done };

/// Head and shoulders in a rounded frame, 7:9 (the dialogue's portrait
/// box); `height` pixels tall.
std::shared_ptr<platform::Sprite> Portrait(Speaker who, int height = 288);
/// A padlock.
std::shared_ptr<platform::Sprite> Lock(int size = 128);
/// An arrowhead pointing `degrees` clockwise from straight up (0 = up,
/// 90 = right), for a marker at the screen's edge; whole degrees are
/// cached apart.
std::shared_ptr<platform::Sprite> Arrow(float degrees = 0, int size = 96);
/// A level tile's face: slate when locked, light blue when open, light
/// green when done (the level's number and reward go on top as dark text).
std::shared_ptr<platform::Sprite> LevelTile(TileState state, int size = 192);
/// A white tick on a green disc.
std::shared_ptr<platform::Sprite> Check(int size = 64);
/// A gold coin, for cash and rewards.
std::shared_ptr<platform::Sprite> Coin(int size = 64);

}  // namespace scenes::icons
