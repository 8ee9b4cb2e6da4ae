#pragma once
// The key bindings page: one button per action showing its key. Pressing
// one waits for the next key; that key becomes the action's, stored at
// once, unless another action has it or the menus need it (the page then
// says so and nothing changes). Backspace or the cancel button stop
// waiting; RESET puts every key back.
#include <cstdint>
#include <vector>

#include "frontend/GameSettings.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/navigation.h"
#include "platform/ui/ui.h"

namespace frontend {

class KeyBindingsPanel : public platform::Behaviour {
public:
    /// The key label of each action's button, in action order.
    std::vector<platform::Ref<platform::Text>> keyLabels;
    /// What the page says: the prompt, a refusal, a confirmation.
    platform::Ref<platform::Text> message;
    /// The page's navigation screen: while a key is awaited Backspace only
    /// stops waiting, it does not leave the page.
    platform::Ref<platform::NavigationScreen> screen;

    /// Starts waiting for the key of `action`.
    void Listen(GameSettings::Action action);
    void Cancel();
    void ResetAll();
    bool listening() const { return listening_ != GameSettings::Action::Count; }
    /// Offers `key` to the action being waited for (what a key press does).
    void Offer(platform::KeyCode key);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Refresh();
    void StopListening();
    platform::Ref<platform::Button> back_;

    GameSettings::Action listening_ = GameSettings::Action::Count;
    int64_t listenFrame_ = -1;  // the press that started listening is not the answer
};

}  // namespace frontend
