#include "frontend/KeyBindingsPanel.h"

#include <string>

#include "frontend/ManagerCalls.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace frontend {
namespace {

using platform::KeyCode;

constexpr platform::Color kInfo{1, 1, 1, 1};
constexpr platform::Color kRefused{1, 0.45f, 0.4f, 1};

}  // namespace

void KeyBindingsPanel::StopListening() {
    listening_ = GameSettings::Action::Count;
    if (screen && !screen->backButton && back_) screen->backButton = back_;
}

void KeyBindingsPanel::OnEnable() {
    StopListening();
    if (message) message->text = "Choose an action, then press its new key.";
    Refresh();
}

void KeyBindingsPanel::OnDisable() { StopListening(); }

void KeyBindingsPanel::Refresh() {
    const auto keys = GameSettings::Bindings();
    for (size_t i = 0; i < keyLabels.size() && i < keys.size(); ++i) {
        platform::Text* t = keyLabels[i].Get();
        if (!t) continue;
        const bool waiting = listening_ == static_cast<GameSettings::Action>(i);
        t->text = waiting ? "press a key..." : platform::KeyLabel(keys[i]);
    }
}

void KeyBindingsPanel::Listen(GameSettings::Action action) {
    calls::PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
    listening_ = action;
    listenFrame_ = platform::Time::frameCount();
    if (screen && screen->backButton) {
        back_ = screen->backButton;
        screen->backButton = nullptr;
    }
    if (message) {
        message->text = std::string("Press the new key for ") + GameSettings::Info(action).label +
                        " (Backspace: keep the old one).";
        message->color = kInfo;
    }
    Refresh();
}

void KeyBindingsPanel::Cancel() {
    StopListening();
    if (message) {
        message->text = "Nothing changed.";
        message->color = kInfo;
    }
    Refresh();
}

void KeyBindingsPanel::ResetAll() {
    calls::PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
    GameSettings::ResetBindings();
    StopListening();
    if (message) {
        message->text = "Every key is back on its default.";
        message->color = kInfo;
    }
    Refresh();
}

void KeyBindingsPanel::Offer(KeyCode key) {
    if (!listening()) return;
    const GameSettings::Action action = listening_;
    if (key == KeyCode::Backspace) {
        Cancel();
        return;
    }
    const GameSettings::BindResult r = GameSettings::Bind(action, key);
    const std::string keyName = platform::KeyLabel(key);
    std::string text;
    bool refused = false;
    switch (r.outcome) {
        case GameSettings::BindOutcome::Bound:
            text = keyName + " now does " + GameSettings::Info(action).label + ".";
            break;
        case GameSettings::BindOutcome::Unchanged:
            text = keyName + " already does " + GameSettings::Info(action).label + ".";
            break;
        case GameSettings::BindOutcome::Taken:
            text = keyName + " is taken by " + GameSettings::Info(r.holder).label + "; choose another key.";
            refused = true;
            break;
        case GameSettings::BindOutcome::Reserved:
            text = keyName + " is kept for the menus and the window; choose another key.";
            refused = true;
            break;
    }
    // A refused key leaves the page waiting for another.
    if (!refused) StopListening();
    if (message) {
        message->text = text;
        message->color = refused ? kRefused : kInfo;
    }
    Refresh();
}

void KeyBindingsPanel::Update() {
    if (!listening()) return;
    // The key (Enter) that started listening in this frame is not the answer.
    if (platform::Time::frameCount() == listenFrame_) return;
    const KeyCode key = platform::Input::anyKeyDown();
    if (key != KeyCode::None) Offer(key);
}

}  // namespace frontend
