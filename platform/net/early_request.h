#pragma once
// A GET sent before its answer is needed: a start-up download that runs
// while the frame still waits on another one. Whoever later needs the same
// address for the same owner takes it, in flight or already answered;
// anyone else (another owner, another address) gets nothing and sends their
// own. Main thread.
#include <memory>
#include <string>
#include <utility>

#include "platform/core/object.h"
#include "platform/net/web_request.h"

namespace platform {

class EarlyRequest {
public:
    /// Sends a GET of `url` now for `owner`, replacing an earlier one (which
    /// is cancelled when nobody else holds it); nothing when that very
    /// request is kept already.
    void Send(std::string url, const WebRequestOptions& options, Object* owner) {
        if (request_ && owner && owner_.Get() == owner && url_ == url) return;
        request_ = WebRequest::Get(url, options);
        url_ = std::move(url);
        owner_ = owner;
        request_->Send();
    }
    /// The request sent for `owner` to `url`, or null; nothing is kept
    /// afterwards either way.
    std::shared_ptr<WebRequest> Take(const std::string& url, const Object* owner) {
        std::shared_ptr<WebRequest> request = std::move(request_);
        const bool same = request && owner && owner_.Get() == owner && url_ == url;
        owner_ = nullptr;
        url_.clear();
        return same ? request : nullptr;
    }
    /// Forgets the request sent for `owner`, if it is the one kept.
    void Drop(const Object* owner) {
        if (owner_.Get() != owner) return;
        request_.reset();
        owner_ = nullptr;
        url_.clear();
    }

private:
    std::shared_ptr<WebRequest> request_;
    std::string url_;
    Ref<Object> owner_;
};

}  // namespace platform
