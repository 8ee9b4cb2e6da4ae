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
#if defined(__SANITIZE_ADDRESS__)
        // The game binaries the tests start read their leak options here.
        setenv("LSAN_OPTIONS", "suppressions=" CITYBUS_TEST_LSAN_SUPPRESSIONS, 0);
        // This toolchain's sanitizer runtime misreads the thread-local block
        // of a library the GL driver loads, and the leak check at exit then
        // crashes ("Tracer caught signal 11"); its blocks are not followed.
        setenv("ASAN_OPTIONS", "intercept_tls_get_addr=0", 0);
#endif
    }
};
const TestEnvironment environment;

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The test program's own leak check, before any constructor runs.
extern "C" const char* __lsan_default_options() { return "suppressions=" CITYBUS_TEST_LSAN_SUPPRESSIONS; }
#endif
