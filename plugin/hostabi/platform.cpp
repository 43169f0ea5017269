/*
 * Finds the host's already loaded module and functions exported from it, through the Win32 loader
 * or dlopen and dlsym: the hostModuleName text goes to findLoadedModule, and the handle it returns
 * goes to findSymbol.
 */
#include "plugin/hostabi/platform.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace platform {

const char *hostModuleName()
{
#if defined(_WIN32)
    return "Corvana.exe";
#else
    return "libcorvana_host.so";
#endif
}

ModuleHandle findLoadedModule(const char *name)
{
#if defined(_WIN32)
    return reinterpret_cast<ModuleHandle>(GetModuleHandleA(name));
#else
    void *handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        // RTLD_NOLOAD still counts a reference; drop it, the host keeps the module loaded.
        dlclose(handle);
    }
    return handle;
#endif
}

Symbol findSymbol(ModuleHandle module, const char *name)
{
    // Lets a failed findLoadedModule result be passed straight on; with glibc, dlsym would read a
    // null handle as RTLD_DEFAULT and search the whole process.
    if (!module)
        return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<Symbol>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return reinterpret_cast<Symbol>(dlsym(module, name));
#endif
}

} // namespace platform
