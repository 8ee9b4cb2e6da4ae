#pragma once
// Scenes: a named set of root objects, built in code by a registered builder.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"

namespace platform {

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const { return static_cast<int>(roots_.size()); }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

/// Creates the objects of a scene; they are woken after it returns.
using SceneBuilder = std::function<void(Scene&)>;

/// Static facade over the current engine's scenes, as game code calls it.
class SceneManager {
public:
    static void RegisterScene(const std::string& name, SceneBuilder builder);
    /// Applied at the end of the frame; an unknown name is an error line.
    static void LoadScene(const std::string& name);
    static void ReloadActiveScene();
    static Scene& GetActiveScene();
};

/// Moves a root object (or the root of a child's tree) to the scene that
/// survives every load.
void DontDestroyOnLoad(GameObject* object);
inline void DontDestroyOnLoad(Component* c) { DontDestroyOnLoad(c->gameObject()); }

/// The first component of type T on an object active in the hierarchy, in
/// scene order (persistent scene last). Walks the scenes: not for hot paths.
template <class T>
T* FindObjectOfType();
template <class T>
std::vector<T*> FindObjectsOfType();

}  // namespace platform
