/* Preloaded into the test programs of the sanitizer build (tests/CMakeLists.txt). The GL driver
 * (Mesa's "..._dri.so") is unloaded when the window library closes its display; the blocks its
 * globals still held then look leaked to the leak checker at exit, with frames it can no longer
 * name. Every driver module is opened with RTLD_NODELETE here, so it stays mapped until exit and
 * its blocks stay reachable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

void* dlopen(const char* file, int mode) {
    static void* (*next)(const char*, int) = NULL;
    if (next == NULL) {
        next = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    }
    if (file != NULL && strstr(file, "_dri.so") != NULL) {
        mode |= RTLD_NODELETE;
    }
    return next(file, mode);
}
