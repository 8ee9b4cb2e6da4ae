/*
 * Ties a mkdtemp folder's lifetime to one object.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace citybus::test {

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, so this must be writable.
    std::string pattern = "/tmp/citybus-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // With `ec`, a failed removal is ignored, not thrown from the destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace citybus::test
