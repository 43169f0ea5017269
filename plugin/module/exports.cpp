// The C entry points the host looks up in the plug-in library.

#include "plugin/hostabi/export.h"
#include "plugin/module/weftmap_plugin.h"
#include "plugin/plugininfo.h"

extern "C" {

WEFTMAP_EXPORT CVHXPluginInterface *createPlugin()
{
    return new Weftmap_Plugin();
}

WEFTMAP_EXPORT const char *getPluginName()
{
    return plugininfo::name();
}

WEFTMAP_EXPORT const char *getAuthor()
{
    return plugininfo::author();
}

WEFTMAP_EXPORT const char *getPluginDescription()
{
    return plugininfo::description();
}

WEFTMAP_EXPORT const char *getGUIScript()
{
    return plugininfo::guiScript();
}

WEFTMAP_EXPORT const char *getPluginVersion()
{
    return plugininfo::version();
}

} // extern "C"
