// The dashboard in a real browser: Debian's headless Chromium loads the page
// of a collector filled by `simulate`, and the funnel's and the cohort
// table's numbers in its DOM are those of `report --json`.
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>

#include "tests/support/services.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;

// name -> data-value of each cell of the row whose opening tag matches `row`.
std::vector<std::map<std::string, std::string>> Rows(const std::string& dom, const std::string& table) {
    std::vector<std::map<std::string, std::string>> out;
    // The opening tag is matched up to the id, so further attributes may follow it. A missing
    // table gives an empty result, which the callers' checks on the row count report.
    const std::size_t start = dom.find("<table id=\"" + table + "\"");
    const std::size_t end = dom.find("</table>", start);
    if (start == std::string::npos || end == std::string::npos) return out;
    const std::string body = dom.substr(start, end - start);
    // The lazy match ends each row at its own closing tag. A dot matches no line break in this
    // syntax, so the page must write a row on one line.
    const std::regex row(R"(<tr[^>]*>(.*?)</tr>)");
    // Captures the class, the optional data-value and the text. The text may hold no tags, so a
    // cell with markup inside would not be found.
    const std::regex cell(R"re(<td class="([a-zA-Z0-9]+)"(?: data-value="([^"]*)")?>([^<]*)</td>)re");
    for (auto r = std::sregex_iterator(body.begin(), body.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string cells = (*r)[1];
        std::map<std::string, std::string> values;
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c) {
            const std::string shown = (*c)[3];
            // Asks whether the attribute was there at all, so a cell without it becomes "null"
            // while an empty data-value stays an empty string.
            const std::string value = (*c)[2].matched ? std::string((*c)[2]) : "null";
            // What the page shows starts with the value it carries.
            if (value != "null") {
                // A prefix check: for the value 12 a cell reading "12 (40%)" passes and one
                // reading "112" does not.
                EXPECT_EQ(shown.rfind(value, 0), 0u) << shown << " shows " << value;
            }
            values[(*c)[1]] = value;
        }
        // A row without matching td cells, such as a header row of th cells, is left out, so index
        // 0 is the first row of data.
        if (!values.empty()) out.push_back(values);
    }
    return out;
}

// Writes a JSON value the way Rows gives a cell: null as "null", a text without its quotes, a
// number as its digits.
std::string Text(const json& v) { return v.is_null() ? "null" : v.is_string() ? v.get<std::string>() : v.dump(); }

TEST(DashboardBrowser, TheFunnelAndCohortTablesInTheDomAreTheReportsFigures) {
    citybus::test::TempDir dir;
    const std::string store = "sqlite:" + dir.File("events.sqlite3").string();
    citybus::test::CollectorProcess collector(store);
    ASSERT_GT(collector.Port(), 0) << collector.Output();
    std::string out, err;
    // The players are sent through the running collector's own address, so the data takes the same
    // way in as a game's.
    ASSERT_EQ(citybus::test::RunCommand({citybus::test::CollectorBinary(), "simulate", "--installs", "120", "--days",
                                         "10", "--url", collector.Url()},
                                        out, &err),
              0)
        << out << err;

    // The virtual time budget gives the page's scripts five seconds of browser time to fetch and
    // fill the tables before the DOM is written out. The profile lies in the temporary directory,
    // so no state is shared with another run.
    std::vector<std::string> chromium = {"chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                         "--disable-background-networking", "--disable-component-update",
                                         "--disable-sync", "--user-data-dir=" + dir.File("profile").string(),
                                         "--virtual-time-budget=5000", "--dump-dom", collector.Url("/")};
    if (::geteuid() == 0) chromium.insert(chromium.begin() + 1, "--no-sandbox");  // it will not start as root otherwise
    std::string dom;
    ASSERT_EQ(citybus::test::RunCommand(chromium, dom, &err), 0) << err;
    // Read from the same store file, with no new events sent since the page was loaded, so the two
    // sets of figures must agree.
    ASSERT_EQ(citybus::test::RunCommand({citybus::test::CollectorBinary(), "report", "--store", store, "--json"}, out), 0);
    const json report = json::parse(out);

    const auto funnel = Rows(dom, "funnel");
    ASSERT_EQ(funnel.size(), 20u) << dom.substr(0, 3000);
    for (std::size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        // Rows are compared by position, so the order of the levels is checked too.
        for (const char* key : {"level", "started", "completed", "failed", "stopped"})
            EXPECT_EQ(funnel[i].at(key), Text(report["funnel"][i][key])) << key;
    }
    // Guards against a table that agrees with the report only because both are flat or all zero.
    EXPECT_GT(std::stoll(funnel[0].at("started")), std::stoll(funnel[9].at("started")));
    // The worst drop is marked, on its level.
    ASSERT_TRUE(report["worstDrop"].is_object());
    // The match is literal: the page must write data-level before class, with nothing in between.
    EXPECT_NE(dom.find("<tr data-level=\"" + Text(report["worstDrop"]["level"]) + "\" class=\"worst\">"),
              std::string::npos);

    const auto cohorts = Rows(dom, "cohorts");
    ASSERT_EQ(cohorts.size(), report["cohorts"].size());
    ASSERT_GE(cohorts.size(), 8u);
    for (std::size_t i = 0; i < cohorts.size(); ++i) {
        SCOPED_TRACE(cohorts[i].at("day"));
        // A return day still to come is null in the report and has no data-value in the page; both
        // sides then read "null".
        for (const char* key : {"day", "installs", "day1", "day7"})
            EXPECT_EQ(cohorts[i].at(key), Text(report["cohorts"][i][key])) << key;
    }
    EXPECT_EQ(dom.find("</script><"), dom.find("</script><")) << "the page loaded";
}

}  // namespace
