#pragma once
// The one logger of the ads, cross-promotion and analytics layer: every line
// names the class it comes from, and one switch silences all of them.
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/core/component.h"
#include "platform/core/debug.h"

namespace analytics {

class QXLogsManager : public platform::Behaviour {
public:
    /// When false, DebugLog and DebugLogError write nothing.
    bool _DebugLog = true;

    /// The logger every call consults, made on first use. A QXLogsManager
    /// placed in a scene is a separate component and does not replace it.
    static QXLogsManager& instance();

    /// Information line "QXLogsManager: <short class of thisClass>: <logstring>".
    /// `thisClass` is the caller (`this`) or its scene object; a null pointer
    /// names its static type.
    template <class T>
    static void DebugLog(const T* thisClass, std::string_view logstring) {
        Write(platform::LogLevel::Info, thisClass, logstring);
    }
    /// Same line as an error; `thisClass` may also be a plain (non-scene) object.
    template <class T>
    static void DebugLogError(const T* thisClass, std::string_view logsstring) {
        Write(platform::LogLevel::Error, thisClass, logsstring);
    }

    /// "QXLogsManager: " + className + ": " + message.
    static std::string FormatLine(std::string_view className, std::string_view message);
    /// Demangled name of `type` without namespaces or template arguments.
    static std::string ShortTypeName(const std::type_info& type);

private:
    template <class T>
    static void Write(platform::LogLevel level, const T* thisClass, std::string_view message) {
        if (!instance()._DebugLog) return;
        platform::Debug::Write(level, FormatLine(ClassNameOf(thisClass), message));
    }
    template <class T>
    static std::string ClassNameOf(const T* thisClass) {
        if (!thisClass) return ShortTypeName(typeid(T));
        if constexpr (std::is_base_of_v<platform::Object, T>)
            return thisClass->GetTypeName();
        else
            return ShortTypeName(typeid(*thisClass));
    }
};

}  // namespace analytics
