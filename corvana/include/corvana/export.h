#pragma once

// Symbols that leave the host library: the C host functions and the C++ API
// that the application and the tests use.
#if defined(_WIN32)
#  if defined(CORVANA_BUILDING_HOST)
#    define CORVANA_EXPORT __declspec(dllexport)
#  else
#    define CORVANA_EXPORT __declspec(dllimport)
#  endif
#else
#  define CORVANA_EXPORT __attribute__((visibility("default")))
#endif
