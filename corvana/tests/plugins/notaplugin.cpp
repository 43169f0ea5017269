// A library in the plug-in folder that is no plug-in: it has no createPlugin.

extern "C" __attribute__((visibility("default"))) const char *getPluginName()
{
    return "Not a plug-in";
}
