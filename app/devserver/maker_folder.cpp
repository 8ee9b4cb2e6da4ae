#include "app/devserver/maker_folder.h"

#include "app/devserver/opened_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/collector/ingestion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace app::devserver {
namespace {

constexpr std::array kFolders = {"AdsMediation", "QXAnalytics", "CrossPromotion"};
constexpr const char* kGroupsPath = "/CrossPromotion/GroupsController.php";
constexpr const char* kEnablePath = "/CrossPromotion/EnableController.php";
constexpr std::size_t kMaxFileBytes = 64u << 20;

Reply Text(int status, std::string body, std::string note = {}) {
    Reply r;
    r.status = status;
    r.body = std::make_shared<const std::string>(std::move(body));
    r.note = std::move(note);
    return r;
}

Reply NotFound(std::string note = {}) { return Text(404, "Not Found\n", std::move(note)); }

Reply MethodNotAllowed(std::string allow) {
    Reply r = Text(405, "Method Not Allowed\n");
    r.allow = std::move(allow);
    return r;
}

const char* ContentType(std::string_view path) {
    // The extension of the last segment, as std::filesystem::path::extension
    // reads it: from its last dot, unless that dot starts the name.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    std::string ext(dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// `path` is inside the folder `folder` (both canonical).
bool Within(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// `path` is inside one of the served folders of `root` (both canonical).
bool InServedFolder(std::string_view path, std::string_view root) {
    if (root == "/") root = {};
    if (path.size() <= root.size() + 1 || !path.starts_with(root) || path[root.size()] != '/') return false;
    const std::string_view rest = path.substr(root.size() + 1);
    return std::any_of(kFolders.begin(), kFolders.end(), [&](std::string_view folder) {
        return rest.size() > folder.size() && rest.starts_with(folder) && rest[folder.size()] == '/';
    });
}

// Cuts the collected file back to where it was before a batch's line.
bool TakeBack(int fd, off_t size) { return size >= 0 && ::ftruncate(fd, size) == 0; }

// groups.json: package -> {"group": text, "enabled": bool}. An error text
// naming the entry when the document is not of that shape.
std::string CheckGroups(const nlohmann::json& doc) {
    // Stops at the first fault and names its place, such as "/com.example.game/enabled"; an empty
    // result means the document is valid. Groups reads entries without type checks of its own and
    // relies on this.
    if (!doc.is_object()) return "must be an object: package identifier -> {\"group\", \"enabled\"}";
    for (const auto& [package, entry] : doc.items()) {
        const std::string where = "/" + package;
        if (!entry.is_object()) return where + ": must be an object with \"group\" and \"enabled\"";
        if (!entry.contains("group") || !entry["group"].is_string()) return where + "/group: required, a text";
        if (!entry.contains("enabled") || !entry["enabled"].is_boolean()) {
            return where + "/enabled: required, true or false";
        }
        // Unknown keys are refused so that a misspelt one shows up instead of being ignored.
        // "comment" may hold a value of any type.
        for (const auto& [key, value] : entry.items()) {
            if (key != "group" && key != "enabled" && key != "comment") {
                return where + ": unknown key \"" + key + "\" (known: group, enabled, comment)";
            }
        }
    }
    return {};
}

}  // namespace

std::shared_ptr<const std::string> NoBody() {
    static const auto empty = std::make_shared<const std::string>();
    return empty;
}

ServedFile ReadServedFile(const std::filesystem::path& canonicalRoot, std::string_view requestPath) {
    ServedFile out;
    if (requestPath.empty() || requestPath[0] != '/') {
        out.refusal = "refused: not a plain path";
        return out;
    }
    if (requestPath.find('\0') != std::string_view::npos) {
        out.refusal = "refused: NUL byte in path";
        return out;
    }
    std::string candidate = canonicalRoot.string();
    std::size_t pos = 1;
    for (;;) {
        const std::size_t slash = requestPath.find('/', pos);
        const bool last = slash == std::string_view::npos;
        const std::string_view segment = requestPath.substr(pos, last ? std::string_view::npos : slash - pos);
        if (segment.empty()) {
            // A trailing slash names a folder, which is never served; an
            // empty segment inside would turn the rest into an absolute path.
            if (last) return out;
            out.refusal = "refused: absolute path (empty segment)";
            return out;
        }
        if (segment == ".." || segment == ".") {
            out.refusal = "refused: '" + std::string(segment) + "' in path";
            return out;
        }
        candidate += '/';
        candidate += segment;
        if (last) break;
        pos = slash + 1;
    }
    // Non-blocking, so that a pipe in the folder cannot hold the request.
    // Most paths pass no symlink: opened so that none may be followed, the
    // file is where `candidate` says (the root is canonical, no segment is
    // "." or ".."), without asking the system. Otherwise opened following
    // them, and the system asked where the file is.
    auto file = std::make_shared<const OpenedFile>(candidate, OpenedFile::Symlinks::kRefuse);
    const bool direct = file->IsOpen();
    std::string followed;
    if (!direct) {
        file = std::make_shared<const OpenedFile>(candidate);
        if (!file->IsOpen()) {
            if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG && errno != ELOOP) {
                out.error = std::strerror(errno);
            }
            return out;
        }
        followed = file->RealPath();
        if (followed.empty()) {
            out.error = "cannot tell where the file is";
            return out;
        }
    }
    const std::string& realPath = direct ? candidate : followed;
    if (!Within(realPath, canonicalRoot.native())) {
        out.refusal = "refused: symlink leaves the root";
        return out;
    }
    // The root also holds what the server keeps to itself (the collected
    // batches, maybe the faults): only what lies in a served folder is
    // served, a link from one must not reach the rest.
    if (!InServedFolder(candidate, canonicalRoot.native())) return out;
    if (!InServedFolder(realPath, canonicalRoot.native())) {
        out.refusal = "refused: symlink leaves the served folders";
        return out;
    }
    out.realPath = std::move(direct ? candidate : followed);
    if (!file->IsRegular()) return out;
    if (!file->ReadAll(kMaxFileBytes, out.body, out.error)) return out;
    out.found = true;
    out.opened = std::move(file);
    return out;
}

MakerFolder::MakerFolder(std::filesystem::path canonicalRoot, std::string collectPath, RequestLog& log)
    : root_(std::move(canonicalRoot)), collectPath_(std::move(collectPath)), log_(log) {}

// The collect path is compared first, so it hides a file or controller at the same path.
Reply MakerFolder::Answer(const httplib::Request& req, const Exchange& exchange) {
    const bool read = req.method == "GET" || req.method == "HEAD";
    if (req.path == collectPath_) {
        return req.method == "POST" ? Collect(req, exchange) : MethodNotAllowed("POST");
    }
    if (req.path == kGroupsPath || req.path == kEnablePath) {
        return read ? Groups(req, req.path == kEnablePath) : MethodNotAllowed("GET, HEAD");
    }
    return File(req);
}

Reply MakerFolder::File(const httplib::Request& req) {
    const std::string_view path = req.path;
    const bool inFolder = std::any_of(kFolders.begin(), kFolders.end(), [&](const char* folder) {
        return path.size() > std::strlen(folder) + 1 && path[0] == '/' && path.substr(1).starts_with(folder) &&
               path[std::strlen(folder) + 1] == '/';
    });
    const bool read = req.method == "GET" || req.method == "HEAD";
    if (inFolder && !read) return MethodNotAllowed("GET, HEAD");
    // Outside the three folders nothing is served, but a path that tries to
    // get out is still named as such in the log.
    ServedFile file = ReadServedFile(root_, path);
    if (!file.refusal.empty()) return NotFound(file.refusal);
    if (!inFolder) return NotFound();
    if (!file.error.empty()) {
        log_.Error("cannot read " + root_.string() + RequestLog::Escape(path) + ": " + file.error);
        return Text(500, "Internal Server Error\n", "cannot read the file: " + file.error);
    }
    if (!file.found) return NotFound();
    Reply r;
    r.body = std::make_shared<const std::string>(std::move(file.body));
    r.keepUntilSent = std::move(file.opened);
    r.contentType = ContentType(path);
    return r;
}

Reply MakerFolder::Groups(const httplib::Request& req, bool enableController) {
    if (!req.has_param("unique_identifier")) return Text(400, "unique_identifier missing\n");
    const std::string package = req.get_param_value("unique_identifier");
    const ServedFile file = ReadServedFile(root_, "/CrossPromotion/groups.json");
    const std::string groupsFile = (root_ / "CrossPromotion/groups.json").string();
    std::string error = !file.refusal.empty() ? file.refusal : file.error;
    if (!error.empty()) {
        log_.Error("cannot read " + groupsFile + ": " + error);
        return Text(500, "Internal Server Error\n", "cannot read groups.json: " + error);
    }
    if (!file.found) return NotFound("no CrossPromotion/groups.json in the root");
    const std::string& text = file.body;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    error = doc.is_discarded() ? "not JSON" : CheckGroups(doc);
    if (!error.empty()) {
        log_.Error(groupsFile + ": " + error);
        return Text(500, "Internal Server Error\n", "groups.json: " + error);
    }
    const std::string shown = RequestLog::Escape(package);
    if (!doc.contains(package)) {
        return Text(200, enableController ? "0" : "", "package " + shown + " is in no group");
    }
    const auto& entry = doc[package];
    if (enableController) return Text(200, entry["enabled"].get<bool>() ? "1" : "0");
    return Text(200, entry["group"].get<std::string>());
}

Reply MakerFolder::Collect(const httplib::Request& req, const Exchange& exchange) {
    // The collector's check of every event, so that QA sees the answer the
    // maker's service gives (citybus-collector, one ingestion for both).
    const collector::Batch checked = collector::ParseBatch(req.body, collector::NowMs());
    if (!checked.error.empty()) {
        const collector::IngestAnswer refusal = collector::Refusal(checked.error);
        Reply r = Text(refusal.status, refusal.body, refusal.note);
        r.contentType = "application/json";
        return r;
    }
    const nlohmann::ordered_json batch = nlohmann::ordered_json::parse(req.body, nullptr, false);
    // Opened now so that a batch that cannot be stored is never acknowledged;
    // written once the acknowledgement went out whole, so that a batch the
    // client will send again (its answer cut off) is not stored twice.
    const std::filesystem::path file = CollectedFile();
    // Without waiting, and only a regular file: a FIFO put there would hold
    // the request, and the server's stop, in open() or write().
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    struct stat st{};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0) {
        const std::string error = errno == EINVAL || errno == ENXIO || errno == EISDIR ? "not a regular file"
                                                                                        : std::strerror(errno);
        log_.Error("cannot open " + file.string() + ": " + error);
        return Text(500, "{\"error\":\"the batch cannot be stored\"}\n", "batch refused: " + error);
    }
    auto handle = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    const std::size_t count = batch.size();
    nlohmann::ordered_json record;
    record["received"] = UtcTime(std::chrono::system_clock::now());
    record["from"] = exchange.remote;
    record["count"] = count;
    record["events"] = batch;
    auto line = std::make_shared<const std::string>(
        record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");

    Reply r = Text(200, collector::Acknowledgement(count).body,
                   "batch of " + std::to_string(count) + " events not acknowledged in full; not collected");
    r.contentType = "application/json";
    r.commit = [this, handle, line, count, file, mutex = collectMutex_](const std::function<bool()>& sendLastByte) {
        // One batch at a time from here to the last byte, so that taking a
        // line back never takes another batch's with it.
        std::lock_guard lock(*mutex);
        const off_t before = ::lseek(*handle, 0, SEEK_END);
        std::size_t done = 0;
        while (done < line->size()) {
            const ssize_t n = ::write(*handle, line->data() + done, line->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done < line->size()) {
            const std::string error = std::strerror(errno);
            if (!TakeBack(*handle, before)) log_.Error("cannot take a partial line back out of " + file.string());
            log_.Error("cannot write to " + file.string() + ": " + error);
            return std::string("batch of ") + std::to_string(count) + " events could not be stored; answer cut off";
        }
        if (!sendLastByte()) {
            if (!TakeBack(*handle, before)) {
                log_.Error("cannot take an unacknowledged batch back out of " + file.string() + ": " + std::strerror(errno));
            }
            return "batch of " + std::to_string(count) + " events not acknowledged in full; not collected";
        }
        return "collected " + std::to_string(count) + " events";
    };
    return r;
}

}  // namespace app::devserver
