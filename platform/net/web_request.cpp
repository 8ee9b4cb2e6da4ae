/*
 * Carries HTTP requests from the calling thread to one background thread and brings each outcome
 * back. Send() turns a request into a Transfer around a curl easy handle and queues it with the
 * Worker. The worker's loop drives it, OnBody and OnHeader collect the response, and Finish
 * publishes the outcome into the WebRequestState that both sides share. The accessors read that
 * state once `done` is set. A Transfer must be fully set up before it is queued, because from then
 * on the worker owns it.
 */
#include "platform/net/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/debug.h"

namespace platform {

namespace detail {

// The outcome of one request. The worker (or the main thread, for an abort or
// a refused scheme) publishes it once; after `done` is seen true the fields
// are never written again, so the main thread reads them without the lock.
struct WebRequestState {
    std::mutex mutex;
    std::condition_variable ended;
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};  // the worker should drop the transfer

    WebRequestResult result = WebRequestResult::InProgress;
    long responseCode = 0;
    std::string error;
    std::string body;

    /// False when an outcome was already published; the first one wins.
    bool Publish(WebRequestResult r, long code, std::string err, std::string data) {
        {
            std::lock_guard lock(mutex);
            // Relaxed is enough because `done` is written only under this mutex. When a time limit
            // and a finished transfer race, whoever locks first sets the outcome; the other gets
            // false and its data is discarded.
            if (done.load(std::memory_order_relaxed)) return false;
            result = r;
            responseCode = code;
            error = std::move(err);
            body = std::move(data);
            // Stored last, with release: a thread whose acquire load sees true also sees the four
            // fields written above. Stored earlier, it would let a reader touch half-written
            // strings.
            done.store(true, std::memory_order_release);
        }
        // Sent after the lock is released, so a woken waiter does not block on it at once. No
        // wake-up is lost, since waiters test `done` under the same mutex.
        ended.notify_all();
        return true;
    }
};

}  // namespace detail

namespace {

using detail::WebRequestState;

constexpr const char* kAbortedText = "Request aborted";
constexpr const char* kShutdownText = "Request aborted: network shut down";

void InitCurlOnce() {
    static std::once_flag once;
    // Threads sending their first requests together wait here for one initialisation. A failure is
    // logged once and not tried again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            Debug::LogError("WebRequest: curl_global_init failed; every request will fail");
        }
    });
}

// Worker-side data of one transfer; owned by the worker once sent.
struct Transfer {
    // Shared with the WebRequest, so the worker can still publish after the request object is
    // gone.
    std::shared_ptr<WebRequestState> state;
    CURL* easy = nullptr;
    std::size_t maxBody = 0;
    // Set by OnBody so that Finish can tell the size cap from other write errors; curl reports
    // both with the same code.
    bool overLimit = false;
    std::string body;
    std::string statusLine;  // of the last response, redirects included
    std::string requestBody;  // POST: curl reads it in place until the transfer ends
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    // curl holds raw pointers into this object (callback data, error buffer, request body), and a
    // copy would free the handles twice. It therefore lives behind a unique_ptr and stays at one
    // address.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The easy handle goes first because it still refers to the header list. For a GET the
        // list is null, which curl accepts.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Returning anything but the size offered makes curl fail the transfer, so a cancelled one
    // stops at its next chunk.
    if (t->state->cancelled.load(std::memory_order_relaxed)) return 0;
    // Stop before storing past the cap: a hostile or broken server must not
    // grow memory without bound.
    if (n > t->maxBody - t->body.size()) {
        // With a cap of 100 and 90 bytes stored, a chunk of 10 fits and one of 11 ends here. The
        // subtraction cannot wrap, since the stored body never passes the cap.
        t->overLimit = true;
        return 0;
    }
    t->body.append(data, n);
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    // The line is not null-terminated, hence the view with a length. Each response overwrites the
    // status line before it: a 302 followed by a 404 leaves the 404.
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        t->statusLine.assign(line);
    }
    return n;
}

// Turns a finished transfer into its published outcome.
void Finish(Transfer& t, CURLcode code) {
    // Tested before the general error, because a body stopped by OnBody also arrives as a failed
    // `code`. The second condition is curl refusing the announced length.
    if (t.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        t.state->Publish(WebRequestResult::ConnectionError, 0, WebRequest::BodyLimitError(t.maxBody), {});
        return;
    }
    if (code != CURLE_OK) {
        // The buffer stays empty when curl has nothing more specific to say than the code's
        // general text.
        std::string text = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        t.state->Publish(WebRequestResult::ConnectionError, 0, std::move(text), {});
        return;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports an HTTP error status as a completed transfer.
    if (status >= 400) {
        std::string text = t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine;
        t.state->Publish(WebRequestResult::ProtocolError, status, std::move(text), std::move(t.body));
        return;
    }
    // Any status below 400 ends here, including a redirect that was not followed because
    // maxRedirects is 0.
    t.state->Publish(WebRequestResult::Success, status, {}, std::move(t.body));
}

// One background thread drives every transfer through a single multi handle.
// Never destroyed (see Instance), so a request released during static
// destruction still finds it.
class Worker {
public:
    static Worker& Instance() {
        static Worker* worker = new Worker;
        return *worker;
    }

    void Add(std::unique_ptr<Transfer> transfer) {
        std::lock_guard lock(mutex_);
        // True before the first transfer and again after Shutdown, so the thread starts on demand.
        // The lock is held throughout, so two threads adding at once start only one.
        if (!thread_.joinable()) {
            multi_ = curl_multi_init();
            if (!multi_) {
                transfer->state->Publish(WebRequestResult::ConnectionError, 0,
                                         "Could not create the network worker", {});
                return;
            }
            static std::once_flag atExit;
            // Registered once, however often the thread is restarted. Shutdown returns early when
            // no thread is running, so the handler does no harm after an explicit shutdown.
            std::call_once(atExit, [] { std::atexit([] { Worker::Instance().Shutdown(); }); });
            thread_ = std::thread([this] { Run(); });
        }
        incoming_.push_back(std::move(transfer));
        // The loop may be asleep in its poll for up to 1000 ms. curl remembers a wake-up sent
        // between two polls, so the new transfer is not left waiting.
        curl_multi_wakeup(multi_);
    }

    void Wake() {
        // The lock keeps Shutdown from freeing the multi handle between the test and the call.
        std::lock_guard lock(mutex_);
        if (multi_) curl_multi_wakeup(multi_);
    }

    void Shutdown() {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;
            stopping_ = true;
            curl_multi_wakeup(multi_);
        }
        // Joined without the lock: Run takes the same mutex on each pass and could otherwise never
        // see `stopping_`.
        thread_.join();
        std::lock_guard lock(mutex_);
        // Run ends the transfers it had taken over; these were queued but never picked up. Without
        // an outcome, a thread blocked on one would keep waiting.
        for (auto& t : incoming_) {
            t->state->Publish(WebRequestResult::ConnectionError, 0, kShutdownText, {});
        }
        incoming_.clear();
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
        // Left set, it would make the next worker thread leave its loop at once.
        stopping_ = false;
    }

private:
    void Run() {
        std::vector<std::unique_ptr<Transfer>> active;
        auto drop = [&](std::size_t i) {
            // A handle must leave the multi handle before it is freed. The last entry then fills
            // the gap, so the order of `active` is not kept. If `i` is itself the last, the
            // self-assignment keeps the pointer until pop_back frees it.
            curl_multi_remove_handle(multi_, active[i]->easy);
            active[i] = std::move(active.back());
            active.pop_back();
        };
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> added;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                // The queue is swapped out so that curl runs without the lock and Add never waits
                // for network work.
                added.swap(incoming_);
            }
            for (auto& t : added) {
                if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
                    t->state->Publish(WebRequestResult::ConnectionError, 0,
                                      "Could not start the transfer", {});
                    // The refused transfer stays in `added` and is freed at the end of this pass.
                    continue;
                }
                active.push_back(std::move(t));
            }
            // Aborted or released requests: their outcome is already final.
            for (std::size_t i = active.size(); i-- > 0;) {
                // Walking backwards is what lets drop refill slot `i`: the entry moved in has been
                // checked already. This also runs before curl_multi_perform, so a request
                // cancelled while queued never opens a connection.
                if (active[i]->state->cancelled.load(std::memory_order_relaxed)) drop(i);
            }

            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(active.begin(), active.end(),
                                       [&](const auto& t) { return t->easy == msg->easy_handle; });
                if (it == active.end()) continue;
                // The result is read before drop, because removing the handle invalidates `msg`.
                Finish(**it, msg->data.result);
                drop(static_cast<std::size_t>(it - active.begin()));
            }
            // Returns early for socket activity, curl's own timers or Wake().
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (std::size_t i = active.size(); i-- > 0;) {
            // Has no effect on a request that already has an outcome, such as an aborted one.
            active[i]->state->Publish(WebRequestResult::ConnectionError, 0, kShutdownText, {});
            drop(i);
        }
    }

    std::mutex mutex_;
    std::thread thread_;
    // Written under `mutex_`. Run reads it without the lock, since it is set before the thread
    // starts and cleared after the join.
    CURLM* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    bool stopping_ = false;
};

bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.';
}

// Lower-case scheme of `url`, or empty when it has none ("host/path").
std::string SchemeOf(std::string_view url) {
    const auto pos = url.find("://");
    if (pos == std::string_view::npos || pos == 0) return {};
    const std::string_view head = url.substr(0, pos);
    if (!std::all_of(head.begin(), head.end(), IsSchemeChar)) return {};
    std::string scheme(head);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

std::mutex defaultsMutex;
WebRequestOptions& DefaultOptions() {
    static WebRequestOptions options;
    return options;
}

}  // namespace

void WebRequest::SetDefaults(const WebRequestOptions& options) {
    std::lock_guard lock(defaultsMutex);
    DefaultOptions() = options;
}

WebRequestOptions WebRequest::Defaults() {
    std::lock_guard lock(defaultsMutex);
    // The copy is made while the lock is held, so no caller reads the user agent while SetDefaults
    // replaces it.
    return DefaultOptions();
}

void WebRequest::Shutdown() { Worker::Instance().Shutdown(); }

std::string WebRequest::BodyLimitError(std::size_t limit) {
    return "Response body exceeds the limit of " + std::to_string(limit) + " bytes";
}

namespace {
std::string WithScheme(std::string_view url) {
    return SchemeOf(url).empty() ? "http://" + std::string(url) : std::string(url);
}
}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string_view url, const WebRequestOptions& options) {
    // make_shared needs a public constructor; the Private tag, a type that outside code cannot
    // name, steers creation to Get and Post.
    return std::make_shared<WebRequest>(Private{}, WithScheme(url), options);
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string_view url, std::string body, std::string contentType,
                                             const WebRequestOptions& options) {
    return std::make_shared<WebRequest>(Private{}, WithScheme(url), std::move(body), std::move(contentType),
                                        options);
}

WebRequest::WebRequest(Private, std::string url, const WebRequestOptions& options)
    : url_(std::move(url)), options_(options), state_(std::make_shared<WebRequestState>()) {}

WebRequest::WebRequest(Private, std::string url, std::string body, std::string contentType,
                       const WebRequestOptions& options)
    : url_(std::move(url)),
      options_(options),
      state_(std::make_shared<WebRequestState>()),
      post_(true),
      requestBody_(std::move(body)),
      contentType_(std::move(contentType)) {}

WebRequest::~WebRequest() {
    // Nobody is left to read an outcome, so none is published; the flag only tells the worker to
    // drop the transfer.
    if (sent_ && !IsDone()) {
        state_->cancelled.store(true, std::memory_order_relaxed);
        Worker::Instance().Wake();
    }
}

void WebRequest::Send() {
    // The IsDone test keeps a request that was aborted before sending from ever going out.
    if (sent_ || IsDone()) return;
    sent_ = true;
    sentAt_ = std::chrono::steady_clock::now();

    const std::string scheme = SchemeOf(url_);
    if (scheme != "http" && scheme != "https") {
        End(WebRequestResult::ConnectionError,
            "Unsupported URL scheme \"" + scheme + "\": only http and https are fetched");
        return;
    }

    InitCurlOnce();
    auto t = std::make_unique<Transfer>();
    t->state = state_;
    t->maxBody = options_.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
        End(WebRequestResult::ConnectionError, "Could not create the transfer");
        return;
    }
    CURL* e = t->easy;
    // curl_easy_setopt is variadic and reads a long here, so an int must be converted. Negative
    // limits count as 0.
    const auto ms = [](int v) { return static_cast<long>(std::max(v, 0)); };
    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    if (post_) {
        // Moved before its address is taken: a short string keeps its characters inside the
        // object, so a pointer taken earlier would dangle. The URL needs no such care, as curl
        // copies it.
        t->requestBody = std::move(requestBody_);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
        // A POST stays a POST across 301, 302 and 303.
        curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
        // Header lines end at the first line break: a content type cannot
        // smuggle in a header of its own.
        const std::string type = contentType_.substr(0, contentType_.find_first_of("\r\n"));
        // "text/plain\r\nX: 1" has become "text/plain" here. The list keeps its own copy of the
        // text.
        t->headers = curl_slist_append(t->headers, ("Content-Type: " + type).c_str());
        // Bodies over 1 KiB would otherwise wait up to a second for
        // "100 Continue", which many servers never send.
        t->headers = curl_slist_append(t->headers, "Expect:");
        // An entry with nothing after its colon makes curl leave that header out. curl does not
        // copy the list, so it is freed only with the Transfer.
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // Keeps curl from using signals for timeouts, which does not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Second gate after the scheme check above; it also covers redirects.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options_.maxRedirects > 0 ? 1L : 0L);
    // Clamped because curl takes -1 as an unlimited number of redirects.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(options_.maxRedirects, 0)));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms(options_.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms(options_.totalTimeoutMs));
    // Refuses an announced oversize body before any of it arrives; OnBody
    // catches bodies without a length.
    const auto maxOff = static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max());
    // The cap is unsigned and curl's type is signed, so it is clamped before the cast to keep it
    // from turning negative. curl reads 0 as no limit; OnBody alone then enforces that cap.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min(options_.maxBodyBytes, maxOff)));
    if (!options_.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Must come last: the worker may already be using the Transfer, or have freed it, when Add
    // returns.
    Worker::Instance().Add(std::move(t));
}

WebRequestResult WebRequest::SendBlocking(int limitMs) {
    Send();
    {
        std::unique_lock lock(state_->mutex);
        const auto ended = [this] { return state_->done.load(std::memory_order_acquire); };
        // With a limit of 5000, a request sent 3000 ms ago waits at most 2000 more. One sent 6000
        // ms ago does not wait, but `ended` is still tested, so an answer already there is
        // returned.
        if (limitMs <= 0) {
            state_->ended.wait(lock, ended);
        } else if (!state_->ended.wait_until(lock, sentAt_ + std::chrono::milliseconds(limitMs), ended)) {
            // End locks the same mutex through Publish and would deadlock otherwise. If the worker
            // publishes in this gap, its outcome wins and Result returns it.
            lock.unlock();
            End(WebRequestResult::ConnectionError,
                "Request timeout after " + std::to_string(limitMs) + " ms");
        }
    }
    return Result();
}

bool WebRequest::Wait(int limitMs) {
    std::unique_lock lock(state_->mutex);
    // A limit of 0 or less only tests the state. An unsent request uses up the whole limit, unless
    // it has been aborted.
    return state_->ended.wait_for(lock, std::chrono::milliseconds(std::max(limitMs, 0)),
                                  [this] { return state_->done.load(std::memory_order_acquire); });
}

void WebRequest::Abort() {
    if (!IsDone()) End(WebRequestResult::ConnectionError, kAbortedText);
}

void WebRequest::End(WebRequestResult result, std::string error) {
    // Published before the flag is set: the other way round, OnBody could stop the transfer and
    // Finish could publish curl's write error ahead of this text. If the worker was first, there
    // is nothing left to cancel.
    if (state_->Publish(result, 0, std::move(error), {}) && sent_) {
        state_->cancelled.store(true, std::memory_order_relaxed);
        Worker::Instance().Wake();
    }
}

bool WebRequest::IsDone() const { return state_->done.load(std::memory_order_acquire); }

WebRequestResult WebRequest::Result() const {
    // The acquire load in IsDone makes the plain read of the field valid; reading it earlier would
    // race with Publish.
    return IsDone() ? state_->result : WebRequestResult::InProgress;
}

long WebRequest::ResponseCode() const { return IsDone() ? state_->responseCode : 0; }

const std::string& WebRequest::Error() const {
    // Gives the reference something lasting to point at. One taken before the end keeps showing
    // this empty string, so callers must ask again once the request is done.
    static const std::string empty;
    return IsDone() ? state_->error : empty;
}

const std::string& WebRequest::Text() const {
    static const std::string empty;
    return IsDone() ? state_->body : empty;
}

std::vector<std::uint8_t> WebRequest::Bytes() const {
    const std::string& body = Text();
    return {body.begin(), body.end()};
}

}  // namespace platform
