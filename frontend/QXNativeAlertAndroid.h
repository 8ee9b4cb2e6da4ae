#pragma once
// The native alert through the Java bridge: the current activity's
// application context, a new popup object of the maker's library, and its
// "showAlertBox"(context, message). The bridge reports what fails (a
// missing class or method) in its own error lines; nothing comes back.
#include <string>

#include "platform/android/java_bridge.h"

namespace frontend {

class QXNativeAlertAndroid {
public:
    /// The popup object of the latest alert; the one before is released.
    static inline platform::android::JavaObject qxPopup;

    static void showAlertBox(const std::string& msg);
};

}  // namespace frontend
