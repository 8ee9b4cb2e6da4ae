#pragma once
// HTTP GET and POST over libcurl.
//
// Threading: one background worker thread drives every transfer through a
// single curl multi handle; it starts with the first Send(). The worker
// publishes a request's outcome once, and IsDone() is one atomic load, so the
// main thread polls it directly: no per-frame hook is needed. Read the result
// (Result, ResponseCode, Error, Text, Bytes) only after IsDone() is true.
// A request belongs to one thread: the game's are made and used on the main
// thread; a background client of our own (the analytics uploader) makes and
// uses its own on its thread. The process-wide defaults may be read anywhere.
//
// The layer logs nothing per request: callers decide how an outcome is
// reported, from Error().
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace detail {
struct WebRequestState;  // shared with the worker; defined in web_request.cpp
}

enum class WebRequestResult {
    InProgress,       ///< not sent yet, or the transfer has not ended
    Success,          ///< a response with a status below 400 and its whole body
    ConnectionError,  ///< no usable response: refused, unreachable, time limit,
                      ///< body too large, disallowed scheme, aborted
    ProtocolError,    ///< the server answered with a status of 400 or above
};

/// Per-request limits. Time limits are in milliseconds.
struct WebRequestOptions {
    int connectTimeoutMs = 10'000;          ///< to establish the connection; 0: curl's 300 s
    int totalTimeoutMs = 30'000;            ///< whole transfer, redirects included; 0: none
    std::size_t maxBodyBytes = 8u << 20;    ///< larger bodies end as ConnectionError
    int maxRedirects = 5;                   ///< redirects followed, http and https only
    std::string userAgent = "citybus/0.1";  ///< User-Agent header; empty sends none
};

class WebRequest {
    struct Private {};

public:
    /// Creates an unsent GET request for `url`. An address without a scheme
    /// is plain HTTP ("example.org/x" is "http://example.org/x"); only http
    /// and https are fetched. The default options are the process-wide ones
    /// (SetDefaults), read at the call.
    static std::shared_ptr<WebRequest> Get(std::string_view url,
                                           const WebRequestOptions& options = Defaults());
    /// Creates an unsent POST request for `url` (addresses and schemes as for
    /// Get) sending `body` with the header "Content-Type: <contentType>". The
    /// body is sent at once, without waiting for "100 Continue". A redirect
    /// is followed as the options allow, keeping the method and the body.
    static std::shared_ptr<WebRequest> Post(std::string_view url, std::string body,
                                            std::string contentType = "application/json",
                                            const WebRequestOptions& options = Defaults());

    /// Process-wide defaults for Get(); the app sets them from its settings
    /// before the first request. Main thread.
    static void SetDefaults(const WebRequestOptions& options);
    static WebRequestOptions Defaults();
    /// The error text of a transfer whose body is larger than `maxBodyBytes`
    /// (`limit`), for those who say what the game will do with a file.
    static std::string BodyLimitError(std::size_t limit);

    /// Ends every transfer in flight as ConnectionError "Request aborted:
    /// network shut down" and joins the worker. Safe if no request was ever
    /// sent, and safe to call twice; a later Send() starts a new worker.
    static void Shutdown();

    WebRequest(Private, std::string url, const WebRequestOptions& options);
    WebRequest(Private, std::string url, std::string body, std::string contentType,
               const WebRequestOptions& options);
    ~WebRequest();  ///< an unfinished transfer is cancelled on the worker
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// Starts the transfer and returns at once. A second call does nothing.
    /// A disallowed scheme ends the request here, before any network activity.
    void Send();

    /// Sends if not yet sent, then blocks the calling thread until the request
    /// ends or `limitMs` milliseconds have passed since it was sent (0: until
    /// it ends, which the options' time limits bound), so a request sent
    /// earlier waits only for what is left of its limit. Past the limit the
    /// transfer is aborted and ends as ConnectionError "Request timeout after
    /// <limitMs> ms".
    WebRequestResult SendBlocking(int limitMs = 0);

    /// Blocks the calling thread until the request ends or `limitMs`
    /// milliseconds pass, whichever is first, and returns IsDone(). Unlike
    /// SendBlocking it neither sends nor aborts: a caller that must stay
    /// responsive waits in slices and checks its own stop flag in between.
    bool Wait(int limitMs);

    /// Ends an unfinished request now as ConnectionError "Request aborted";
    /// the worker drops the transfer soon after. No effect on an ended request.
    void Abort();

    /// True once the outcome is final. Cheap; main thread.
    bool IsDone() const;

    /// The following read the outcome; before IsDone() they give InProgress,
    /// 0 and empty values.
    WebRequestResult Result() const;
    /// HTTP status of the last response (after redirects); 0 when none arrived.
    long ResponseCode() const;
    /// Empty on Success; curl's error text for a ConnectionError, the status
    /// line (e.g. "HTTP/1.1 404 Not Found") for a ProtocolError.
    const std::string& Error() const;
    /// The response body, also for a ProtocolError; empty for a ConnectionError.
    /// The reference stays valid for the request's lifetime.
    const std::string& Text() const;
    /// The response body as bytes (a copy).
    std::vector<std::uint8_t> Bytes() const;

    /// The address fetched, with the scheme added when it had none.
    const std::string& Url() const { return url_; }
    /// "GET" or "POST".
    const char* Method() const { return post_ ? "POST" : "GET"; }
    const WebRequestOptions& Options() const { return options_; }

private:
    void End(WebRequestResult result, std::string error);

    std::string url_;
    WebRequestOptions options_;
    std::shared_ptr<detail::WebRequestState> state_;
    bool sent_ = false;
    std::chrono::steady_clock::time_point sentAt_;
    bool post_ = false;
    std::string requestBody_;  // POST only; handed to the worker on Send
    std::string contentType_;
};

}  // namespace platform
