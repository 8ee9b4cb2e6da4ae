/*
 * Builds the text of log lines and holds the function-local logger whose switch the header's
 * templates read before they format anything.
 */
#include "analytics/QXLogsManager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace analytics {

QXLogsManager& QXLogsManager::instance() {
    static QXLogsManager logger;
    return logger;
}

std::string QXLogsManager::FormatLine(std::string_view className, std::string_view message) {
    std::string line = "QXLogsManager: ";
    line.append(className).append(": ").append(message);
    return line;
}

std::string QXLogsManager::ShortTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle hands back a malloc'd buffer, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string full = (status == 0 && demangled) ? demangled.get() : type.name();
    // Template arguments go first: in a::Box<b::Item> the last "::" lies inside the brackets.
    if (auto angle = full.find('<'); angle != std::string::npos) full.resize(angle);
    if (auto colon = full.rfind("::"); colon != std::string::npos) full.erase(0, colon + 2);
    return full;
}

}  // namespace analytics
