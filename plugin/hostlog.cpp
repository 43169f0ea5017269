#include "plugin/hostlog.h"

#include <cstring>

namespace hostlog {
namespace {

// Bytes of the UTF-8 sequence that starts with lead; 1 for anything else, so
// that text in another 8-bit encoding is never cut further than needed.
int sequenceLength(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// A line cut off at the buffer's end must not end inside a character: the host
// reads the line as UTF-8 and would show the broken tail as a replacement mark.
void dropPartialCharacter(char *buffer, int length)
{
    int start = length;
    while (start > 0 && length - start < 4 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const int lead = start - 1;
    if (lead + sequenceLength(static_cast<unsigned char>(buffer[lead])) > length)
        std::memset(buffer + lead, 0, size_t(length - lead));
}

} // namespace

void compose(char (&buffer)[LineBufferSize], const char *pattern,
             std::initializer_list<const char *> args)
{
    std::memset(buffer, 0, sizeof buffer);
    const int last = LineBufferSize - 1; // keep the terminating zero
    int out = 0;
    bool cut = false;
    auto arg = args.begin();
    for (const char *p = pattern; *p; ++p) {
        if (out >= last) {
            cut = true;
            break;
        }
        if (p[0] == '%' && p[1] == 's') {
            const char *text = (arg != args.end() && *arg) ? *arg : "";
            if (arg != args.end())
                ++arg;
            for (; *text && out < last; ++text)
                buffer[out++] = *text;
            cut = cut || *text;
            ++p;
        } else {
            buffer[out++] = *p;
        }
    }
    if (cut)
        dropPartialCharacter(buffer, out);
}

void logFormatted(const hostapi::HostFunctions &hx, const char *pattern,
                  std::initializer_list<const char *> args)
{
    char buffer[LineBufferSize];
    compose(buffer, pattern, args);
    hx.hxLogText(buffer);
}

} // namespace hostlog
