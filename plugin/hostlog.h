#pragma once

#include "plugin/hostabi/hostapi.h"

#include <initializer_list>

namespace hostlog {

constexpr int LineBufferSize = 256;

// Composes a log line in a zero-filled buffer of LineBufferSize bytes and hands
// it to hxLogText. The pattern is the program's own; each "%s" takes the next
// argument as plain text (outside text never acts as a pattern), and whatever
// does not fit is cut off.
void logFormatted(const hostapi::HostFunctions &hx, const char *pattern,
                  std::initializer_list<const char *> args);

// The same composition, into a caller's buffer of LineBufferSize bytes.
void compose(char (&buffer)[LineBufferSize], const char *pattern,
             std::initializer_list<const char *> args);

} // namespace hostlog
