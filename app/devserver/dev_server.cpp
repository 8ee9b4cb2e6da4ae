/*
 * Answers a request by applying at most one fault rule around the folder's own reply. Start builds
 * the pieces in order of need: log, faults file, folder, HTTP server. Handle then matches a rule
 * and waits, drops, hangs or redirects, or else asks the folder and alters its reply. Send turns
 * the reply into a content provider that truncates, drips and commits as the bytes go out. The
 * Exchange carries the note and the byte count to the log.
 */
#include "app/devserver/dev_server.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace app::devserver {
namespace {

std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "; " + b;
}

const char* Reason(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return status >= 500 ? "Server Error" : "Client Error";
    }
}

// The same bytes for the same path every time, so a failure it causes can
// be reproduced; random enough that no reader takes them for JSON or a picture.
std::string Garbage(std::string_view seed, std::size_t size) {
    // The path's bytes are folded into a 64-bit state, which the shifts below move on once per
    // output byte. Nothing else enters it, so equal paths and sizes give equal bytes.
    std::uint64_t x = 1469598103934665603ULL;
    for (const char c : seed) x = (x ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    std::string out(std::max<std::size_t>(size, 64), '\0');
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 56);
    }
    out[0] = '\x9c';  // not the first byte of any text or picture format
    return out;
}

}  // namespace

// http_ is built from options_.http after the move, which works because options_ is declared
// before http_.
DevServer::DevServer(DevServerOptions options) : options_(std::move(options)), http_(options_.http) {}

DevServer::~DevServer() { Stop(); }

bool DevServer::Start(std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::error_code ec;
    root_ = std::filesystem::canonical(options_.root, ec);
    if (ec || !std::filesystem::is_directory(root_, ec)) {
        root_.clear();
        return fail("the root " + options_.root.string() + " is not a folder");
    }
    if (options_.collectPath.empty() || options_.collectPath[0] != '/') {
        return fail("the collector path must start with \"/\"");
    }
    log_.SetEcho(options_.echo, options_.echoErrors);
    std::string why;
    if (!options_.logFile.empty() && !log_.OpenFile(options_.logFile, &why)) return fail(why);
    if (!options_.faultsFile.empty()) {
        faults_ = std::make_unique<FaultsFile>(options_.faultsFile, log_, options_.faultsPollInterval);
        // The first reading must succeed and watching starts after it, so a broken file stops the
        // start instead of leaving the server without its faults.
        if (!faults_->Reload(&why)) return fail(why);
        faults_->StartWatching();
    }
    folder_ = std::make_unique<MakerFolder>(root_, options_.collectPath, log_);

    // Set before http_.Start, since a request may arrive as soon as the server listens.
    http_.Serve([this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    http_.onExchange = [this](Exchange& ex) {
        ++requests_;
        log_.Request(ex);
    };
    return http_.Start(options_.bindAddress, options_.port, error);
}

void DevServer::Stop() {
    // The server stops first so that the lines of the requests it ends are in the log when it is
    // flushed.
    http_.Stop();
    log_.Flush();
}

void DevServer::Handle(const httplib::Request& req, httplib::Response& res) {
    Exchange* ex = HttpServer::Current();
    if (!ex) return;
    static const FaultSet kNoFaults;
    // Held until Handle returns: rule points into this set, and a reload may put another in its
    // place meanwhile.
    const std::shared_ptr<const FaultSet> faults = faults_ ? faults_->Current() : nullptr;
    const FaultRule* rule = (faults ? *faults : kNoFaults).Match(req.method, req.path);
    std::string faultNote;
    if (rule) {
        faultNote = "fault " + rule->prefix + (rule->scenario.empty() ? "" : " (" + rule->scenario + ")") + ": " +
                    rule->Describe();
    }
    ex->note = faultNote;

    // The delay comes before the other faults and combines with them: delayMs 500 with drop waits
    // half a second, then drops. Sleep gives false when the server stops.
    if (rule && rule->delay.count() > 0 && !http_.Sleep(rule->delay)) {
        HttpServer::Drop();
        ex->note = Join(faultNote, "server stopping");
        return;
    }
    if (rule && rule->drop) {
        HttpServer::Drop();
        return;
    }
    if (rule && rule->hang) {
        http_.HangUntilClientLeaves();
        ex->note = Join(faultNote, http_.Stopping() ? "released: server stopping" : "client gave up");
        return;
    }

    if (rule && !rule->redirect.empty()) {
        Reply redirect;
        redirect.status = rule->status.value_or(302);
        res.set_header("Location", rule->redirect);
        Send(redirect, rule, faultNote, res, *ex);
        return;
    }
    Reply reply = folder_->Answer(req, *ex);
    if (rule && rule->status) {
        reply.status = *rule->status;
        // A forced status below 400 keeps the folder's body; from 400 up a short text takes its
        // place.
        if (reply.status >= 400) {
            reply.body = std::make_shared<const std::string>(std::to_string(reply.status) + " " +
                                                             Reason(reply.status) + " (fault)\n");
            reply.contentType = "text/plain; charset=utf-8";
        }
    }
    // Comes after the status, so it also covers the fault text: the 32 bytes of "503 Service
    // Unavailable (fault)" and its newline become 64, Garbage's least size. The content type stays
    // as it was.
    if (rule && rule->garbage) reply.body = std::make_shared<const std::string>(Garbage(req.path, reply.body->size()));
    ex->note = Join(faultNote, reply.note);
    if (!(reply.status >= 200 && reply.status < 300)) reply.commit = nullptr;
    Send(reply, rule, faultNote, res, *ex);
}

void DevServer::Send(const Reply& reply, const FaultRule* rule, const std::string& faultNote, httplib::Response& res,
                     Exchange& ex) {
    res.status = reply.status;
    if (!reply.allow.empty()) res.set_header("Allow", reply.allow);
    const std::shared_ptr<const std::string> body = reply.body;
    const std::size_t size = body->size();
    if (size == 0) {
        res.set_content("", reply.contentType);
        return;
    }
    // The provider runs after Handle has returned, when rule may be gone, so it captures these
    // numbers and not the rule.
    const bool truncates = rule && rule->Truncates();
    const std::size_t cut = truncates ? rule->TruncatedSize(size) : size;
    const std::size_t rate = rule ? rule->dripBytesPerSecond : 0;
    // Twenty chunks a second when dripping: slow, yet steady enough that a
    // client sees bytes arrive all along.
    const std::size_t chunk = rate > 0 ? std::max<std::size_t>(1, rate / 20) : size;
    ex.countedByProvider = true;
    Exchange* exchange = &ex;
    auto commit = reply.commit;
    // The provider lives as long as the response, so what it keeps goes once
    // the answer is out.
    res.set_content_provider(
        size, reply.contentType,
        [this, body, size, cut, truncates, rate, chunk, exchange, commit, faultNote, keep = reply.keepUntilSent](
            std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (truncates && offset >= cut) return false;  // closes the connection short of the length
            std::size_t n = std::min(length, chunk);
            // Caps the piece at the cut. For a cut at 50 of 100 bytes, offset + n reaches 50 at
            // most, so the branch below is not taken and commit does not run.
            if (truncates) n = std::min(n, cut - offset);
            if (commit && offset + n == size) {
                // The last piece: everything but its last byte, then the
                // commit around that byte.
                if (n > 1 && !sink.write(body->data() + offset, n - 1)) return false;
                exchange->bodyBytes += n - 1;
                bool sent = false;
                // The client lacks the full body until this byte, so it cannot see a complete
                // answer before commit has started.
                const std::string note = commit([&] {
                    sent = sink.write(body->data() + size - 1, 1);
                    return sent;
                });
                exchange->note = Join(faultNote, note);
                if (!sent) return false;
                exchange->bodyBytes += 1;
                return true;
            }
            if (!sink.write(body->data() + offset, n)) return false;
            exchange->bodyBytes += n;
            if (rate > 0 && offset + n < size) {
                // At 1000 B/s a chunk is 1000 / 20 = 50 bytes and the pause 50 * 1000 / 1000 = 50
                // ms; at 10 B/s it is 1 byte and 100 ms.
                const auto pause = std::chrono::milliseconds(static_cast<long long>(n * 1000 / rate));
                if (!http_.Sleep(pause)) return false;
            }
            return true;
        });
}

}  // namespace app::devserver
