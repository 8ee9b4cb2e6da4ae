#pragma once
// The install identifier: a pseudonym of one installation, so a collector
// can group sessions by player. It is random (never derived from the
// machine, the user or anything else about them), made once per data folder
// and kept there in the file "install_id" (32 lowercase hex digits and a
// line break).
//
// What it reads from outside: that file. One that does not hold a well-formed
// identifier is replaced by a new identifier, with one warning line. Two
// games sharing the folder agree on one identifier: the first written wins.
// A folder that cannot be written gives an identifier for this run only,
// with one warning line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// 32 random lowercase hex digits (the install and session identifiers).
std::string RandomHexId();

class InstallId {
public:
    static constexpr const char* kFileName = "install_id";

    /// True for 32 lowercase hex digits.
    static bool IsWellFormed(std::string_view id);
    /// The folder's identifier, made and stored there on first use.
    static std::string ForDataFolder(const std::filesystem::path& dataDir);
    /// The folder's identifier if it has a well-formed one; nothing is
    /// written.
    static std::optional<std::string> Read(const std::filesystem::path& dataDir);
};

}  // namespace platform
