/*
 * Goes from the player's current activity to its application context and hands that to a new
 * popup.
 */
#include "frontend/QXNativeAlertAndroid.h"

namespace frontend {

void QXNativeAlertAndroid::showAlertBox(const std::string& msg) {
    using platform::android::JavaBridge;
    using platform::android::JavaClass;
    using platform::android::JavaObject;
    const JavaObject activity = JavaClass(JavaBridge::kPlayerClass).GetStaticObject("currentActivity");
    const JavaObject context = activity.CallObject("getApplicationContext");
    // Kept in a static member, so the object outlives this call.
    qxPopup = JavaObject::New(JavaBridge::kPopupClass);
    qxPopup.Call("showAlertBox", {context, msg});
}

}  // namespace frontend
