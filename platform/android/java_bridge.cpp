/*
 * Answers Java-style calls from a table of C++ callbacks keyed by class name. JavaObject and
 * JavaClass hold little more than a name and look the definition up when used; a failure becomes
 * one error line and a null value. The table is created on first use together with the built-in
 * classes, whose popup method records and logs its message and then builds a modal dialog from UI
 * objects. There is no locking, so everything has to run on one thread.
 */
#include "platform/android/java_bridge.h"

#include <map>

#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/navigation.h"
#include "platform/ui/ui.h"

namespace platform::android {
namespace {

constexpr const char* kActivityClass = "org.citybus.platform.PlayerActivity";
constexpr const char* kContextClass = "org.citybus.platform.ApplicationContext";
constexpr int kDialogSortingOrder = 2000;  // above the ad sandbox's overlay

struct Registry {
    std::map<std::string, JavaClassDefinition> classes;
    std::vector<std::string> alerts;
    bool builtIns = false;
};

void RegisterBuiltIns(Registry& r);

// A function-local static, so it is ready whenever it is first asked for, even during the start-up
// of other statics. Since RegisterClass comes through here too, the built-ins are in place first
// and a caller's definition of the same name replaces them for good.
Registry& Classes() {
    static Registry r;
    if (!r.builtIns) {
        // Set before the call, so that a nested Classes() would return the table instead of
        // registering again.
        r.builtIns = true;
        RegisterBuiltIns(r);
    }
    return r;
}

// The pointer leads into a std::map and stays valid while other classes are added. Registering the
// same name again overwrites the definition it points to.
const JavaClassDefinition* Find(const std::string& name) {
    Registry& r = Classes();
    const auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : &it->second;
}

// Runs no constructor callback, so it also serves classes that scripts cannot construct, such as
// the activity. Each result is a new identity, because JavaObject compares instances and not
// names.
JavaObject Make(const std::string& className) {
    auto instance = std::make_shared<detail::JavaInstance>();
    instance->className = className;
    return JavaObject(std::move(instance));
}

// ---- The modal dialog -------------------------------------------------------

GameObject* Widget(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    // One point serves as both anchors and as the pivot, so `position` is the distance between
    // that point of the widget and the same point of its parent. The OK button, with {1, 0} and
    // {-20, 16}, is thereby set in from a corner of the box.
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return go;
}

void ShowDialog(const std::string& message) {
    // Without an engine there is nothing to build the dialog in; the caller has recorded and
    // logged the message by then.
    if (!Engine::Current()) return;
    GameObject* root = GameObject::Create("QXNativePopup");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>()->sortingOrder = kDialogSortingOrder;
    // The dialog has to outlive a scene change, as only its OK button takes it away.
    DontDestroyOnLoad(root);
    GameObject* dim = GameObject::Create("Dim", root->transform());
    dim->AddComponent<RectTransform>()->SetStretch();
    auto* shade = dim->AddComponent<Image>();
    shade->color = {0, 0, 0, 0.55f};
    shade->raycastTarget = true;  // modal: nothing under it takes a click
    GameObject* box = Widget(dim, "Box", {0.5f, 0.5f}, {0, 0}, {640, 210});
    auto* panel = box->AddComponent<Image>();
    panel->color = {0.97f, 0.97f, 0.98f, 1};
    panel->raycastTarget = true;
    auto* text = Widget(box, "Message", {0.5f, 1}, {0, -28}, {580, 100})->AddComponent<Text>();
    text->text = message;
    text->fontSize = 28;
    text->alignment = Text::Align::UpperLeft;
    text->color = {0.13f, 0.13f, 0.15f, 1};
    text->raycastTarget = false;
    GameObject* ok = Widget(box, "OKButton", {1, 0}, {-20, 16}, {150, 64});
    auto* okImage = ok->AddComponent<Image>();
    okImage->color = {0.97f, 0.97f, 0.98f, 1};
    auto* button = ok->AddComponent<Button>();
    button->targetGraphic = okImage;
    // Each dialog captures its own root, so with two alerts open each OK closes its own. The Ref
    // is tested first because the root may be gone by the time the listener runs.
    button->AddListener("QXNativePopup.dismiss()", [dialog = Ref<GameObject>(root)] {
        if (dialog) {
            // Gone from the screen (and from the keys) now, destroyed at the frame's end.
            dialog->SetActive(false);
            Object::Destroy(dialog.Get());
        }
    });
    // Modal for the keys too: Enter, Backspace, Escape and pad B press OK,
    // nothing under the dialog hears them.
    auto* screen = dim->AddComponent<NavigationScreen>();
    screen->firstSelected = button;
    screen->backButton = button;
    screen->modal = true;
    auto* label = Widget(ok, "Label", {0.5f, 0.5f}, {0, 0}, {150, 64})->AddComponent<Text>();
    label->text = "OK";
    label->fontSize = 28;
    label->bold = true;
    label->color = {0.0f, 0.47f, 0.42f, 1};
    // The label covers the button, so it must let clicks through to the image beneath.
    label->raycastTarget = false;
}

void RegisterBuiltIns(Registry& r) {
    // One instance of each for the whole run, so that repeated lookups give objects that compare
    // equal. Being static, they can be used in the callbacks without a capture.
    static const JavaObject activity = Make(kActivityClass);
    static const JavaObject context = Make(kContextClass);

    JavaClassDefinition player;
    player.staticFields.emplace_back("currentActivity", [] { return JavaValue(activity); });
    r.classes[JavaBridge::kPlayerClass] = std::move(player);

    JavaClassDefinition activityClass;
    activityClass.methods.emplace_back(
        "getApplicationContext",
        [](detail::JavaInstance&, const std::vector<JavaValue>& args, std::string& error) -> JavaValue {
            if (!args.empty()) {
                error = "takes no arguments";
                return {};
            }
            return context;
        });
    r.classes[kActivityClass] = std::move(activityClass);
    // Empty but registered: the name is found, while New refuses it for want of a constructor.
    r.classes[kContextClass] = JavaClassDefinition{};

    JavaClassDefinition popup;
    popup.construct = [](detail::JavaInstance&, const std::vector<JavaValue>& args, std::string& error) {
        if (args.empty()) return true;
        error = "has only a constructor without arguments";
        return false;
    };
    popup.methods.emplace_back(
        "showAlertBox", [](detail::JavaInstance&, const std::vector<JavaValue>& args, std::string& error) -> JavaValue {
            // The count is checked before indexing. get_if matches the exact kind without
            // converting, so an int in place of the message is refused.
            const JavaObject* ctx = args.size() == 2 ? std::get_if<JavaObject>(&args[0]) : nullptr;
            const std::string* message = args.size() == 2 ? std::get_if<std::string>(&args[1]) : nullptr;
            if (!ctx || ctx->IsNull() || ctx->ClassName() != kContextClass || !message) {
                // A text in `error` is what marks a method call as failed; the null returned with
                // it would also be the result of a method that returns nothing.
                error = "takes (Context, String)";
                return {};
            }
            Classes().alerts.push_back(*message);
            Debug::Log("Alert dialog: " + *message);
            ShowDialog(*message);
            return {};
        });
    r.classes[JavaBridge::kPopupClass] = std::move(popup);
}

// Lists kinds and not values: the arguments 5 and null give "(int, null)".
std::string ArgumentList(const std::vector<JavaValue>& args) {
    std::string out;
    for (const JavaValue& a : args) out += (out.empty() ? "" : ", ") + JavaTypeName(a);
    return "(" + out + ")";
}

}  // namespace

std::string JavaTypeName(const JavaValue& value) {
    // The numbers follow the order of the alternatives in JavaValue, so a change there must be
    // repeated here.
    switch (value.index()) {
        case 0: return "null";
        case 1: return "boolean";
        case 2: return "int";
        case 3: return "double";
        case 4: return "String";
        default: {
            const JavaObject& o = std::get<JavaObject>(value);
            return o.IsNull() ? "null" : o.ClassName();
        }
    }
}

JavaObject JavaObject::New(const std::string& className, const std::vector<JavaValue>& args) {
    const JavaClassDefinition* def = Find(className);
    if (!def) {
        Debug::LogError("Java bridge: no class " + className);
        return {};
    }
    if (!def->construct) {
        Debug::LogError("Java bridge: " + className + " cannot be constructed");
        return {};
    }
    JavaObject object = Make(className);
    std::string error;
    // The instance exists before its constructor callback runs, so the callback can fill in its
    // state; on refusal it is simply let go.
    if (!def->construct(*object.instance_, args, error)) {
        Debug::LogError("Java bridge: new " + className + ArgumentList(args) + ": " + error);
        return {};
    }
    return object;
}

const std::string& JavaObject::ClassName() const {
    // Gives the null object something lasting to return a reference to.
    static const std::string none;
    return instance_ ? instance_->className : none;
}

JavaValue JavaObject::Call(const std::string& method, const std::vector<JavaValue>& args) const {
    if (!instance_) {
        Debug::LogError("Java bridge: " + method + " called on a null object");
        return {};
    }
    const JavaClassDefinition* def = Find(instance_->className);
    if (def) {
        // The first entry with the name decides, so there are no overloads; the callback checks
        // its own arguments. A refusal reads like "getApplicationContext(int) takes no arguments",
        // after the class name.
        for (const auto& [name, fn] : def->methods) {
            if (name != method) continue;
            std::string error;
            JavaValue result = fn(*instance_, args, error);
            if (!error.empty()) {
                Debug::LogError("Java bridge: " + instance_->className + "." + method + ArgumentList(args) + " " + error);
                return {};
            }
            return result;
        }
    }
    Debug::LogError("Java bridge: no method " + method + " in " + instance_->className);
    return {};
}

JavaObject JavaObject::CallObject(const std::string& method, const std::vector<JavaValue>& args) const {
    JavaValue v = Call(method, args);
    // The copy shares the instance, so it refers to the same Java object.
    if (auto* o = std::get_if<JavaObject>(&v)) return *o;
    return {};
}

JavaClass::JavaClass(std::string className) : name_(std::move(className)) {
    // Decided once: a class registered later stays unknown to this object. The error is logged
    // here, and GetStatic then returns null without a second line.
    exists_ = Find(name_) != nullptr;
    if (!exists_) Debug::LogError("Java bridge: no class " + name_);
}

bool JavaClass::Exists() const { return exists_; }

JavaValue JavaClass::GetStatic(const std::string& field) const {
    if (const JavaClassDefinition* def = exists_ ? Find(name_) : nullptr) {
        for (const auto& [name, fn] : def->staticFields)
            if (name == field) return fn();
        Debug::LogError("Java bridge: no static field " + field + " in " + name_);
    }
    return {};
}

JavaObject JavaClass::GetStaticObject(const std::string& field) const {
    JavaValue v = GetStatic(field);
    if (auto* o = std::get_if<JavaObject>(&v)) return *o;
    return {};
}

void JavaBridge::RegisterClass(const std::string& name, JavaClassDefinition definition) {
    // Existing objects keep only their class name, so their next call already uses the new
    // definition.
    Classes().classes[name] = std::move(definition);
}

bool JavaBridge::HasClass(const std::string& name) { return Find(name) != nullptr; }

// This is the live list, so a later alert shows up in it and may invalidate iterators held by the
// caller.
const std::vector<std::string>& JavaBridge::alerts() { return Classes().alerts; }

}  // namespace platform::android
