#pragma once
// An nlohmann SAX handler that writes down every event it is given, for
// comparing two readers of the same text; it refuses the event numbered
// `refuseAt` (from 0), to follow a reader that stops there.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace citybus::test {

class SaxRecorder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit SaxRecorder(int refuseAt = -1) : refuseAt_(refuseAt) {}
    std::vector<std::string> events;

    bool null() override { return Add("null"); }
    bool boolean(bool v) override { return Add(v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return Add("int " + std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Add("unsigned " + std::to_string(v)); }
    bool number_float(number_float_t v, const string_t& s) override { return Add("float " + s + " " + std::to_string(v)); }
    bool string(string_t& v) override { return Add("string " + v); }
    bool binary(binary_t&) override { return Add("binary"); }
    bool start_object(std::size_t n) override { return Add("{ " + std::to_string(n)); }
    bool key(string_t& v) override { return Add("key " + v); }
    bool end_object() override { return Add("}"); }
    bool start_array(std::size_t n) override { return Add("[ " + std::to_string(n)); }
    bool end_array() override { return Add("]"); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return Add("error");
    }

private:
    bool Add(std::string event) {
        events.push_back(std::move(event));
        return static_cast<int>(events.size()) - 1 != refuseAt_;
    }
    int refuseAt_;
};

}  // namespace citybus::test
