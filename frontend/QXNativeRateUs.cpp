/*
 * Hands the platform a store link built from the running application's identifier.
 */
#include "frontend/QXNativeRateUs.h"

#include "platform/app/application.h"

namespace frontend {

void QXNativeRateUs::openNativeRateUs() {
    platform::Application::OpenURL("market://details?id=" + platform::Application::identifier());
}

}  // namespace frontend
