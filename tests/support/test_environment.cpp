// Compiled into every test program: the environment the tests read, with
// defaults from the build, so that a test runs the same under ctest and when
// its program is started by hand. Values already set win.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("CITYBUS_BUILD_DIR", CITYBUS_TEST_BUILD_DIR, 0);
        setenv("CITYBUS_SOURCE_DIR", CITYBUS_TEST_SOURCE_DIR, 0);
        setenv("CITYBUS_BIN", CITYBUS_TEST_BIN, 0);
        // No sound card in CI; SDL's dummy driver keeps the audio path running.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};
const TestEnvironment environment;

}  // namespace
