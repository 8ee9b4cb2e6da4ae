#include "app/collector/dashboard_page.h"

#include <string_view>

namespace app::collector {

extern const std::string_view kDashboardHtml;  // dashboard/index.html, made by the build

std::string DashboardPage(const std::string& figuresJson) {
    // Inside <script>, "<" could end the element early ("</script>" in an
    // event name): JSON may write it as \u003c, and so it does here.
    std::string safe;
    safe.reserve(figuresJson.size());
    for (const char c : figuresJson) {
        if (c == '<') safe += "\\u003c";
        else safe += c;
    }
    const std::string_view marker = "@FIGURES@";
    std::string page(kDashboardHtml);
    const std::size_t at = page.find(marker);
    if (at != std::string::npos) page.replace(at, marker.size(), safe);
    return page;
}

}  // namespace app::collector
