#pragma once
// An in-process stand-in for the Java bridge: classes by name with static
// fields, construction and method calls, as the game's native popup uses
// them. Two classes are provided by the platform:
//   "org.citybus.platform.Player"   static field "currentActivity": the
//       activity, whose "getApplicationContext" returns the application
//       context;
//   "com.qx.delmor.qxnativepopup.QXNativePopup"   no-argument constructor;
//       "showAlertBox"(context, message) shows a modal dialog with the
//       message and an OK button (objects under "QXNativePopup") and writes
//       the log line "Alert dialog: <message>".
// A class, field or method the bridge does not have, or arguments of the
// wrong kinds, log one error line naming it and give a null value; nothing
// here throws or crashes. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform::android {

class JavaObject;
/// A Java value: null, a boolean, an int, a double, a string or an object.
using JavaValue = std::variant<std::monostate, bool, int, double, std::string, JavaObject>;

namespace detail {
struct JavaInstance;
}

/// A reference to a Java object; null when it refers to nothing.
class JavaObject {
public:
    JavaObject() = default;
    /// `new className(args...)`; a null object when the class or a matching
    /// constructor does not exist.
    static JavaObject New(const std::string& className, const std::vector<JavaValue>& args = {});

    bool IsNull() const { return !instance_; }
    /// The class's name; empty for a null object.
    const std::string& ClassName() const;
    /// Calls `method` on the object; null for a method that returns nothing
    /// and for any failure (logged).
    JavaValue Call(const std::string& method, const std::vector<JavaValue>& args = {}) const;
    /// Call, as an object (null when the result is not one).
    JavaObject CallObject(const std::string& method, const std::vector<JavaValue>& args = {}) const;

    bool operator==(const JavaObject& other) const { return instance_ == other.instance_; }

    /// For the bridge's own classes.
    explicit JavaObject(std::shared_ptr<detail::JavaInstance> instance) : instance_(std::move(instance)) {}
    const std::shared_ptr<detail::JavaInstance>& instance() const { return instance_; }

private:
    std::shared_ptr<detail::JavaInstance> instance_;
};

/// A class by name, for its static members.
class JavaClass {
public:
    explicit JavaClass(std::string className);
    /// False (and an error line) when the bridge has no such class.
    bool Exists() const;
    const std::string& ClassName() const { return name_; }
    JavaValue GetStatic(const std::string& field) const;
    JavaObject GetStaticObject(const std::string& field) const;

private:
    std::string name_;
    bool exists_ = false;
};

/// A class the bridge provides: how to construct it, its methods and its
/// static fields.
struct JavaClassDefinition {
    using Method = std::function<JavaValue(detail::JavaInstance& self, const std::vector<JavaValue>& args,
                                           std::string& error)>;
    /// Null: the class cannot be constructed. Returns false (with the reason
    /// in `error`) to refuse the arguments.
    std::function<bool(detail::JavaInstance& self, const std::vector<JavaValue>& args, std::string& error)> construct;
    std::vector<std::pair<std::string, Method>> methods;
    std::vector<std::pair<std::string, std::function<JavaValue()>>> staticFields;
};

namespace detail {
/// One Java object: its class and whatever state its class keeps.
struct JavaInstance {
    std::string className;
    std::shared_ptr<void> state;
};
}  // namespace detail

class JavaBridge {
public:
    static constexpr const char* kPlayerClass = "org.citybus.platform.Player";
    static constexpr const char* kPopupClass = "com.qx.delmor.qxnativepopup.QXNativePopup";

    /// Adds (or replaces) a class.
    static void RegisterClass(const std::string& name, JavaClassDefinition definition);
    static bool HasClass(const std::string& name);
    /// Messages shown by QXNativePopup.showAlertBox so far, oldest first.
    static const std::vector<std::string>& alerts();
};

/// The kind of a value for error lines: "null", "boolean", "int", "double",
/// "String" or the object's class name.
std::string JavaTypeName(const JavaValue& value);

}  // namespace platform::android
