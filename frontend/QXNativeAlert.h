#pragma once
// A message in a native alert dialog, shown by the maker's popup library.
#include <string>

namespace frontend {

class QXNativeAlert {
public:
    /// Forwards to QXNativeAlertAndroid::showAlertBox.
    static void showAlertBox(const std::string& msg);
};

}  // namespace frontend
