/*
 * Turns a text script into a queue of checked commands, then plays it against a running engine
 * between frames. Load reads a file and passes its text to Parse, which queues the lines that pass
 * the checks. Step takes commands off the queue, handling waitfor itself and giving the others to
 * Run, until one needs frames; the caller runs that many and calls Step again. What outlasts a
 * single Step, such as a wait's countdown, a tapped key or a waitfor's start, is kept in members.
 * Failures in reading and running share one counter, which decides the exit status that quit
 * passes on.
 */
#include "platform/app/script_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/app/application.h"
#include "platform/app/checked_input.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace platform {
namespace {

// Splits at whitespace with no quoting, so a single argument can't contain a space. A carriage
// return before the line break counts as whitespace too and is dropped.
std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Why a known command's arguments are wrong, or empty when they are fine.
// Checked when the script is read, so a mistyped line stops the run before
// it starts instead of being skipped or misread halfway. A wait may last at
// most kMaxRunFrames frames of `frameStep`.
std::string CheckArguments(const ScriptRunner::Command& c, double frameStep) {
    // Indexed below without a size check: Parse must have matched the argument count against its
    // table first.
    const auto& a = c.args;
    const double maxWait = static_cast<double>(kMaxRunFrames) * frameStep;
    if ((c.verb == "wait" || c.verb == "sleep") && !ParseDecimal(a[0], 0, maxWait)) {
        char most[32];
        // Rounded down so that the limit shown is itself accepted: at 1/60 s a frame the bound is
        // 166666.67 s, and plain rounding would print 166667, which is refused.
        std::snprintf(most, sizeof most, "%.0f", std::floor(maxWait));
        return c.verb + " needs seconds, a decimal number from 0 to " + std::string(most) + " (" +
               std::to_string(kMaxRunFrames) + " frames), got '" + a[0] + "'";
    }
    if (c.verb == "frames" && !ParseWholeNumber(a[0], 0, kMaxRunFrames))
        return "frames needs a whole number from 0 to " + std::to_string(kMaxRunFrames) + ", got '" + a[0] + "'";
    if (c.verb == "hold" && a[1] != "down" && a[1] != "up") return "hold takes down or up, got '" + a[1] + "'";
    if (c.verb == "key" && KeyFromName(a[0]) == KeyCode::None) return "unknown key '" + a[0] + "'";
    if (c.verb == "key" && a[1] != "down" && a[1] != "up" && a[1] != "tap")
        return "key takes down, up or tap, got '" + a[1] + "'";
    if (c.verb == "autoplay" && a[0] != "on" && a[0] != "off") return "autoplay takes on or off, got '" + a[0] + "'";
    return {};
}

// A label's text as one quoted token: quotes, backslashes and line breaks
// escaped, so that a tree line stays one line.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += ch;
        }
    }
    return out + "\"";
}

// A binding may carry its arguments in its name, so "Bus.Open" matches "Bus.Open" and
// "Bus.Open(2)" but not "Bus.OpenAll".
bool ListenerMatches(const std::string& name, const std::string& wanted) {
    return name == wanted || (name.size() > wanted.size() && name.compare(0, wanted.size(), wanted) == 0 &&
                              name[wanted.size()] == '(');
}

}  // namespace

bool ScriptRunner::Load(const std::string& path) {
    std::string text;
    if (const std::string why = ReadTextFile(path, text); !why.empty()) {
        Debug::LogError("Script " + path + " " + why);
        ++failures_;
        return false;
    }
    return Parse(text, path);
}

// Goes through the whole text even after an error, so one run reports every bad line. Commands are
// appended to those already queued, and the good lines of a malformed script are queued too: the
// caller has to look at the result before stepping.
bool ScriptRunner::Parse(const std::string& text, const std::string& sourceName) {
    source_ = sourceName;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++number;
        // Cuts at the first '#' wherever it stands, so a log text or an object path can't contain
        // one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words = Split(line);
        if (words.empty()) continue;
        Command c{number, words[0], {words.begin() + 1, words.end()}};
        // A verb missing here is refused as unknown, so a new command needs an entry as well as
        // its handling in Run. The number is an exact argument count, except for log, where it is
        // the least.
        static const std::vector<std::pair<std::string, size_t>> arity = {
            {"wait", 1}, {"sleep", 1}, {"frames", 1}, {"waitfor", 1}, {"click", 1}, {"hold", 2}, {"key", 2},
            {"autoplay", 1}, {"tree", 0}, {"screenshot", 1}, {"quit", 0}, {"log", 1}};
        bool known = false, fits = false;
        for (auto& [verb, n] : arity)
            if (verb == c.verb) {
                known = true;
                // A log line's text is the rest of the line.
                fits = c.verb == "log" ? c.args.size() >= n : c.args.size() == n;
                if (!fits) {
                    Debug::LogError(source_ + ":" + std::to_string(number) + ": '" + c.verb + "' takes " +
                                    std::to_string(n) + " argument(s)");
                    ok = false;
                }
            }
        if (!known) {
            Debug::LogError(source_ + ":" + std::to_string(number) + ": unknown command '" + c.verb + "'");
            ok = false;
            continue;
        }
        // Must come before CheckArguments: a "wait" with no number would make it read past the end
        // of the arguments.
        if (!fits) continue;
        if (const std::string why = CheckArguments(c, frameStep); !why.empty()) {
            Debug::LogError(source_ + ":" + std::to_string(number) + ": " + why);
            ok = false;
            continue;
        }
        commands_.push_back(std::move(c));
    }
    // Counts once per text, however many lines were bad.
    if (!ok) ++failures_;
    return ok;
}

bool ScriptRunner::UsesCommand(const std::string& verb) const {
    for (auto& c : commands_)
        if (c.verb == verb) return true;
    return false;
}

// Only logs and counts; the script carries on with its next command.
void ScriptRunner::Fail(const Command& c, const std::string& why) {
    Debug::LogError(source_ + ":" + std::to_string(c.line) + ": " + why);
    ++failures_;
}

int ScriptRunner::Step(Engine& engine, double frameDt) {
    // Ends a tap from the previous Step. The key was held for the frame in between, and is up
    // before any further command runs.
    if (!releaseKey_.empty()) {
        if (InputState* input = InputState::Current()) input->SetKey(KeyFromName(releaseKey_), false);
        releaseKey_.clear();
    }
    // A wait counts the time its frames advance the game, one frame at a
    // time: a window's frames last what they last.
    if (waitLeft_ > kWaitTolerance) {
        // Run already took off the first frame. "wait 0.05" at 1/60 s leaves 0.0333 there, then
        // 0.0167 and about 0 here: three frames. The tolerance keeps a rounding remainder from
        // adding a fourth. A frameDt of 0 would never finish the wait.
        waitLeft_ -= frameDt;
        return 1;
    }
    // Overshoot is dropped, not credited to a later wait: with 0.03 s frames "wait 0.05" takes two
    // frames, 0.06 s.
    waitLeft_ = 0;
    while (next_ < commands_.size()) {
        const Command& c = commands_[next_++];
        if (c.verb == "waitfor") {
            GameObject* go = GameObject::Find(c.args[0]);
            const auto now = std::chrono::steady_clock::now();
            if (go && go->activeInHierarchy()) {
                // Cleared on success and on timeout alike, so that the next waitfor starts its own
                // clock.
                waiting_ = false;
                continue;
            }
            if (!waiting_) {
                waiting_ = true;
                waitStart_ = now;
            }
            if (std::chrono::duration<double>(now - waitStart_).count() > waitForSeconds) {
                waiting_ = false;
                Fail(c, "nothing active at " + c.args[0] + " in time");
                continue;
            }
            // Steps back onto this waitfor, since next_ already moved past it.
            --next_;  // again after a frame
            return 1;
        }
        int frames = 0;
        if (!Run(c, engine, frameDt, frames)) return 0;
        // Commands that need no frames, "frames 0" and "wait 0" included, run on into the next one
        // within the same Step.
        if (frames > 0) return frames;
    }
    return 0;
}

// Returns false only for quit, which ends the script; a command that fails still returns true.
// `frames` stays 0 unless the command needs the game to advance before the next one.
bool ScriptRunner::Run(const Command& c, Engine& engine, double frameDt, int& frames) {
    const std::string& verb = c.verb;
    // Set anew by each command that comes through here, and kept while Step counts a sleep down
    // without calling Run.
    paced_ = verb == "sleep";
    if (verb == "frames") {
        // Checked when read.
        frames = static_cast<int>(std::strtol(c.args[0].c_str(), nullptr, 10));
        return true;
    }
    if (verb == "wait" || verb == "sleep") {
        waitLeft_ = std::strtod(c.args[0].c_str(), nullptr);
        if (waitLeft_ > kWaitTolerance) {
            // Counts the frame this call asks for; Step takes off the later ones.
            waitLeft_ -= frameDt;
            frames = 1;
        } else {
            waitLeft_ = 0;
        }
        return true;
    }
    if (verb == "log") {
        std::string text;
        // Words are rejoined with single spaces, so runs of spaces in the script shrink to one.
        for (const std::string& word : c.args) text += (text.empty() ? "" : " ") + word;
        Debug::Log(text);
        return true;
    }
    if (verb == "click" || verb == "hold") {
        const std::string& target = c.args[0];
        Button* button = nullptr;
        if (!target.empty() && target[0] == '@') {
            const std::string wanted = target.substr(1);
            for (Button* b : AllButtons()) {
                // Skipping buttons that can't be clicked lets the same operation be bound on a
                // hidden panel and a visible one: the visible one is found.
                if (!b->IsClickable()) continue;
                for (auto& l : b->listeners())
                    if (ListenerMatches(l.name, wanted)) button = b;
                // Press listeners count as well, so that hold can find a button bound only to
                // being pressed.
                for (auto& l : b->pointerDownListeners())
                    if (ListenerMatches(l.name, wanted)) button = b;
                if (button) break;
            }
            if (!button) {
                Fail(c, "no active, interactable button is bound to " + wanted);
                return true;
            }
        } else {
            GameObject* go = GameObject::Find(target.find('/') == std::string::npos ? target : target);
            button = go ? go->GetComponent<Button>() : nullptr;
            if (!button || !button->isActiveAndEnabled()) {
                Fail(c, "no active button at " + target);
                return true;
            }
        }
        if (verb == "click") {
            if (!button->Click()) Fail(c, "button " + target + " is not interactable");
        } else if (c.args[1] == "down") {
            if (!button->IsClickable()) Fail(c, "button " + target + " is not interactable");
            button->PointerDown();
        } else if (c.args[1] == "up") {
            button->PointerUp();
        } else {
            Fail(c, "hold takes down or up");
        }
        return true;
    }
    if (verb == "key") {
        const KeyCode key = KeyFromName(c.args[0]);
        InputState* input = InputState::Current();
        if (key == KeyCode::None || !input) {
            Fail(c, "unknown key '" + c.args[0] + "'");
            return true;
        }
        const std::string& how = c.args[1];
        if (how == "down") {
            input->SetKey(key, true);
        } else if (how == "up") {
            input->SetKey(key, false);
        } else if (how == "tap") {
            input->SetKey(key, true);
            // The release waits for the next Step; released here, the key would be up again before
            // a frame had run.
            releaseKey_ = c.args[0];
            frames = 1;
        } else {
            Fail(c, "key takes down, up or tap");
        }
        return true;
    }
    if (verb == "autoplay") {
        const bool on = c.args[0] == "on";
        if (!on && c.args[0] != "off") {
            Fail(c, "autoplay takes on or off");
        } else if (!onAutoplay || !onAutoplay(on)) {
            Fail(c, "autoplay is not available here");
        }
        return true;
    }
    if (verb == "tree") {
        PrintTree(engine, out ? *out : std::cout);
        return true;
    }
    if (verb == "screenshot") {
        if (!onScreenshot || !onScreenshot(c.args[0])) Fail(c, "screenshot " + c.args[0] + " was not written");
        return true;
    }
    if (verb == "quit") {
        // Skips whatever is left, so Finished() is true and a further Step returns 0.
        next_ = commands_.size();
        // Any failure so far, in reading or running, makes the exit status 1.
        Application::Quit(failures_ > 0 ? 1 : 0);
        return false;
    }
    Fail(c, "unknown command");
    return true;
}

// A button adds a braced group after the component names, with press and release bindings marked:
// {interactable; Bus.Open; down Bus.Hold; up Bus.Release}.
void ScriptRunner::PrintTree(Engine& engine, std::ostream& os) {
    engine.ForEachObject([&](GameObject& go) {
        os << go.transform()->GetPath() << " [" << go.tag << "]";
        const char* sep = " ";
        for (auto& c : go.components()) {
            if (c->IsDestroyRequested()) continue;
            os << sep << c->GetTypeName();
            // The first component name follows a space, the later ones a comma.
            sep = ",";
        }
        for (Button* b : go.GetComponents<Button>()) {
            os << " {" << (b->interactable ? "interactable" : "not interactable");
            for (auto& l : b->listeners()) os << "; " << l.name;
            for (auto& l : b->pointerDownListeners()) os << "; down " << l.name;
            for (auto& l : b->pointerUpListeners()) os << "; up " << l.name;
            os << "}";
        }
        for (Text* label : go.GetComponents<Text>()) os << " " << Quoted(label->text);
        os << "\n";
    });
    // Pushes the tree out at once instead of leaving it in the stream's buffer.
    os.flush();
}

}  // namespace platform
