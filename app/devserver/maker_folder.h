#pragma once
// A maker's folder answered as the maker's three servers, before any fault:
//
//   GET /AdsMediation/<file>                 <root>/AdsMediation/<file>
//   GET /QXAnalytics/<file>                  <root>/QXAnalytics/<file>
//   GET /CrossPromotion/<file>               <root>/CrossPromotion/<file> (MoreApps.json, Icons/, Interstitials/)
//   GET /CrossPromotion/GroupsController.php?unique_identifier=<package>
//                                            the package's group from <root>/CrossPromotion/groups.json
//   GET /CrossPromotion/EnableController.php?unique_identifier=<package>
//                                            "1" when the package's promotion is enabled there, else "0"
//   POST <collect path>                      a JSON array of analytics events, appended to
//                                            <root>/collected.jsonl once it is acknowledged
//
// collected.jsonl holds one line per batch: {"received", "from", "count",
// "events"} with the events as posted, in the order they were acknowledged.
// A batch is written just before the last byte of its answer (200
// {"accepted": n}) and taken back if that byte does not go out; a batch
// whose answer was cut off (the client will send it again) is not kept, so
// each is there once, by the time the client has its answer.
//
// groups.json is one object: package identifier -> {"group": text, "enabled": bool}.
// A package not listed gets an empty group (the game reads it as a group
// mismatch) and "0". Files are read at every request, so edits show at once.
//
// Outside input: the request path decides which file is read. A path with a
// "." or ".." segment, an empty segment (which would make the rest absolute),
// a NUL byte, or one that is not a plain path (absolute-form targets), and a
// file whose real path (symlinks followed) is outside the three served
// folders, answer 404 with a note saying why, for the request log: the rest
// of the root (collected.jsonl, often the faults file) is the server's own.
// Query texts are only looked up, never used as paths.
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/devserver/http_server.h"
#include "app/devserver/request_log.h"

namespace app::devserver {

/// The empty body, shared.
std::shared_ptr<const std::string> NoBody();

/// What the server answers before faults are applied.
struct Reply {
    int status = 200;
    std::shared_ptr<const std::string> body = NoBody();
    const char* contentType = "text/plain; charset=utf-8";  ///< a literal
    std::string allow;  ///< the Allow header of a 405
    std::string note;   ///< for the request log
    /// Held until the answer is out: the served file, whose closing need not
    /// keep the client waiting.
    std::shared_ptr<const void> keepUntilSent;
    /// For a 2xx answer that stores what it acknowledges (a collected
    /// batch): called once, just before the answer's last byte goes out,
    /// with a function that sends that byte and says whether it went. It
    /// stores, sends, and takes back what it stored when the byte did not go,
    /// so that the client never holds an answer for something not stored and
    /// nothing is stored for an answer it did not get. Returns the log note.
    std::function<std::string(const std::function<bool()>& sendLastByte)> commit;
};

/// A request path read as a file of a served folder.
struct ServedFile {
    bool found = false;    ///< a regular file inside a served folder, read whole into `body`
    std::string refusal;   ///< why the path was refused; empty when it was not
    std::string error;     ///< the file exists but could not be read
    std::string realPath;  ///< where the file really is (symlinks followed)
    std::string body;
    std::shared_ptr<const class OpenedFile> opened;  ///< the file read, still open; null when not found
};

/// `canonicalRoot` must be canonical. The file is opened first (without
/// waiting) and its real path taken from the open file, so a symlink swapped
/// in between cannot lead elsewhere. A path that is not refused but leads to
/// nothing (or to a folder, a device, a pipe, or lies outside the served
/// folders without leaving the root) gives neither a file nor a refusal.
ServedFile ReadServedFile(const std::filesystem::path& canonicalRoot, std::string_view requestPath);

class MakerFolder {
public:
    MakerFolder(std::filesystem::path canonicalRoot, std::string collectPath, RequestLog& log);

    Reply Answer(const httplib::Request& request, const Exchange& exchange);

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path CollectedFile() const { return root_ / "collected.jsonl"; }

private:
    Reply File(const httplib::Request& request);
    Reply Groups(const httplib::Request& request, bool enableController);
    Reply Collect(const httplib::Request& request, const Exchange& exchange);

    std::filesystem::path root_;
    std::string collectPath_;
    RequestLog& log_;
    std::shared_ptr<std::mutex> collectMutex_ = std::make_shared<std::mutex>();
};

}  // namespace app::devserver
