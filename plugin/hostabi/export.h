#pragma once

// How a symbol leaves the plug-in library: the exported functions and classes
// the host looks up, and the span slider's version.

#if defined(_WIN32)
#  if defined(WEFTMAP_BUILDING_PLUGIN)
#    define WEFTMAP_EXPORT __declspec(dllexport)
#  else
#    define WEFTMAP_EXPORT __declspec(dllimport)
#  endif
#else
#  define WEFTMAP_EXPORT __attribute__((visibility("default")))
#endif
