#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using platform::Resources;

// The folder the build embeds, in the source tree the build came from
// (__FILE__ may be relative to the build folder: ccache's base_dir makes it so).
std::filesystem::path ResourceFolder() {
    const char* source = std::getenv("CITYBUS_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "assets" / "resources";
}

TEST(Resources, EveryFileOfTheResourceFolderIsEmbeddedByteForByte) {
    const auto folder = ResourceFolder();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        // The lookup name is the path below the folder, without its extension and with forward
        // slashes, so AdsData.json is asked for as "AdsData".
        auto name = std::filesystem::relative(entry.path(), folder);
        name.replace_extension();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};

        const auto text = Resources::LoadText(name.generic_string());
        ASSERT_TRUE(text.has_value()) << name;
        EXPECT_EQ(*text, bytes) << name;
    }
    // The two documents the ads and analytics fall-backs read.
    EXPECT_TRUE(Resources::LoadText("AdsData").has_value());
    EXPECT_TRUE(Resources::LoadText("AnalyticsData").has_value());
}

TEST(Resources, UnknownNamesGiveNothing) {
    // Lookups match exactly: a kept extension, other letter case or a folder prefix each miss.
    for (const char* name : {"", "Missing", "AdsData.json", "adsdata", "resources/AdsData"})
        EXPECT_FALSE(Resources::LoadText(name).has_value()) << name;
}

}  // namespace
