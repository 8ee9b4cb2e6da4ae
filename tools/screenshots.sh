#!/usr/bin/env bash
# Remakes the README's pictures with the game's own screenshot command
# (headless runs render offscreen on software OpenGL).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
script="$data/menu.txt"
# The main menu with the keyboard focus on PLAY, the level list, the settings.
printf 'wait 1.5\nkey Down tap\nframes 2\nscreenshot docs/main_menu.png\nclick MainMenu/MainPanel/PlayButton\nwait 3\nscreenshot docs/level_list.png\nclick MainMenu/LevelSelection/BackButton\nclick MainMenu/MainPanel/SettingsButton\nwait 3\nscreenshot docs/settings.png\n' > "$script"
./build/citybus --headless --data-dir "$data/menu" --script "$script"
printf 'hold HUD/ControllerUI/Accelerate down\nwait 4\nscreenshot docs/gameplay.png\n' > "$data/drive.txt"
./build/citybus --headless --data-dir "$data/drive" --level 5 --script "$data/drive.txt"
