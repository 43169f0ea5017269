#pragma once

// Symbols that leave the host library (the C host functions and the C++ API
// that the application and the tests use) and the readers' library (the file
// formats, which the host and the plug-in's host-files source share).
#if defined(_WIN32)
#  if defined(CORVANA_BUILDING_HOST)
#    define CORVANA_EXPORT __declspec(dllexport)
#  else
#    define CORVANA_EXPORT __declspec(dllimport)
#  endif
#  if defined(CORVANA_BUILDING_READERS)
#    define CORVANA_READERS_EXPORT __declspec(dllexport)
#  else
#    define CORVANA_READERS_EXPORT __declspec(dllimport)
#  endif
#else
#  define CORVANA_EXPORT __attribute__((visibility("default")))
#  define CORVANA_READERS_EXPORT __attribute__((visibility("default")))
#endif
