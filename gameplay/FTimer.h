#pragma once
// A self-contained time label: counts up (or down) in scaled time and shows
// minutes and seconds, "MM:SS".
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace gameplay {

class FTimer : public platform::Behaviour {
public:
    platform::Ref<platform::Text> timeText;
    /// Seconds.
    float time = 0;
    bool canCountdown = false;
    /// Runs downward; it does not stop at zero.
    bool isReverseCounter = false;

    void startTimer();
    void stopTimer();
    /// Starts from `cTime` seconds and shows it plainly ("90", "2.5").
    void startTimer(float cTime);
    /// Same text and value as startTimer(cTime), without starting.
    void setTimer(float cTime);
    float getCurrentTime() const { return time; }
    /// Time 0 and the text "0".
    void resetTimer();
    void setReverseCounter(float cTime);
    void unsetReverseCounter();

    /// "MM:SS" from seconds: 5.3 gives "00:05", 125.7 "02:05", 3600 "60:00".
    static std::string getFormatedTime(float lTime);
    /// Prefixes "0" until `numStr` has `strLength` characters.
    static std::string completeDigitWithFormat(std::string numStr, std::size_t strLength);

    void Update() override;

private:
    void ShowPlain(float seconds);
};

}  // namespace gameplay
