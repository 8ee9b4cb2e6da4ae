/*
 * One name-to-text map serves the whole process behind a mutex. Registering stores only a view of
 * the caller's bytes, while loading and listing hand out copies made under the lock.
 */
#include "platform/resources/resources.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    // The transparent comparator lets a lookup take a string_view without building a string, and
    // the map's order is what gives Names its sorting.
    std::map<std::string, std::string_view, std::less<>> entries;
};

// A function-local static: the embedded resources register from static
// initialisers of other translation units, which may run before ours.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void Resources::Register(std::string_view name, const char* data, std::size_t size) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.entries.insert_or_assign(std::string(name), std::string_view(data, size));
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.entries.find(name);
    if (it == registry.entries.end()) return std::nullopt;
    return std::string(it->second);
}

std::vector<std::string> Resources::Names() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<std::string> names;
    for (const auto& [name, text] : registry.entries) names.push_back(name);
    return names;
}

}  // namespace platform
