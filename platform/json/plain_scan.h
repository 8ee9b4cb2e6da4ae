#pragma once
// A quick pass over plain JSON text that hands its events to an nlohmann
// SAX handler, exactly as nlohmann::json::sax_parse would, without
// nlohmann's lexer (which keeps every character twice, for its messages).
//
// "Plain" is what generated documents are made of: strings of printable
// ASCII without escapes, true, false, null and whole numbers up to 18 digits
// without a sign. Anything else (an escape, a byte outside printable ASCII
// in a string, a fraction, an exponent, a sign, a byte-order mark) and any
// text that is not valid JSON end the pass as Unsure: the handler has then
// had part of the events and the caller reads the text again with
// nlohmann::json::sax_parse on a fresh handler, which also says what is
// wrong with it.
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

enum class PlainScan {
    Done,     ///< the whole text was read; the handler accepted every event
    Stopped,  ///< the handler returned false, where sax_parse stops as well
    Unsure,   ///< not plain, or not JSON: read it with sax_parse instead
};

PlainScan ScanPlainJson(std::string_view text, nlohmann::json_sax<nlohmann::json>& sax);

}  // namespace platform
