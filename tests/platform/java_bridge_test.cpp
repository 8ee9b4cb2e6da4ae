// The Java bridge stand-in: the player's activity and its context, the
// native popup class, and calls the bridge does not have.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/android/java_bridge.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace {

using platform::android::JavaBridge;
using platform::android::JavaClass;
using platform::android::JavaObject;
using platform::android::JavaValue;

class JavaBridgeTest : public citybus::test::EngineTest {
protected:
    // Goes from the player class through its static activity to the application context, which
    // showAlertBox takes as first argument. If a step gave null, the popup call would be refused
    // with an error, so the popup test covers this chain too.
    static JavaObject Context() {
        return JavaClass(JavaBridge::kPlayerClass).GetStaticObject("currentActivity").CallObject("getApplicationContext");
    }
};

TEST_F(JavaBridgeTest, ThePopupShowsAModalDialogWithTheMessageAndAnOkButton) {
    JavaObject popup = JavaObject::New(JavaBridge::kPopupClass);
    ASSERT_FALSE(popup.IsNull());
    const JavaValue result = popup.Call("showAlertBox", {Context(), std::string("Level 3 unlocked!")});
    // An empty result stands for a void method and for a failed call alike. Only together with the
    // error count below does it show that the call worked.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result)) << "it returns nothing";
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Error), 0);
    EXPECT_TRUE(log->Contains("Alert dialog: Level 3 unlocked!"));
    // The list of alerts is static and may hold entries from earlier tests, so only its last one
    // is looked at.
    EXPECT_EQ(JavaBridge::alerts().back(), "Level 3 unlocked!");

    // The path names the child objects from the root down, so renaming any object in the dialog
    // breaks these lookups.
    auto* message = platform::GameObject::Find("QXNativePopup/Dim/Box/Message");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetComponent<platform::Text>()->text, "Level 3 unlocked!");
    auto* canvas = platform::GameObject::Find("QXNativePopup")->GetComponent<platform::Canvas>();
    EXPECT_GT(canvas->sortingOrder, 1000) << "over the ads' canvas too";
    ASSERT_TRUE(platform::GameObject::Find("QXNativePopup/Dim/Box/OKButton")->GetComponent<platform::Button>()->Click());
    // One frame is run after the click before the dialog is expected to be gone.
    Frames(1);
    EXPECT_FALSE(platform::GameObject::Find("QXNativePopup")) << "OK dismisses it";
}

TEST_F(JavaBridgeTest, WhatTheBridgeDoesNotHaveIsAnErrorAndNothing) {
    struct Case {
        const char* what;
        // Each call must log exactly one error. Where a row first creates a popup, that step must
        // therefore succeed silently.
        std::function<bool()> call;  // true when the result is null
        const char* error;
    };
    const Case cases[] = {
        {"unknown class", [] { return JavaObject::New("com.example.Missing").IsNull(); },
         "Java bridge: no class com.example.Missing"},
        {"constructor arguments", [] { return JavaObject::New(JavaBridge::kPopupClass, {1}).IsNull(); },
         "Java bridge: new com.qx.delmor.qxnativepopup.QXNativePopup(int): has only a constructor without arguments"},
        {"unknown method",
         [] {
             // Creating the popup works, so the single error comes from the unknown method.
             return std::holds_alternative<std::monostate>(JavaObject::New(JavaBridge::kPopupClass).Call("dismiss"));
         },
         "Java bridge: no method dismiss in com.qx.delmor.qxnativepopup.QXNativePopup"},
        {"wrong arguments",
         [] {
             JavaObject popup = JavaObject::New(JavaBridge::kPopupClass);
             // The context is left out. Arguments are checked by number and type, and the error
             // lists the types that were passed.
             return std::holds_alternative<std::monostate>(popup.Call("showAlertBox", {std::string("no context")}));
         },
         "Java bridge: com.qx.delmor.qxnativepopup.QXNativePopup.showAlertBox(String) takes (Context, String)"},
        {"a null context",
         [] {
             // A default-made JavaObject is null. It has no class to show, so the error prints
             // null in the place of its type.
             JavaObject popup = JavaObject::New(JavaBridge::kPopupClass);
             return std::holds_alternative<std::monostate>(popup.Call("showAlertBox", {JavaObject(), std::string("m")}));
         },
         "showAlertBox(null, String) takes (Context, String)"},
        {"a call on null", [] { return std::holds_alternative<std::monostate>(JavaObject().Call("getApplicationContext")); },
         "Java bridge: getApplicationContext called on a null object"},
        {"unknown static field", [] { return JavaClass(JavaBridge::kPlayerClass).GetStaticObject("currentPlayer").IsNull(); },
         "Java bridge: no static field currentPlayer in org.citybus.platform.Player"},
        {"static of an unknown class", [] { return JavaClass("android.app.Missing").GetStaticObject("x").IsNull(); },
         "Java bridge: no class android.app.Missing"},
    };
    // Taken before the loop because other tests may already have added alerts.
    const size_t alerts = JavaBridge::alerts().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without clearing, the errors of earlier rows would add to the count and could satisfy
        // the text check of a later row.
        log->Clear();
        EXPECT_TRUE(c.call());
        // Stops the test here if nothing was logged, because the failure message below reads the
        // last line of the log.
        ASSERT_EQ(log->CountLevel(platform::LogLevel::Error), 1);
        EXPECT_TRUE(log->Contains(c.error)) << log->Lines().back().message;
    }
    // Two rows call showAlertBox with wrong arguments. They must be refused before anything is
    // recorded or shown.
    EXPECT_EQ(JavaBridge::alerts().size(), alerts);
    EXPECT_FALSE(platform::GameObject::Find("QXNativePopup"));
}

}  // namespace
