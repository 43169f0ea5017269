#include "plugin/hostlog.h"

#include <cstring>

namespace hostlog {

void compose(char (&buffer)[LineBufferSize], const char *pattern,
             std::initializer_list<const char *> args)
{
    std::memset(buffer, 0, sizeof buffer);
    const int last = LineBufferSize - 1; // keep the terminating zero
    int out = 0;
    auto arg = args.begin();
    for (const char *p = pattern; *p && out < last; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            const char *text = (arg != args.end() && *arg) ? *arg : "";
            if (arg != args.end())
                ++arg;
            for (; *text && out < last; ++text)
                buffer[out++] = *text;
            ++p;
        } else {
            buffer[out++] = *p;
        }
    }
}

void logFormatted(const hostapi::HostFunctions &hx, const char *pattern,
                  std::initializer_list<const char *> args)
{
    char buffer[LineBufferSize];
    compose(buffer, pattern, args);
    hx.hxLogText(buffer);
}

} // namespace hostlog
