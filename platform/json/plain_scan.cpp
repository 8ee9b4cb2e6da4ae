/*
 * Reads simple JSON in a single pass and hands each value to a SAX handler as it is met. It
 * accepts strings of printable ASCII without escapes, the three literal words and short
 * non-negative whole numbers. Anything else, malformed or merely outside that subset, ends the
 * scan as Unsure, while a handler that returns false ends it as Stopped. Events sent before either
 * end are not taken back, so the handler may have seen part of the text.
 */
#include "platform/json/plain_scan.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

// What sax_parse passes for a container's size: not known in advance.
constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);
// Whole numbers with more digits may not fit 64 bits.
constexpr int kMaxDigits = 18;

class Scanner {
public:
    // Keeps pointers into `text` and a reference to `sax`; both must outlive the scanner. p_ is
    // never rewound, so one scanner serves one Run.
    Scanner(std::string_view text, nlohmann::json_sax<nlohmann::json>& sax)
        : p_(text.data()), end_(text.data() + text.size()), sax_(sax) {}

    // A loop with its own stack in place of recursion, so nesting does not use up the call stack.
    // For {"a":1} the steps are Value (opens the object), Key, Value (the 1), AfterValue (closes
    // it), then AfterValue again, which finds the end of the text and nothing open: Done.
    PlainScan Run() {
        enum class Step { Value, Key, AfterValue };
        Step step = Step::Value;
        for (;;) {
            switch (step) {
                case Step::Value: {
                    if (!Blank()) return PlainScan::Unsure;
                    const char c = *p_;
                    if (c == '{' || c == '[') {
                        ++p_;
                        const bool object = c == '{';
                        if (!(object ? sax_.start_object(kUnknownSize) : sax_.start_array(kUnknownSize)))
                            return PlainScan::Stopped;
                        if (!Blank()) return PlainScan::Unsure;
                        // An empty container is closed here and never enters open_. This is the
                        // one place where a closer may follow without a value, so "[1,]" ends as
                        // Unsure: after the comma, ']' is read as a scalar.
                        if (*p_ == (object ? '}' : ']')) {
                            ++p_;
                            if (!(object ? sax_.end_object() : sax_.end_array())) return PlainScan::Stopped;
                            step = Step::AfterValue;
                        } else {
                            open_.push_back(c);
                            step = object ? Step::Key : Step::Value;
                        }
                        break;
                    }
                    const Scalar scalar = ReadScalar();
                    if (scalar != Scalar::Accepted) return scalar == Scalar::Refused ? PlainScan::Stopped : PlainScan::Unsure;
                    step = Step::AfterValue;
                    break;
                }
                case Step::Key:
                    // Blank goes first in each test because p_ may not be read at the end of the
                    // text.
                    if (!Blank() || *p_ != '"' || !String()) return PlainScan::Unsure;
                    if (!sax_.key(token_)) return PlainScan::Stopped;
                    if (!Blank() || *p_ != ':') return PlainScan::Unsure;
                    ++p_;
                    step = Step::Value;
                    break;
                case Step::AfterValue: {
                    const bool more = Blank();
                    // With nothing open the top-level value is complete, and text after it is not
                    // accepted. With something open, the end of the text comes too early.
                    if (open_.empty()) return more ? PlainScan::Unsure : PlainScan::Done;
                    if (!more) return PlainScan::Unsure;
                    const bool object = open_.back() == '{';
                    if (*p_ == ',') {
                        ++p_;
                        step = object ? Step::Key : Step::Value;
                    } else if (*p_ == (object ? '}' : ']')) {
                        ++p_;
                        // The step stays AfterValue, since a closed container is itself a finished
                        // value of the one around it; "]}" closes both in turn.
                        open_.pop_back();
                        if (!(object ? sax_.end_object() : sax_.end_array())) return PlainScan::Stopped;
                    } else {
                        return PlainScan::Unsure;
                    }
                    break;
                }
            }
        }
    }

private:
    // Accepted and Refused are the handler's answer; Unsure means the scalar was not handed over
    // at all.
    enum class Scalar { Accepted, Refused, Unsure };

    // Skips JSON's four blanks; false at the end of the text.
    bool Blank() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
        return p_ < end_;
    }

    // The string opening at p_ into token_; false when it is not plain.
    bool String() {
        // The caller has seen the opening quote; this steps past it.
        const char* start = ++p_;
        for (; p_ < end_; ++p_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                token_.assign(start, p_);
                ++p_;
                return true;
            }
            // Control characters, DEL, bytes beyond ASCII and escapes are left undecided, so
            // token_ is always the source text unchanged.
            if (c < 0x20 || c >= 0x7F || c == '\\') return false;
        }
        return false;
    }

    bool Word(const char* word) {
        const std::size_t n = std::strlen(word);
        // The length is compared first so that memcmp stays inside the text. What follows the word
        // is not looked at: in "truex" the handler gets true, then AfterValue stops at the x.
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    Scalar ReadScalar() {
        const auto handed = [](bool accepted) { return accepted ? Scalar::Accepted : Scalar::Refused; };
        const char c = *p_;
        if (c == '"') return String() ? handed(sax_.string(token_)) : Scalar::Unsure;
        if (c == 't') return Word("true") ? handed(sax_.boolean(true)) : Scalar::Unsure;
        if (c == 'f') return Word("false") ? handed(sax_.boolean(false)) : Scalar::Unsure;
        if (c == 'n') return Word("null") ? handed(sax_.null()) : Scalar::Unsure;
        // A minus sign also ends here, so negative numbers are not plain.
        if (c < '0' || c > '9') return Scalar::Unsure;
        std::uint64_t value = 0;
        int digits = 0;
        // A long run of digits may wrap `value`, which is harmless: unsigned arithmetic allows it
        // and the digit count below rejects the number before it is handed over.
        for (; p_ < end_ && *p_ >= '0' && *p_ <= '9'; ++p_, ++digits) value = value * 10 + static_cast<unsigned>(*p_ - '0');
        // A leading zero, too many digits, a fraction or an exponent: not plain.
        if ((c == '0' && digits > 1) || digits > kMaxDigits) return Scalar::Unsure;
        if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return Scalar::Unsure;
        return handed(sax_.number_unsigned(value));
    }

    const char* p_;
    const char* end_;
    nlohmann::json_sax<nlohmann::json>& sax_;
    std::vector<char> open_;  // '{' or '[' of each container open
    // The latest string or member name. The handler gets it by non-const reference and may move
    // from it; String fills it anew each time.
    std::string token_;
};

}  // namespace

PlainScan ScanPlainJson(std::string_view text, nlohmann::json_sax<nlohmann::json>& sax) {
    return Scanner(text, sax).Run();
}

}  // namespace platform
