# Writes OUTPUT: the file INPUT as `app::collector::kDashboardHtml`.
file(READ "${INPUT}" _text)
file(WRITE "${OUTPUT}" "// Made by embed_page.cmake from dashboard/index.html.\n#include <string_view>\nnamespace app::collector {\nextern const std::string_view kDashboardHtml;\nconst std::string_view kDashboardHtml = R\"citybus_page(${_text})citybus_page\";\n}  // namespace app::collector\n")
