#pragma once
// The maker's linter: judges a server document, a level file, an ad sandbox
// file or a settings file with the very readers the game reads them with,
// and says, per JSON pointer, what the game will do with each problem.
//
// lint() never fails and never throws: any byte sequence gives findings (a
// text that is not JSON is one finding, as it is one fall-back in the game).
// The readers it calls write nothing to the log here (the linter installs
// no log sink) and change no game state: each reads into a record of its
// own.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/findings.h"

namespace app::lint {

enum class Kind { Mediation, Analytics, CrossPromo, Level, Sandbox, Settings };

/// "mediation", "analytics", "crosspromo", "level", "sandbox", "settings".
const char* KindName(Kind kind);
std::optional<Kind> KindFromName(std::string_view name);

/// The kind a document's members say it is (a mediation document has
/// "AllEnabled", "AdIDs" or "AdType", ...); failing that, what its place in
/// a maker's folder or its name says ("AdsMediation/<id>.json",
/// "MoreApps.json", "level_07.json", ...). Nothing when neither tells.
std::optional<Kind> DetectKind(std::string_view text, const std::string& fileName = {});

/// Every problem the game's reader of `kind` meets in `text`.
std::vector<platform::Finding> lint(std::string_view text, Kind kind);

/// One file judged.
struct FileReport {
    std::string file;
    /// Nothing when the file could not be read or its kind not told.
    std::optional<Kind> kind;
    /// Why the file could not be judged; empty when it was.
    std::string unreadable;
    std::vector<platform::Finding> findings;
};

/// The whole of `path` in `text`; empty on success, otherwise why not ("is
/// a folder", "is a FIFO, not a regular file", "cannot be read: No such
/// file or directory").
std::string ReadFile(const std::filesystem::path& path, std::string& text);

/// Reads and judges one file: its kind is `kind` when given, else detected.
FileReport LintFile(const std::filesystem::path& file, std::optional<Kind> kind);

/// A maker's folder as citybus-devserver serves it: every document in
/// AdsMediation/ and QXAnalytics/ and CrossPromotion/MoreApps.json, and the
/// pictures the promotion list asks for (Icons/<id>.png,
/// Interstitials/<id>.jpg), each decoded as the game decodes it.
std::vector<FileReport> LintMakerFolder(const std::filesystem::path& root);

/// `citybus lint [--kind K] [--json] FILE|FOLDER...`: prints the findings
/// and returns the exit code: 0 clean, 1 problems found, 2 a file could not
/// be judged (or a bad command line).
int RunLintCommand(const std::vector<std::string>& args, std::string& out, std::string& err);

}  // namespace app::lint
