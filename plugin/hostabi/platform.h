#pragma once

// The one place that knows how this system finds modules and symbols (how a
// symbol leaves the plug-in library: export.h).

namespace platform {

using ModuleHandle = void *;
using Symbol = void (*)();

// Name of the host's module in the running process.
const char *hostModuleName();

// The handle of a module that the process has already loaded, or null. Never
// loads the module and keeps no reference to it.
ModuleHandle findLoadedModule(const char *name);

// Address of an exported symbol, or null.
Symbol findSymbol(ModuleHandle module, const char *name);

} // namespace platform
