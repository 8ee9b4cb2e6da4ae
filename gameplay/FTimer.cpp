/*
 * Keeps a count of seconds and shows it on a text label. While the timer runs, Update moves the
 * value by the frame time and rewrites the label as minutes and seconds; a plain number written by
 * a start, set or reset call lasts only until the next running frame.
 */
#include "gameplay/FTimer.h"

#include <charconv>
#include <cmath>

#include "platform/core/engine.h"

namespace gameplay {
namespace {

// The value's shortest round-trip decimal form ("5", "2.5", "-0.25",
// "100000"); exponent notation only from 1e15 on.
std::string Shortest(float value) {
    char buffer[64];
    const auto format = std::fabs(value) < 1e15f ? std::chars_format::fixed : std::chars_format::scientific;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    // to_chars writes no terminating zero, so the returned pointer marks the end.
    return std::string(buffer, result.ptr);
}

// The text before the decimal point of the shortest form; the sign stays.
std::string WholePart(float value) {
    std::string text = Shortest(value);
    // Cutting at the point truncates instead of rounding: 59.9 seconds read 59, not 60.
    if (const auto dot = text.find('.'); dot != std::string::npos) text.resize(dot);
    return text;
}

}  // namespace

std::string FTimer::completeDigitWithFormat(std::string numStr, std::size_t strLength) {
    if (numStr.size() < strLength) numStr.insert(0, strLength - numStr.size(), '0');
    return numStr;
}

std::string FTimer::getFormatedTime(float lTime) {
    const float minutes = lTime / 60.0f;
    if (minutes < 1) return "00:" + completeDigitWithFormat(WholePart(lTime), 2);
    // For 90.5 s, minutes is about 1.508; taking away one whole minute leaves 30.5 s, giving
    // "01:30".
    const float wholeMinutes = std::trunc(minutes);
    return completeDigitWithFormat(WholePart(minutes), 2) + ":" +
           completeDigitWithFormat(WholePart(lTime - 60.0f * wholeMinutes), 2);
}

void FTimer::ShowPlain(float seconds) {
    if (timeText) timeText->text = Shortest(seconds);
}

// Neither call touches the value, so a stopped timer resumes where it was.
void FTimer::startTimer() { canCountdown = true; }
void FTimer::stopTimer() { canCountdown = false; }

void FTimer::startTimer(float cTime) {
    time = cTime;
    canCountdown = true;
    ShowPlain(cTime);
}

void FTimer::setTimer(float cTime) {
    time = cTime;
    ShowPlain(cTime);
}

void FTimer::resetTimer() {
    time = 0;
    if (timeText) timeText->text = "0";
}

void FTimer::setReverseCounter(float cTime) {
    isReverseCounter = true;
    startTimer(cTime);
}

// A running timer turns upward from its current value.
void FTimer::unsetReverseCounter() { isReverseCounter = false; }

void FTimer::Update() {
    if (!canCountdown) return;
    time += isReverseCounter ? -platform::Time::deltaTime() : platform::Time::deltaTime();
    if (timeText) timeText->text = getFormatedTime(time);
}

}  // namespace gameplay
