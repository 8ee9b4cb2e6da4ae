#pragma once
// Text resources built into the executable. The build embeds every file of
// assets/resources (see cmake/EmbedResources.cmake) and registers it here
// before main runs; the game loads them by name.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Resources {
public:
    /// The text of the resource `name`: the file's name without its last
    /// extension and with its folder below the resource folder ("AdsData" for
    /// AdsData.json, "levels/One" for levels/One.json). Nullopt when there is
    /// none. Case-sensitive.
    static std::optional<std::string> LoadText(std::string_view name);

    /// Adds a resource. `data` must stay valid for the life of the process
    /// (the embedded arrays are static); a second registration of a name
    /// replaces the first. Called by the generated embedding code.
    static void Register(std::string_view name, const char* data, std::size_t size);

    /// Names of all registered resources, sorted.
    static std::vector<std::string> Names();
};

}  // namespace platform
