#include "app/devserver/maker_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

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
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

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

std::string ContentType(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool Within(const std::filesystem::path& root, const std::filesystem::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

bool ReadWhole(const std::filesystem::path& file, std::string& out, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (size > kMaxFileBytes) {
        error = "larger than 64 MiB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

// groups.json: package -> {"group": text, "enabled": bool}. An error text
// naming the entry when the document is not of that shape.
std::string CheckGroups(const nlohmann::json& doc) {
    if (!doc.is_object()) return "must be an object: package identifier -> {\"group\", \"enabled\"}";
    for (const auto& [package, entry] : doc.items()) {
        const std::string where = "/" + package;
        if (!entry.is_object()) return where + ": must be an object with \"group\" and \"enabled\"";
        if (!entry.contains("group") || !entry["group"].is_string()) return where + "/group: required, a text";
        if (!entry.contains("enabled") || !entry["enabled"].is_boolean()) {
            return where + "/enabled: required, true or false";
        }
        for (const auto& [key, value] : entry.items()) {
            if (key != "group" && key != "enabled" && key != "comment") {
                return where + ": unknown key \"" + key + "\" (known: group, enabled, comment)";
            }
        }
    }
    return {};
}

}  // namespace

ResolvedPath ResolveInRoot(const std::filesystem::path& canonicalRoot, std::string_view requestPath) {
    ResolvedPath out;
    if (requestPath.empty() || requestPath[0] != '/') {
        out.refusal = "refused: not a plain path";
        return out;
    }
    if (requestPath.find('\0') != std::string_view::npos) {
        out.refusal = "refused: NUL byte in path";
        return out;
    }
    std::filesystem::path candidate = canonicalRoot;
    std::size_t pos = 1;
    for (;;) {
        const std::size_t slash = requestPath.find('/', pos);
        const std::string_view segment =
            requestPath.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        const bool last = slash == std::string_view::npos;
        if (segment.empty()) {
            // A trailing slash names a folder, which is never served; an
            // empty segment inside would turn the rest into an absolute path.
            if (last) return out;
            out.refusal = "refused: absolute path (empty segment)";
            return out;
        }
        if (segment == ".." || segment == ".") {
            out.refusal = std::string("refused: '") + std::string(segment) + "' in path";
            return out;
        }
        candidate /= std::string(segment);
        if (last) break;
        pos = slash + 1;
    }
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(candidate, ec);
    if (ec) return out;
    if (!Within(canonicalRoot, real)) {
        out.refusal = "refused: symlink leaves the root";
        return out;
    }
    if (!std::filesystem::is_regular_file(real, ec)) return out;
    out.file = real;
    return out;
}

MakerFolder::MakerFolder(std::filesystem::path canonicalRoot, std::string collectPath, RequestLog& log)
    : root_(std::move(canonicalRoot)), collectPath_(std::move(collectPath)), log_(log) {}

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
    const ResolvedPath resolved = ResolveInRoot(root_, req.path);
    if (!resolved.refusal.empty()) return NotFound(resolved.refusal);
    const std::string_view path = req.path;
    const bool inFolder = std::any_of(kFolders.begin(), kFolders.end(), [&](const char* folder) {
        const std::string prefix = "/" + std::string(folder) + "/";
        return path.starts_with(prefix);
    });
    if (!inFolder) return NotFound();
    if (req.method != "GET" && req.method != "HEAD") return MethodNotAllowed("GET, HEAD");
    if (resolved.file.empty()) return NotFound();
    std::string body;
    std::string error;
    if (!ReadWhole(resolved.file, body, error)) {
        log_.Error("cannot read " + resolved.file.string() + ": " + error);
        return Text(500, "Internal Server Error\n", "cannot read the file: " + error);
    }
    Reply r;
    r.body = std::make_shared<const std::string>(std::move(body));
    r.contentType = ContentType(resolved.file);
    return r;
}

Reply MakerFolder::Groups(const httplib::Request& req, bool enableController) {
    if (!req.has_param("unique_identifier")) return Text(400, "unique_identifier missing\n");
    const std::string package = req.get_param_value("unique_identifier");
    const ResolvedPath resolved = ResolveInRoot(root_, "/CrossPromotion/groups.json");
    if (resolved.file.empty()) return NotFound("no CrossPromotion/groups.json in the root");
    std::string text;
    std::string error;
    if (!ReadWhole(resolved.file, text, error)) {
        log_.Error("cannot read " + resolved.file.string() + ": " + error);
        return Text(500, "Internal Server Error\n", "cannot read groups.json: " + error);
    }
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    error = doc.is_discarded() ? "not JSON" : CheckGroups(doc);
    if (!error.empty()) {
        log_.Error(resolved.file.string() + ": " + error);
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
    const nlohmann::ordered_json batch = nlohmann::ordered_json::parse(req.body, nullptr, false);
    if (batch.is_discarded() || !batch.is_array()) {
        Reply r = Text(400, "{\"error\":\"a batch is a JSON array of events\"}\n",
                       batch.is_discarded() ? "batch refused: not JSON" : "batch refused: not a JSON array");
        r.contentType = "application/json";
        return r;
    }
    // Opened now so that a batch that cannot be stored is never acknowledged;
    // written once the acknowledgement went out whole, so that a batch the
    // client will send again (its answer cut off) is not stored twice.
    const std::filesystem::path file = CollectedFile();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        const std::string error = std::strerror(errno);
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

    Reply r = Text(200, "{\"accepted\":" + std::to_string(count) + "}\n",
                   "batch of " + std::to_string(count) + " events not acknowledged in full; not collected");
    r.contentType = "application/json";
    r.onAcknowledged = [this, handle, line, count, file, mutex = collectMutex_](Exchange& ex) {
        std::lock_guard lock(*mutex);
        std::size_t done = 0;
        while (done < line->size()) {
            const ssize_t n = ::write(*handle, line->data() + done, line->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done == line->size()) {
            ex.note = "collected " + std::to_string(count) + " events";
        } else {
            ex.note = "acknowledged batch of " + std::to_string(count) + " events could not be written";
            log_.Error("cannot write to " + file.string() + ": " + std::strerror(errno));
        }
    };
    return r;
}

}  // namespace app::devserver
