#pragma once
// The dashboard page, built into the binary from dashboard/index.html. It
// loads nothing from elsewhere: its charts are SVG drawn by its own script
// from the figures (figures.h), which the page carries when served and
// fetches again from /api/report; the live view polls /api/live.
#include <string>

namespace app::collector {

/// The page with `figuresJson` (Figures::ToJson) inside it.
std::string DashboardPage(const std::string& figuresJson);

}  // namespace app::collector
