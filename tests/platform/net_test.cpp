// WebRequest against a loopback server: every outcome, both ways of waiting,
// and the lifetime cases (abort, release in flight, shutdown).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/web_request.h"
#include "tests/support/http_server.h"
#include "tests/support/wait_for.h"

namespace {

using citybus::test::ClosedPort;
using citybus::test::LoopbackServer;
using platform::WebRequest;
using platform::WebRequestOptions;
using platform::WebRequestResult;

// Polls like a frame loop would. The bound only keeps a broken build from
// hanging the suite; nothing here measures time.
bool PollUntilDone(const std::vector<std::shared_ptr<WebRequest>>& requests) {
    return citybus::test::WaitFor(
        [&] {
            // Stops at the first unfinished request, so the list counts as done only when a single
            // pass finds each one done. An empty list is done at once.
            for (const auto& r : requests)
                if (!r->IsDone()) return false;
            return true;
        },
        std::chrono::seconds(30));
}

bool PollUntilDone(const std::shared_ptr<WebRequest>& request) { return PollUntilDone(std::vector{request}); }

// A handler that holds its answer until the test opens the gate.
struct Gate {
    // Guards open, which the test thread sets and a server thread reads.
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void Open() {
        {
            // The flag changes under the lock, so a waiter cannot test it, miss the notification
            // and then go to sleep. The lock is released before notifying, so the woken thread
            // need not wait for it.
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        // The predicate covers a gate opened before the wait as well as spurious wake-ups. After
        // ten seconds the handler goes on regardless, so a test that fails before opening the gate
        // does not leave the server thread stuck.
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
};

// The total limit of 20 s is below the 30 s bound of PollUntilDone, so a stuck request ends with
// its own error before the poll gives up.
WebRequestOptions Quick() {
    WebRequestOptions o;
    o.connectTimeoutMs = 5'000;
    o.totalTimeoutMs = 20'000;
    return o;
}

// The length is given because the literal holds zero bytes; without it the string would end at the
// first one. It must stay above kOutcomes, which copies it during static initialisation, and that
// runs in order of definition.
const std::string kBinary("\x00\x01\xff\x00\x7f\x00", 6);

// A body sent in chunks without a Content-Length, so only the write callback
// can see its size.
void ServeChunked(LoopbackServer& server, const std::string& path, std::size_t size) {
    // Captures size by value, since the handler runs long after this function has returned.
    server.Get(path, [size](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [size](std::size_t offset, httplib::DataSink& sink) {
                                             // The offset is the number of body bytes sent so far.
                                             // A size of 1000 goes out as 256, 256, 256 and 232
                                             // bytes, and the next call, at offset 1000, ends the
                                             // body.
                                             if (offset >= size) {
                                                 sink.done();
                                                 return true;
                                             }
                                             const std::string chunk(std::min<std::size_t>(256, size - offset), 'c');
                                             return sink.write(chunk.data(), chunk.size());
                                         });
    });
}

// One row of the outcome table: how to prepare the server, what to request and what must come
// back.
struct OutcomeCase {
    const char* name;
    // A function and not a fixed string, because the port is known only once the test's own server
    // is running.
    std::function<std::string(LoopbackServer&)> setup;  // registers handlers, returns the address
    WebRequestOptions options;
    WebRequestResult result;
    long code;
    std::string body;           // expected Text()
    std::string errorContains;  // empty: Error() must be empty
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a dump
// of its bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// Starts from Quick(), so a row states only the option it is about.
WebRequestOptions With(std::function<void(WebRequestOptions&)> change) {
    WebRequestOptions o = Quick();
    change(o);
    return o;
}

// An answer with an HTTP error status keeps its code and body, while a request that ends as a
// ConnectionError reports code 0 and an empty body, even where some of the answer had already
// arrived, as in the oversize and redirect rows. The two oversize rows differ in when the size is
// known: from the header or only while the body comes in. The row at exactly 1000 bytes shows that
// the limit is inclusive. A "://" inside a query must not be taken for the scheme of the address.
const OutcomeCase kOutcomes[] = {
    {"Text200",
     [](LoopbackServer& s) { s.Text("/t", "hello world"); return s.Url("/t"); },
     Quick(), WebRequestResult::Success, 200, "hello world", ""},
    {"BinaryWithZeroBytes",
     [](LoopbackServer& s) { s.Text("/b", kBinary, 200, "application/octet-stream"); return s.Url("/b"); },
     Quick(), WebRequestResult::Success, 200, kBinary, ""},
    {"NotFoundIsProtocolError",
     [](LoopbackServer& s) { return s.Url("/missing"); },
     Quick(), WebRequestResult::ProtocolError, 404, "no handler for /missing", "HTTP/1.1 404 Not Found"},
    {"ServerErrorKeepsBody",
     [](LoopbackServer& s) { s.Text("/e", "broken", 500); return s.Url("/e"); },
     Quick(), WebRequestResult::ProtocolError, 500, "broken", "HTTP/1.1 500 Internal Server Error"},
    {"RefusedPort",
     [](LoopbackServer&) { return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"; },
     Quick(), WebRequestResult::ConnectionError, 0, "", "connect"},
    {"SilentServerHitsTotalLimit",
     [](LoopbackServer& s) { s.Hang("/h"); return s.Url("/h"); },
     With([](auto& o) { o.totalTimeoutMs = 300; }), WebRequestResult::ConnectionError, 0, "", "timed out"},
    {"OversizeWithLength",
     [](LoopbackServer& s) { s.Text("/big", std::string(4096, 'x')); return s.Url("/big"); },
     With([](auto& o) { o.maxBodyBytes = 1000; }), WebRequestResult::ConnectionError, 0, "", "1000 bytes"},
    {"OversizeChunked",
     [](LoopbackServer& s) { ServeChunked(s, "/chunks", 4096); return s.Url("/chunks"); },
     With([](auto& o) { o.maxBodyBytes = 1000; }), WebRequestResult::ConnectionError, 0, "", "1000 bytes"},
    {"ChunkedBodyExactlyAtLimit",
     [](LoopbackServer& s) { ServeChunked(s, "/chunks", 1000); return s.Url("/chunks"); },
     With([](auto& o) { o.maxBodyBytes = 1000; }), WebRequestResult::Success, 200, std::string(1000, 'c'), ""},
    {"SchemelessIsHttp",
     [](LoopbackServer& s) { s.Text("/t", "plain"); return s.Address("/t"); },
     Quick(), WebRequestResult::Success, 200, "plain", ""},
    {"SchemelessWithSchemeInQuery",
     [](LoopbackServer& s) { s.Text("/t", "plain"); return s.Address("/t?next=https://elsewhere/"); },
     Quick(), WebRequestResult::Success, 200, "plain", ""},
    {"RedirectFollowed",
     [](LoopbackServer& s) {
         s.Text("/t", "landed");
         s.Get("/go", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/t"); });
         return s.Url("/go");
     },
     Quick(), WebRequestResult::Success, 200, "landed", ""},
    {"RedirectToFileRefused",
     [](LoopbackServer& s) {
         // The first hop is plain HTTP, so a check of the starting address alone would let this
         // through; the target's scheme has to be checked as well.
         s.Get("/go", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
         return s.Url("/go");
     },
     Quick(), WebRequestResult::ConnectionError, 0, "", "file"},
    {"RedirectLoopEnds",
     [](LoopbackServer& s) {
         // The path redirects to itself, so only the redirect cap of 3 ends this request before
         // the time limit.
         s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
         return s.Url("/loop");
     },
     With([](auto& o) { o.maxRedirects = 3; }), WebRequestResult::ConnectionError, 0, "", "redirect"},
};

// The two ways a caller can wait: sending and then polling IsDone(), or blocking inside one call.
// Each row must end the same in both.
enum class Wait { Polled, Blocking };

void PrintTo(Wait w, std::ostream* os) { *os << (w == Wait::Polled ? "Polled" : "Blocking"); }

class NetOutcome : public ::testing::TestWithParam<std::tuple<OutcomeCase, Wait>> {
protected:
    // Each test gets a server of its own, so handlers and hit counts of one row cannot leak into
    // the next.
    LoopbackServer server;
};

TEST_P(NetOutcome, EndsWithExpectedResult) {
    const auto& [c, wait] = GetParam();
    // The setup runs while the arguments are evaluated, so the handlers are in place before the
    // request exists.
    auto request = WebRequest::Get(c.setup(server), c.options);
    if (wait == Wait::Polled) {
        request->Send();
        ASSERT_TRUE(PollUntilDone(request));
    } else {
        // The returned value must agree with Result(), which is checked below for both ways of
        // waiting.
        EXPECT_EQ(request->SendBlocking(), c.result);
        ASSERT_TRUE(request->IsDone());
    }
    EXPECT_EQ(request->Result(), c.result) << request->Error();
    EXPECT_EQ(request->ResponseCode(), c.code);
    EXPECT_EQ(request->Text(), c.body);
    // Text() and Bytes() are two views of one body. The iterators carry the zero bytes over, too.
    EXPECT_EQ(request->Bytes(), std::vector<std::uint8_t>(c.body.begin(), c.body.end()));
    if (c.errorContains.empty()) {
        EXPECT_EQ(request->Error(), "");
    } else {
        EXPECT_NE(request->Error().find(c.errorContains), std::string::npos) << request->Error();
    }
}

// The 14 rows times 2 ways of waiting make 28 tests with names such as Text200_Polled. The row
// names must therefore be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, NetOutcome,
                         ::testing::Combine(::testing::ValuesIn(kOutcomes),
                                            ::testing::Values(Wait::Polled, Wait::Blocking)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) == Wait::Polled ? "_Polled" : "_Blocking");
                         });

class NetScheme : public ::testing::TestWithParam<const char*> {
protected:
    LoopbackServer server;
};

// Refused before any transfer: the outcome is final on return from Send().
TEST_P(NetScheme, DisallowedSchemeFailsWithoutNetworkActivity) {
    std::string url = GetParam();
    // Puts the live server's port into the address, so a request let through by mistake would find
    // something listening there. The file addresses have no placeholder and stay as they are.
    if (const auto at = url.find("PORT"); at != std::string::npos) url.replace(at, 4, std::to_string(server.Port()));
    server.Text("/t", "must not be served");

    auto request = WebRequest::Get(url, Quick());
    request->Send();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->Text(), "");
    EXPECT_NE(request->Error().find("scheme"), std::string::npos) << request->Error();
    EXPECT_EQ(server.Hits("/t"), 0);
}

// The upper-case FILE row shows that the scheme is compared without regard to case.
INSTANTIATE_TEST_SUITE_P(, NetScheme,
                         ::testing::Values("file:///etc/passwd", "FILE:///etc/passwd", "ftp://127.0.0.1:PORT/t",
                                           "dict://127.0.0.1:PORT/t", "gopher://127.0.0.1:PORT/t"));

TEST(NetSchemeGate, HttpsPassesTheGate) {
    // Nothing listens on the port, so the request fails in any event. What counts is that the
    // error does not mention the scheme, meaning it got past the gate and failed on connecting.
    auto request = WebRequest::Get("HTTPS://127.0.0.1:" + std::to_string(ClosedPort()) + "/", Quick());
    EXPECT_EQ(request->SendBlocking(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->Error().find("scheme"), std::string::npos) << request->Error();
}

class NetWebRequest : public ::testing::Test {
protected:
    LoopbackServer server;
};

TEST_F(NetWebRequest, PolledRequestIsInProgressUntilTheServerAnswers) {
    // Held by a shared pointer that the handler copies, so the gate outlives the test body if a
    // failed assertion leaves it early.
    auto gate = std::make_shared<Gate>();
    server.Get("/slow", [gate](const httplib::Request&, httplib::Response& res) {
        gate->Wait();
        res.set_content("late", "text/plain");
    });
    auto request = WebRequest::Get(server.Url("/slow"), Quick());
    EXPECT_EQ(request->Result(), WebRequestResult::InProgress);  // before Send
    request->Send();
    request->Send();  // a second Send starts nothing new

    // Does not depend on timing: the handler cannot answer until the gate opens below.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->Result(), WebRequestResult::InProgress);
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_EQ(request->Text(), "");

    gate->Open();
    ASSERT_TRUE(PollUntilDone(request));
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->Text(), "late");
    // One hit for two calls of Send() confirms that the second was ignored.
    EXPECT_EQ(server.Hits("/slow"), 1);
}

TEST_F(NetWebRequest, BlockingLimitAbortsASilentServer) {
    server.Hang("/h");
    server.Text("/t", "after");
    auto request = WebRequest::Get(server.Url("/h"), Quick());
    // The 200 ms limit belongs to this call and comes long before the 20 s of Quick(). Its error
    // says "timeout", whereas the row for the total limit expects "timed out", so the two can be
    // told apart.
    EXPECT_EQ(request->SendBlocking(200), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find("timeout"), std::string::npos) << request->Error();

    // The worker is not stuck on the abandoned transfer.
    auto next = WebRequest::Get(server.Url("/t"), Quick());
    EXPECT_EQ(next->SendBlocking(), WebRequestResult::Success);
    EXPECT_EQ(next->Text(), "after");
}

TEST_F(NetWebRequest, AbortEndsAnUnfinishedRequestOnly) {
    server.Hang("/h");
    server.Text("/t", "kept");

    auto inFlight = WebRequest::Get(server.Url("/h"), Quick());
    inFlight->Send();
    inFlight->Abort();
    // Asserted without polling: the request is done as soon as Abort() returns.
    ASSERT_TRUE(inFlight->IsDone());
    EXPECT_EQ(inFlight->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(inFlight->Error(), "Request aborted");

    auto unsent = WebRequest::Get(server.Url("/t"), Quick());
    unsent->Abort();
    // An abort before sending is final, so this Send() must not start a transfer.
    unsent->Send();
    EXPECT_EQ(unsent->Result(), WebRequestResult::ConnectionError);

    auto finished = WebRequest::Get(server.Url("/t"), Quick());
    ASSERT_EQ(finished->SendBlocking(), WebRequestResult::Success);
    // Aborting a finished request changes nothing; its result and body stay readable.
    finished->Abort();
    EXPECT_EQ(finished->Result(), WebRequestResult::Success);
    EXPECT_EQ(finished->Text(), "kept");
    EXPECT_EQ(server.Hits("/t"), 1);  // the aborted-before-send one never went out
}

TEST_F(NetWebRequest, ManyConcurrentRequestsEachGetTheirOwnBody) {
    constexpr int kCount = 40;
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < kCount; ++i) {
        // Path and body both carry the index, so an answer delivered to the wrong request would
        // show in the comparison.
        const std::string path = "/n/" + std::to_string(i);
        server.Text(path, "body " + std::to_string(i));
        requests.push_back(WebRequest::Get(server.Url(path), Quick()));
    }
    // Sent in a loop of their own, before any waiting, so that the transfers overlap.
    for (auto& r : requests) r->Send();
    ASSERT_TRUE(PollUntilDone(requests));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(requests[i]->Result(), WebRequestResult::Success) << i << ": " << requests[i]->Error();
        EXPECT_EQ(requests[i]->Text(), "body " + std::to_string(i));
        EXPECT_EQ(server.Hits("/n/" + std::to_string(i)), 1);
    }
}

TEST_F(NetWebRequest, ReleasingRequestsInFlightIsSafe) {
    server.Hang("/h");
    // Streams until the client goes away, so transfers are mid-body when released.
    server.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The write reports false once the client has gone, and returning that ends the stream
            // and frees the server thread.
            return sink.write("0123456789", 10);
        });
    });
    server.Text("/t", "still working");

    for (int i = 0; i < 10; ++i) {
        // The temporary pointer is the test's only hold on the request and is gone at the end of
        // this statement, just after sending.
        WebRequest::Get(server.Url("/h"), Quick())->Send();
        auto streaming = WebRequest::Get(server.Url("/stream"), Quick());
        streaming->Send();
        // With a piece sent about every 2 ms, a pause of 5 ms gives the body time to start before
        // the release.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        streaming.reset();
    }

    // An ordinary request at the end shows that the ten rounds of releases left the worker able to
    // serve others.
    auto next = WebRequest::Get(server.Url("/t"), Quick());
    EXPECT_EQ(next->SendBlocking(), WebRequestResult::Success) << next->Error();
    EXPECT_EQ(next->Text(), "still working");
}

TEST_F(NetWebRequest, ShutdownEndsRequestsInFlightAndTheWorkerRestarts) {
    WebRequest::Shutdown();  // nothing started yet in a fresh process
    server.Hang("/h");
    server.Text("/t", "again");

    auto inFlight = WebRequest::Get(server.Url("/h"), Quick());
    inFlight->Send();
    WebRequest::Shutdown();
    // Shutdown() itself ends the request, so no polling is needed here.
    ASSERT_TRUE(inFlight->IsDone());
    EXPECT_EQ(inFlight->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(inFlight->Error().find("shut down"), std::string::npos) << inFlight->Error();
    // A second shutdown, with the worker already stopped, must simply return.
    WebRequest::Shutdown();

    auto next = WebRequest::Get(server.Url("/t"), Quick());
    // Sending after a shutdown starts the worker again.
    EXPECT_EQ(next->SendBlocking(), WebRequestResult::Success) << next->Error();
    EXPECT_EQ(next->Text(), "again");
}

TEST_F(NetWebRequest, ProcessDefaultsApplyWhenNoOptionsAreGiven) {
    server.Get("/ua", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("User-Agent"), "text/plain");
    });
    // The defaults belong to the whole process, so they are kept here and put back at the end;
    // otherwise later tests would run with a 4-byte limit. The checks in between are EXPECTs,
    // which do not return early, so a failed one still reaches the restore.
    const WebRequestOptions saved = WebRequest::Defaults();
    WebRequestOptions custom = saved;
    custom.userAgent = "citybus-test/7";
    custom.maxBodyBytes = 4;
    WebRequest::SetDefaults(custom);

    auto capped = WebRequest::Get(server.Url("/ua"));
    // The request took its options from the defaults, as none were passed to Get().
    EXPECT_EQ(capped->Options().userAgent, "citybus-test/7");
    EXPECT_EQ(capped->SendBlocking(), WebRequestResult::ConnectionError);  // 14 bytes > 4

    // "citybus-test/7" has 14 characters, well within 1024, so the same address now succeeds.
    custom.maxBodyBytes = 1024;
    WebRequest::SetDefaults(custom);
    auto fine = WebRequest::Get(server.Url("/ua"));
    EXPECT_EQ(fine->SendBlocking(), WebRequestResult::Success) << fine->Error();
    EXPECT_EQ(fine->Text(), "citybus-test/7");

    WebRequest::SetDefaults(saved);
}

// POST: what the server receives, and the answers a client of it must tell
// apart (2xx, an error status, a redirect).
class NetPost : public ::testing::Test {
protected:
    // What the handler saw of the latest request; a further request overwrites it. The server's
    // thread writes it and the test reads it, so both take the mutex.
    struct Seen {
        std::mutex mutex;
        std::string method, body, contentType, expect, injected;
    };

    /// A POST handler at `path` that records the request and answers `status`.
    void Record(const std::string& path, int status = 200) {
        // The handler copies the shared pointer instead of capturing the fixture. The record thus
        // stays alive for as long as the handler does, although seen is destroyed before server.
        server.Post(path, [seen = seen, status](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(seen->mutex);
            seen->method = req.method;
            seen->body = req.body;
            seen->contentType = req.get_header_value("Content-Type");
            // A missing header reads as an empty string, so the tests compare with "" to check
            // that it was not sent.
            seen->expect = req.get_header_value("Expect");
            seen->injected = req.get_header_value("X-Injected");
            res.status = status;
            res.set_content("ack", "text/plain");
        });
    }

    LoopbackServer server;
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
};

TEST_F(NetPost, TheServerReceivesTheWholeBodyWithItsTypeAndNoWaitForContinue) {
    Record("/in");
    // Past 1 KiB, where curl would otherwise announce "Expect: 100-continue".
    std::string body = "[" + std::string(64 * 1024, 'x') + "]";
    // A zero byte early in the body shows that it is sent by its length and not as a C string,
    // which would stop after ten bytes.
    body[10] = '\0';
    auto request = WebRequest::Post(server.Url("/in"), body, "application/json", Quick());
    // Method() returns a C string, hence the comparison by content and not by pointer.
    EXPECT_STREQ(request->Method(), "POST");
    EXPECT_EQ(request->SendBlocking(), WebRequestResult::Success) << request->Error();
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Text(), "ack");
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->body, body);
    EXPECT_EQ(seen->contentType, "application/json");
    EXPECT_EQ(seen->expect, "");
    EXPECT_EQ(server.PostHits("/in"), 1);
    EXPECT_EQ(server.Hits("/in"), 0) << "a POST is not counted as a GET";
}

TEST_F(NetPost, AContentTypeCannotCarryAHeaderOfItsOwn) {
    Record("/in");
    // The line break would start a second header if it were sent as given. The type is cut at the
    // break, and the request still goes out and succeeds.
    auto request = WebRequest::Post(server.Url("/in"), "{}", "application/json\r\nX-Injected: 1", Quick());
    EXPECT_EQ(request->SendBlocking(), WebRequestResult::Success) << request->Error();
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->contentType, "application/json");
    EXPECT_EQ(seen->injected, "");
}

TEST_F(NetPost, AnswersEndAsForAGet) {
    Record("/full", 413);
    auto tooLarge = WebRequest::Post(server.Url("/full"), "[]", "application/json", Quick());
    // An error status to a POST is a ProtocolError with its code, as it is for a GET.
    EXPECT_EQ(tooLarge->SendBlocking(), WebRequestResult::ProtocolError);
    EXPECT_EQ(tooLarge->ResponseCode(), 413);

    auto unknown = WebRequest::Post(server.Url("/nowhere"), "[]", "application/json", Quick());
    EXPECT_EQ(unknown->SendBlocking(), WebRequestResult::ProtocolError);
    EXPECT_EQ(unknown->ResponseCode(), 404);

    auto refused = WebRequest::Post("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "[]",
                                    "application/json", Quick());
    EXPECT_EQ(refused->SendBlocking(), WebRequestResult::ConnectionError);

    auto file = WebRequest::Post("file:///tmp/x", "[]", "application/json", Quick());
    // The scheme check applies to POST too and is final when Send() returns.
    file->Send();
    ASSERT_TRUE(file->IsDone());
    EXPECT_NE(file->Error().find("scheme"), std::string::npos) << file->Error();
}

TEST_F(NetPost, ARedirectKeepsTheMethodAndTheBody) {
    Record("/landed");
    // Many clients turn a POST into a GET on a 302. Only a POST handler exists at /landed, so such
    // a change would give a 404 instead of a record.
    server.Post("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landed", 302); });
    auto request = WebRequest::Post(server.Url("/moved"), "[1,2]", "application/json", Quick());
    EXPECT_EQ(request->SendBlocking(), WebRequestResult::Success) << request->Error();
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->body, "[1,2]");
}

TEST_F(NetPost, WaitReturnsAtItsLimitWithoutEndingTheRequest) {
    auto gate = std::make_shared<Gate>();
    server.Post("/slow", [gate](const httplib::Request&, httplib::Response& res) {
        gate->Wait();
        res.set_content("late", "text/plain");
    });
    auto request = WebRequest::Post(server.Url("/slow"), "[]", "application/json", Quick());
    request->Send();
    // The gate is still shut, so 50 ms pass without an answer. False means only that the wait is
    // over; the request goes on.
    EXPECT_FALSE(request->Wait(50));
    EXPECT_EQ(request->Result(), WebRequestResult::InProgress);
    gate->Open();
    bool done = false;
    // At most 300 waits of 100 ms, about 30 s in all, and the loop ends as soon as one of them
    // reports the request done.
    for (int i = 0; i < 300 && !done; ++i) done = request->Wait(100);
    ASSERT_TRUE(done);
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->Text(), "late");
}

// The analytics uploader makes and waits on its requests on a thread of its
// own while the main thread goes on with its own.
TEST_F(NetPost, ARequestMadeAndUsedOnAnotherThreadEndsThere) {
    Record("/in");
    server.Text("/t", "main");
    // Starts as InProgress, so the final check fails if the thread never stored a result.
    WebRequestResult fromThread = WebRequestResult::InProgress;
    std::thread worker([&] {
        auto request = WebRequest::Post(server.Url("/in"), "[3]", "application/json", Quick());
        request->Send();
        // The empty body is no busy loop, since each call waits up to 20 ms for the request.
        while (!request->Wait(20)) {
        }
        fromThread = request->Result();
    });
    auto main = WebRequest::Get(server.Url("/t"), Quick());
    // Has to stay an EXPECT: an ASSERT would return before the join, and destroying a joinable
    // thread terminates the process.
    EXPECT_EQ(main->SendBlocking(), WebRequestResult::Success);
    // The join comes before fromThread is read; it makes the thread's write visible here and keeps
    // the captured locals alive until the thread is done.
    worker.join();
    EXPECT_EQ(fromThread, WebRequestResult::Success);
}

}  // namespace
