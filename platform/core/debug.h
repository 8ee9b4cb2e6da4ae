#pragma once
// Process-wide log. Messages are written exactly as given; the level is a
// separate field that the console and file sinks show and tests read from a
// capture sink.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/regular_file.h"

namespace platform {

enum class LogLevel { Info, Warning, Error };

/// Letter used by the file sink: I, W or E.
char LogLevelLetter(LogLevel level);

/// A destination for log lines. Write is called on whichever thread logged
/// (the game logs from the main thread only; backends may log from workers),
/// under the log's lock.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::chrono::system_clock::time_point when,
                       std::string_view message) = 0;
};

/// Longest part of a message the console and file sinks write; the rest is
/// counted, not written (a server's 7 MB document would otherwise be a 7 MB
/// line).
constexpr std::size_t kMaxLogMessageBytes = 2048;

/// "message" as one line of text: a line feed is written "\n", a carriage
/// return "\r", any other control byte but tab and any byte that is not
/// part of well-formed UTF-8 "\xNN", and every other control or format
/// character (C1 controls such as U+0085 and U+009B, the line and paragraph
/// separators U+2028 and U+2029, the bidirectional controls such as U+202E,
/// zero-width and other invisible format characters) "\uXXXX" (or
/// "\UXXXXXXXX"). A message longer than kMaxLogMessageBytes is cut there
/// (never inside a character) and ends with " [... N more bytes]". The
/// console and file sinks write every message so, so that no message (a
/// server's document or picture, say) can break a line, add lines of its
/// own for any reader that splits on Unicode line ends, steer a terminal,
/// reorder what a reader sees or make the log binary; a capture sink keeps
/// the message as it was.
std::string OneLine(std::string_view message);

/// Console sink: standard error, "<I|W|E> message" (one line, OneLine), for
/// lines at or above `minimum` (a player's terminal wants warnings and errors
/// only).
class ConsoleLogSink final : public LogSink {
public:
    explicit ConsoleLogSink(LogLevel minimum = LogLevel::Info) : minimum_(minimum) {}
    void Write(LogLevel level, std::chrono::system_clock::time_point when,
               std::string_view message) override;

private:
    LogLevel minimum_;
};

/// File sink: one line per message,
/// "<UTC ISO-8601 time with milliseconds> <I|W|E> <message>" (OneLine),
/// flushed per line.
class FileLogSink final : public LogSink {
public:
    /// Opens (or creates) `path` to append to. A path that is not a regular
    /// file (a FIFO, a device, a socket) is refused at once: IsOpen() is
    /// false and OpenError() says why.
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& OpenError() const { return openError_; }
    /// A line the file does not take (a full disk, a file-size limit) is
    /// lost; the first such loss is said once on standard error.
    void Write(LogLevel level, std::chrono::system_clock::time_point when,
               std::string_view message) override;

private:
    std::string path_;
    FileHandle file_;
    std::string openError_;
    bool writeFailed_ = false;
};

/// Keeps every line in memory; for tests.
class CaptureLogSink final : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string message;
    };
    void Write(LogLevel level, std::chrono::system_clock::time_point when,
               std::string_view message) override;
    std::vector<Line> Lines() const;
    /// Number of lines whose message contains `text`.
    int Count(std::string_view text) const;
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    /// Number of lines of the given level.
    int CountLevel(LogLevel level) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

/// UTC ISO-8601 with milliseconds, e.g. "2026-12-23T11:55:28.123Z".
std::string FormatIsoUtc(std::chrono::system_clock::time_point when);

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    /// Sinks are shared: the caller may keep its own pointer to read a capture.
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();
};

/// Adds a capture sink for the lifetime of the scope; for tests.
class ScopedLogCapture {
public:
    ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) { Debug::AddSink(sink_); }
    ~ScopedLogCapture() { Debug::RemoveSink(sink_); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CaptureLogSink& operator*() { return *sink_; }
    CaptureLogSink* operator->() { return sink_.get(); }

private:
    std::shared_ptr<CaptureLogSink> sink_;
};

}  // namespace platform
