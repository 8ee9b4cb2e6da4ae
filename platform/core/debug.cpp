/*
 * Passes each log message to a process-wide list of sinks that print it, append it to a file or
 * keep it in memory. Log, LogWarning and LogError go through Debug::Write, which takes one
 * timestamp and calls the sinks in the order they were added, under the same lock that guards
 * adding and removing them. With no sinks a message is dropped.
 */
#include "platform/core/debug.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
};

// Built on first use, so logging from another file's static initialiser still finds a working
// state.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

char LogLevelLetter(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return 'I';
        case LogLevel::Warning: return 'W';
        case LogLevel::Error: return 'E';
    }
    return '?';
}

std::string FormatIsoUtc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives 0 s and -1
    // ms, turned into -1 s and 999 ms, printed as 1969-12-31T23:59:59.999Z.
    if (millis < 0) {
        millis += 1000;
        --secs;
    }
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

void ConsoleLogSink::Write(LogLevel level, std::chrono::system_clock::time_point,
                           std::string_view message) {
    if (static_cast<int>(level) < static_cast<int>(minimum_)) return;
    std::fprintf(stderr, "%c %.*s\n", LogLevelLetter(level), static_cast<int>(message.size()),
                 message.data());
}

// A path that cannot be opened leaves file_ null, and Write then does nothing.
FileLogSink::FileLogSink(const std::string& path) { file_ = std::fopen(path.c_str(), "a"); }

FileLogSink::~FileLogSink() {
    if (file_) std::fclose(file_);
}

void FileLogSink::Write(LogLevel level, std::chrono::system_clock::time_point when,
                        std::string_view message) {
    if (!file_) return;
    const std::string stamp = FormatIsoUtc(when);
    std::fprintf(file_, "%s %c %.*s\n", stamp.c_str(), LogLevelLetter(level),
                 static_cast<int>(message.size()), message.data());
    std::fflush(file_);
}

void CaptureLogSink::Write(LogLevel level, std::chrono::system_clock::time_point,
                           std::string_view message) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(message)});
}

// Returns a copy, so the caller can read it while other threads keep logging.
std::vector<CaptureLogSink::Line> CaptureLogSink::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

int CaptureLogSink::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.message.find(text) != std::string::npos;
    }));
}

int CaptureLogSink::CountLevel(LogLevel level) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void Debug::Log(std::string_view message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }

void Debug::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    const auto now = std::chrono::system_clock::now();
    // Held while the sinks run, so lines do not interleave. The mutex is not recursive: a sink's
    // Write must not log or change the sink list.
    std::lock_guard lock(s.mutex);
    for (auto& sink : s.sinks) sink->Write(level, now, message);
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(std::move(sink));
}

void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Compares pointers and removes every entry of a sink that was added twice; one that is absent
    // changes nothing.
    s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
}

void Debug::ClearSinks() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}

}  // namespace platform
