// stb_image's implementation, from Debian's unmodified header, compiled into
// the picture fuzz target (see picture.cpp). libstb.so is built from the
// same header with every optional macro unset, as here; the executable's
// definitions take precedence over the shared library's.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
