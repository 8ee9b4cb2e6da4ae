/*
 * Gives objects their identity, a life block that tells weak handles when they are gone, and a
 * readable type name.
 */
#include "platform/core/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/engine.h"

namespace platform {
namespace {
uint64_t g_nextInstanceId = 1;
}

Object::Object() : life_(new detail::LifeBlock{this, 1}), id_(g_nextInstanceId++) {}

Object::~Object() {
    // Cleared first, so a surviving Ref reads null; the block itself stays until the last Ref lets
    // go.
    life_->object = nullptr;
    if (--life_->refs == 0) delete life_;
}

std::string Object::GetTypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string full = (status == 0 && demangled) ? demangled.get() : mangled;
    // Strip template arguments, then namespaces: "gameplay::Level" -> "Level".
    if (auto angle = full.find('<'); angle != std::string::npos) full.resize(angle);
    // Arguments must be cut before this: in "a::Box<b::Item>" the last "::" lies inside them and
    // would leave "Item>".
    if (auto colon = full.rfind("::"); colon != std::string::npos) full.erase(0, colon + 2);
    return full;
}

void Object::Destroy(Object* object, float delaySeconds) {
    if (!object) return;
    if (Engine* engine = Engine::Current()) engine->RequestDestroy(object, delaySeconds);
}

}  // namespace platform
