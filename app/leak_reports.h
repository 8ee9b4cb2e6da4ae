#pragma once
// Under AddressSanitizer, keeps every shared library loaded until the process
// ends. The software GL driver is unloaded when the window closes, and the
// leak report at exit can then name neither its frames nor its library, so
// the suppressions file (tools/lsan.supp) could not tell its leaks from ours.
// Call it once the window and its GL context exist. Does nothing in other
// builds.
namespace app {

void KeepLibrariesLoadedForLeakReports();

}  // namespace app
