/*
 * Marks the component's own object as persistent when it starts.
 */
#include "analytics/QXAllPluginsDonotDestroy.h"

#include "platform/core/scene.h"

namespace analytics {

void QXAllPluginsDonotDestroy::Start() { platform::DontDestroyOnLoad(gameObject()); }

}  // namespace analytics
