/*
 * Returns string literals, so the pointers given to the host stay valid while the library is
 * loaded.
 */
#include "plugin/plugininfo.h"

namespace plugininfo {
const char *name() { return "Weftmap"; }
const char *author() { return "<i>The Weftmap developers</i>"; }
const char *description() { return ""; }
const char *guiScript() { return ""; }
const char *version() { return ""; }
} // namespace plugininfo
