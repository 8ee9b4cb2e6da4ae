// `citybus lint`: files and maker's folders in, findings out.
#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "ads/CrossPromotionServerController.h"
#include "ads/PackageIdentifier.h"
#include "app/lint/lint.h"
#include "platform/json/json.h"

namespace app::lint {
namespace {

namespace fs = std::filesystem;
using platform::Finding;

// The JSON documents directly in `dir`, in name order.
std::vector<fs::path> Documents(const fs::path& dir) {
    // A folder that is missing or cannot be opened gives an empty list, because the error code
    // stops the loop at once, so callers need not check for it.
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && !it->is_directory(ec)) out.push_back(it->path());
    // Directory order is unspecified, so without the sort the reports could come out in a
    // different order on another machine.
    std::sort(out.begin(), out.end());
    return out;
}

// The promotion list's pictures, decoded as the game decodes what it
// downloads, with the bounds it holds them to; each file judged once, at the
// first place in the list that asks for it. The pictures of an identifier
// are asked for by the folder's applications (those with a document here)
// in its group, never by itself; a folder without documents is taken to
// serve every application. Within a group the game loads the first
// applications only, and each list's pictures up to its budget.
void CheckPictures(const fs::path& crossPromotion, const std::string& listText, const std::set<std::string>& apps,
                   FileReport& report) {
    using Controller = ads::CrossPromotionServerController;
    const platform::JsonDocument list = platform::JsonDocument::Parse(listText);
    if (!list.IsValid()) return;
    // What is known of one picture file, kept across groups. `bytes` is its decoded size, 0 when
    // the file failed; `reported` keeps a failure from being told again for each group that names
    // it.
    struct Picture {
        std::string why;  // empty: the game shows it
        std::size_t bytes = 0;
        bool reported = false;
    };
    std::map<std::string, Picture> pictures;  // by file name
    // A kind's position here is also its index in `held` and `full` below, and the inner loop runs
    // to 2, so a third kind needs those changed too.
    const struct {
        const char* folder;
        const char* extension;
        const char* line;
        const char* loses;
        Controller::PictureSlot slot;
        const char* list;
    } kinds[] = {{"Icons/", ".png", "Load Cross Promo Icon Error: ", "no icon for it", Controller::PictureSlot::Icon,
                  "icon"},
                 {"Interstitials/", ".jpg", "LoadInterstitials: ", "no QXAds interstitial picture for it",
                  Controller::PictureSlot::FullScreen, "full-screen picture"}};
    for (const char* group : Controller::kGroupNames) {
        const platform::JsonValue entries = list.Root()[group];
        if (!entries.IsArray()) continue;
        const std::vector<platform::JsonValue> elements = entries.Elements();
        std::set<std::string> readers;
        for (const platform::JsonValue& e : elements)
            if (e.IsString() && apps.count(e.Text())) readers.insert(e.Text());
        // Declared inside the group loop, because the limit on applications and both budgets start
        // anew with each group, while `pictures` lives on.
        std::size_t promoted = 0;
        std::size_t held[2] = {0, 0};
        bool full[2] = {false, false};
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // Only identifiers the game would download reach a file name.
            const std::string id = elements[i].IsString() ? elements[i].Text() : std::string();
            if (!ads::IsPackageIdentifier(id)) continue;
            // count(id) is 0 or 1, so this asks whether some reader other than `id` is left. With
            // readers {a, b}, a is asked for (2 > 1); with only {a}, a is not (1 > 1) but c is (1
            // > 0); with no readers nothing is (0 > 0).
            const bool asked = apps.empty() || readers.size() > readers.count(id);
            if (!asked) continue;
            // Counted after the two skips above, so an entry that is no identifier, or one nobody
            // asks for, uses up none of the places.
            if (++promoted > Controller::kMaxPromotedApps) break;  // ReadPromotionList says so
            // `i` counts every element of the array, skipped ones included, so the pointer leads
            // to the entry's real place in the file.
            const std::string at = platform::PointerChild(platform::PointerChild("", group), i);
            for (std::size_t k = 0; k < 2; ++k) {
                const auto& kind = kinds[k];
                const std::string name = std::string(kind.folder) + id + kind.extension;
                // `fresh` is true only the first time a file comes up in the whole list; later
                // mentions reuse the verdict and the decoded size without reading the file again.
                auto [it, fresh] = pictures.try_emplace(name);
                Picture& picture = it->second;
                std::string note;  // what the game makes of a picture it shows
                if (fresh) {
                    std::string bytes;
                    picture.why = ReadFile(crossPromotion / name, bytes);
                    if (picture.why.empty() && bytes.size() > Controller::kMaxDownloadBytes) {
                        picture.why = "is " + std::to_string(bytes.size()) + " bytes, more than the " +
                                      std::to_string(Controller::kMaxDownloadBytes) + " the game downloads";
                    } else if (picture.why.empty()) {
                        const platform::ImageLoadResult decoded = Controller::DecodePicture(bytes, kind.slot);
                        if (!decoded.Ok()) {
                            picture.why = "is no picture the game can decode (" + decoded.error + ")";
                        } else {
                            picture.bytes = decoded.texture->Pixels().size();
                            if (decoded.Scaled())
                                note = "CrossPromotion/" + name + " is " + std::to_string(decoded.sourceWidth) + "x" +
                                       std::to_string(decoded.sourceHeight) + " pixels: the game decodes it at " +
                                       std::to_string(decoded.texture->Width()) + "x" +
                                       std::to_string(decoded.texture->Height()) + " (a " + kind.list +
                                       " takes at most " + std::to_string(Controller::LimitsOf(kind.slot).maxSide) +
                                       " per side and " + std::to_string(Controller::LimitsOf(kind.slot).maxPixels) +
                                       " pixels in all), so most of its download is wasted";
                        }
                    }
                }
                // A failed picture leaves before the budget is touched, so it takes no room from
                // those after it, whether or not its finding was already given.
                if (!picture.why.empty()) {
                    if (!picture.reported)
                        report.findings.push_back({at, "CrossPromotion/" + name + " " + picture.why +
                                                           ": the game logs \"" + kind.line + "...\" and shows " +
                                                           kind.loses});
                    picture.reported = true;
                    continue;
                }
                if (!note.empty()) report.findings.push_back({at, note});
                // Once a picture has gone past the budget, each later one of its kind in this
                // group is left out, even one small enough to fit, and without a finding of its
                // own. The other kind goes on.
                if (full[k]) continue;
                // Reaching the budget exactly still fits. With a budget of 100 and 70 held, a
                // picture of 30 is kept and one of 31 ends the list.
                if (held[k] + picture.bytes > Controller::BudgetOf(kind.slot)) {
                    full[k] = true;
                    report.findings.push_back(
                        {at, std::string("the ") + kind.list + "s of " + group + " up to here take " +
                                 std::to_string(held[k]) + " bytes decoded and this one " +
                                 std::to_string(picture.bytes) + " more, past the " +
                                 std::to_string(Controller::BudgetOf(kind.slot)) +
                                 " a list holds: the game logs \"" + kind.line + "the pictures of " + id +
                                 " and after are skipped...\" and shows none from here on"});
                    continue;
                }
                held[k] += picture.bytes;
            }
        }
    }
}

// A message as one line of plain text: control bytes and bytes outside
// printable ASCII are written as \xNN.
std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, since a plain char may be negative and `c >> 4` would then index outside kHex.
        // The byte 0x1b becomes \x1b: the high half gives 1, the low half b.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

constexpr const char* kUsage =
    "usage: citybus lint [--kind mediation|analytics|crosspromo|level|sandbox|settings] [--json] FILE|FOLDER...\n"
    "  Judges each file with the game's own reader and says, per JSON pointer, what the game will do\n"
    "  with each problem. A folder is read as a maker's folder (AdsMediation/, QXAnalytics/,\n"
    "  CrossPromotion/). Exit code: 0 clean, 1 problems found, 2 a file could not be judged.\n";

}  // namespace

// Mediation documents are reported first, then analytics, then the promotion list, which must come
// last because its picture check needs the applications gathered from the other two.
std::vector<FileReport> LintMakerFolder(const fs::path& root) {
    std::vector<FileReport> reports;
    std::error_code ec;
    const bool any = fs::is_directory(root / "AdsMediation", ec) || fs::is_directory(root / "QXAnalytics", ec) ||
                     fs::is_directory(root / "CrossPromotion", ec);
    // Told through `unreadable`, so a folder of another sort makes the command exit with 2 instead
    // of passing as one without problems.
    if (!any) {
        reports.push_back({root.string(), std::nullopt,
                           "is a folder, but no maker's folder (it has no AdsMediation/, QXAnalytics/ or "
                           "CrossPromotion/)",
                           {}});
        return reports;
    }
    std::set<std::string> apps;
    for (const fs::path& file : Documents(root / "AdsMediation")) {
        reports.push_back(LintFile(file, Kind::Mediation));
        // The file name without its last extension is the identifier: com.citybus.game.json gives
        // com.citybus.game. It counts even when the document itself could not be judged.
        apps.insert(file.stem().string());
    }
    for (const fs::path& file : Documents(root / "QXAnalytics")) {
        reports.push_back(LintFile(file, Kind::Analytics));
        apps.insert(file.stem().string());
    }
    const fs::path list = root / "CrossPromotion" / "MoreApps.json";
    // As soon as the folder exists the list gets a report, so a missing MoreApps.json shows up as
    // a file that could not be judged.
    if (fs::is_directory(root / "CrossPromotion", ec)) {
        FileReport report = LintFile(list, Kind::CrossPromo);
        // LintFile does not hand back the text, so the list is read a second time. The picture
        // findings join the same report, which is therefore moved away only afterwards.
        std::string text;
        // A list the game does not download asks for no picture.
        if (report.unreadable.empty() && ReadFile(list, text).empty() &&
            text.size() <= ads::CrossPromotionServerController::kMaxDownloadBytes)
            CheckPictures(root / "CrossPromotion", text, apps, report);
        reports.push_back(std::move(report));
    }
    return reports;
}

// Appends results to `out` and complaints about the arguments to `err`, and returns the exit code.
// No file is read until all arguments are accepted.
int RunLintCommand(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::optional<Kind> kind;
    bool json = false;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out += kUsage;
            return 0;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--kind") {
            // The bound is tested first, so a trailing --kind does not read past the arguments. An
            // unknown name leaves `kind` empty, which is the same error.
            if (i + 1 >= args.size() || !(kind = KindFromName(args[i + 1]))) {
                err += "citybus lint: --kind needs one of mediation, analytics, crosspromo, level, sandbox, settings\n";
                return 2;
            }
            ++i;
        } else if (a.rfind("--", 0) == 0) {
            err += "citybus lint: unknown option '" + a + "'\n" + kUsage;
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) {
        err += "citybus lint: name at least one file or folder\n" + std::string(kUsage);
        return 2;
    }

    std::vector<FileReport> reports;
    for (const std::string& path : paths) {
        std::error_code ec;
        // With --kind a folder is not expanded but goes to LintFile, which reports it as a folder
        // that could not be judged.
        if (!kind && fs::is_directory(path, ec)) {
            for (FileReport& r : LintMakerFolder(path)) reports.push_back(std::move(r));
        } else {
            reports.push_back(LintFile(path, kind));
        }
    }

    std::size_t problems = 0, unreadable = 0, withProblems = 0;
    for (const FileReport& r : reports) {
        problems += r.findings.size();
        unreadable += r.unreadable.empty() ? 0 : 1;
        withProblems += r.findings.empty() ? 0 : 1;
    }
    if (json) {
        nlohmann::json files = nlohmann::json::array();
        for (const FileReport& r : reports) {
            // `kind` is null for a file that could not be read or told apart. `unreadable` is
            // present only when there is a reason, `findings` always, as an empty array if need
            // be.
            nlohmann::json file = {{"file", r.file}, {"kind", r.kind ? nlohmann::json(KindName(*r.kind)) : nullptr}};
            if (!r.unreadable.empty()) file["unreadable"] = r.unreadable;
            nlohmann::json findings = nlohmann::json::array();
            for (const Finding& f : r.findings) findings.push_back({{"pointer", f.pointer}, {"message", f.message}});
            file["findings"] = std::move(findings);
            files.push_back(std::move(file));
        }
        const nlohmann::json doc = {{"files", std::move(files)}, {"problems", problems}, {"unreadable", unreadable}};
        // Names and texts from the files may hold any bytes.
        out += doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } else {
        for (const FileReport& r : reports) {
            const std::string file = Printable(r.file);
            if (!r.unreadable.empty()) out += file + ": " + Printable(r.unreadable) + "\n";
            for (const Finding& f : r.findings)
                out += file + ": " + (f.pointer.empty() ? std::string() : Printable(f.pointer) + ": ") +
                       Printable(f.message) + "\n";
        }
        // Three reports, one with two findings and one not judged, give "3 files checked: 2
        // problems in 1 file, 1 not judged".
        out += std::to_string(reports.size()) + (reports.size() == 1 ? " file" : " files") + " checked: ";
        if (problems == 0 && unreadable == 0) {
            out += "no problems\n";
        } else {
            out += std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " in " +
                   std::to_string(withProblems) + (withProblems == 1 ? " file" : " files");
            if (unreadable > 0) out += ", " + std::to_string(unreadable) + " not judged";
            out += "\n";
        }
    }
    // A file that could not be judged outweighs findings: with both, the code is 2.
    if (unreadable > 0) return 2;
    return problems > 0 ? 1 : 0;
}

}  // namespace app::lint
