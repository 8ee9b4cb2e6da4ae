/*
 * Shows a fixed test message by calling the Android alert class directly.
 */
#include "frontend/QXNativePopup_Example.h"

#include "frontend/QXNativeAlertAndroid.h"

namespace frontend {

void QXNativePopup_Example::showPopup() { QXNativeAlertAndroid::showAlertBox("This is a test message from QXNativePopup."); }

}  // namespace frontend
