#pragma once
// Drives a run from a text script, one command a line ('#' starts a
// comment):
//   wait SECONDS            frames until they have advanced the game by that much
//                           frame time: the fixed step headless, the measured one
//                           in a window (decimal, at most kMaxRunFrames frames of
//                           frameStep)
//   sleep SECONDS           the same, each headless frame paced to take at least its
//                           frame step of real time: a headless run's frames are
//                           otherwise unpaced, and outside things (a server's
//                           answers, a download's time limit) keep the clock's time
//   frames N                N frames (a whole number, at most kMaxRunFrames)
//   waitfor PATH            frames until an active object is at PATH (at most
//                           waitForSeconds of real time: what it waits for may
//                           come from a download, which headless frames outrun)
//   click PATH              the button at that object path ('/'-separated from a root)
//   click @Class.operation  the first active, interactable button bound to it
//   hold PATH down|up       press or release a hold button
//   key NAME down|up|tap    a key (tap: down, one frame, up)
//   autoplay on|off         hands the controls to the driver bot
//   tree                    prints the active object hierarchy, with each label's text, to standard output
//   log TEXT                writes the rest of the line to the log as an info line, with
//                           the log's time: where a run's script was, and when
//   screenshot FILE         writes the last frame as a PNG
//   quit                    ends the run
// A malformed line (unknown command, wrong arguments, a number that is not
// plain decimal or out of range, an unknown key) is an error when the script
// is read. A command that fails while running logs an error line and the run
// goes on; Failed() tells the exit status.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

class Engine;

class ScriptRunner {
public:
    struct Command {
        int line = 0;
        std::string verb;
        std::vector<std::string> args;
    };

    /// Parses the file; false (and an error line) when it cannot be read or a
    /// line is malformed.
    bool Load(const std::string& path);
    bool Parse(const std::string& text, const std::string& sourceName = "script");

    /// Runs commands until one needs frames; returns the number of frames to
    /// run before calling again (0 when the script has ended). `frameDt` is
    /// the time the next frame will advance the game by: a wait counts it
    /// frame by frame, so it lasts its seconds of game time whatever the frame
    /// rate.
    int Step(Engine& engine, double frameDt);
    /// True when the loaded script uses `verb` (the app prepares for
    /// screenshots before the first frame).
    bool UsesCommand(const std::string& verb) const;
    bool Finished() const { return next_ >= commands_.size() && waitLeft_ <= kWaitTolerance; }
    /// True while the frames the last Step returned belong to a sleep: the
    /// caller paces them to the clock.
    bool Paced() const { return paced_; }
    bool Failed() const { return failures_ > 0; }
    int failures() const { return failures_; }

    /// Real seconds a waitfor waits before it fails.
    double waitForSeconds = 20;
    /// The headless frame step, which bounds a wait's length; set before
    /// Load or Parse.
    double frameStep = 1.0 / 60.0;

    std::function<bool(bool on)> onAutoplay;
    std::function<bool(const std::string& path)> onScreenshot;
    std::ostream* out = nullptr;

    /// The active hierarchy, one line per object: path, tag, component type
    /// names, each button's bindings, then each label's current text in
    /// double quotes (a quote, backslash or line break in it escaped as in C):
    ///   MainMenu/MainPanel/Cash/Amount [Untagged] Transform,RectTransform,Text "1200 "
    static void PrintTree(Engine& engine, std::ostream& os);

private:
    bool Run(const Command& c, Engine& engine, double frameDt, int& frames);
    void Fail(const Command& c, const std::string& why);

    std::vector<Command> commands_;
    size_t next_ = 0;
    // Floating-point dust of a wait counted down in frame steps.
    static constexpr double kWaitTolerance = 1e-9;
    double waitLeft_ = 0;  // seconds of frame time the running wait still needs
    int failures_ = 0;
    bool paced_ = false;
    std::string source_;
    std::string releaseKey_;
    // When the running waitfor began, real time.
    std::chrono::steady_clock::time_point waitStart_{};
    bool waiting_ = false;
};

}  // namespace platform
