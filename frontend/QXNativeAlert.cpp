/*
 * Lets callers show a native alert without including the Java bridge.
 */
#include "frontend/QXNativeAlert.h"

#include "frontend/QXNativeAlertAndroid.h"

namespace frontend {

void QXNativeAlert::showAlertBox(const std::string& msg) { QXNativeAlertAndroid::showAlertBox(msg); }

}  // namespace frontend
