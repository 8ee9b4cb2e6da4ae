/*
 * Holds the process-wide settings, quit request and frame rate, and hands addresses to the
 * desktop's opener. The static methods all work on one AppState with no locking. OpenURL() acts
 * only on what BrowserAddressFor() accepts, and quitting merely leaves a flag and an exit code for
 * others to read.
 */
#include "platform/app/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>

#include "platform/core/debug.h"

extern char** environ;

namespace platform {
namespace {

struct AppState {
    Settings settings;
    std::vector<std::string> opened;
    bool quit = false;
    int exitCode = 0;
    int targetFrameRate = -1;
};

// Built on first use, so it also works during static initialisation. References handed out by
// settings() and dataPath() stay valid, but their contents change with Configure().
AppState& State() {
    static AppState s;
    return s;
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// A package identifier: letters, digits, '_' and '.', as stores allow.
bool IsPackageId(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
    return true;
}

}  // namespace

const Settings& Application::settings() { return State().settings; }
void Application::Configure(const Settings& settings) { State().settings = settings; }
const std::string& Application::identifier() { return State().settings.packageId; }
const std::string& Application::dataPath() { return State().settings.dataDir; }
bool Application::isHeadless() { return State().settings.headless; }

std::optional<std::string> Application::BrowserAddressFor(const std::string& url) {
    // The cast matters: where char is signed, bytes from 0x80 up would be negative and count as
    // control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f) return std::nullopt;  // no spaces or controls
    if (StartsWith(url, "market://details?id=")) {
        const std::string rest = url.substr(std::string_view("market://details?id=").size());
        // Drops further parameters: "com.a.b&x=1" gives "com.a.b". Without an '&' the whole rest
        // is the id.
        const std::string id = rest.substr(0, rest.find('&'));
        if (!IsPackageId(id)) return std::nullopt;
        return "https://play.google.com/store/apps/details?id=" + id;
    }
    if (StartsWith(url, "https://") || StartsWith(url, "http://")) return url;
    return std::nullopt;
}

void Application::OpenURL(const std::string& url) {
    const std::optional<std::string> address = BrowserAddressFor(url);
    if (!address) {
        Debug::LogWarning("OpenURL refused: " + url);
        return;
    }
    // Records the address as the caller gave it, not the converted one, and before the start is
    // tried, so a failed start is listed as well. Refused addresses are not.
    State().opened.push_back(url);
    if (State().settings.headless) {
        Debug::Log("OpenURL: " + url);
        return;
    }
    // An argument vector, never a shell: the address cannot become a command.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(address->c_str()), nullptr};
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno. The opener inherits this process's
    // environment, where it finds the desktop session.
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Debug::LogWarning("OpenURL: xdg-open could not be started for " + *address);
        return;
    }
    Debug::Log("OpenURL: " + url);
    // Reap it without blocking the frame; xdg-open returns quickly.
    int status = 0;
    waitpid(pid, &status, WNOHANG);
}

const std::vector<std::string>& Application::openedUrls() { return State().opened; }

// Returns to its caller at once; a later call replaces the exit code.
void Application::Quit(int exitCode) {
    State().quit = true;
    State().exitCode = exitCode;
}
bool Application::quitRequested() { return State().quit; }
int Application::exitCode() { return State().exitCode; }

int Application::targetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }

}  // namespace platform
