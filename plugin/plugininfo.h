#pragma once

// The texts the host reads through the exported functions.
namespace plugininfo {
const char *name();
const char *author();
const char *description();
const char *guiScript();
const char *version();
} // namespace plugininfo
