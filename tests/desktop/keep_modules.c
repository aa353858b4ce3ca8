/* Preloaded into the game under test only: keeps every shared library
   loaded until the process ends, so LeakSanitizer can name the library an
   allocation came from (Mesa unloads its driver when the display closes). */
#include <dlfcn.h>

int dlclose(void* handle) {
  (void)handle;
  return 0;
}
