// A plug-in for the host's tests: it reports each call the host makes through
// the host's own log, found by name in the process like any plug-in would.

#include "plugin/hostabi/cvhxplugininterface.h"

#include <dlfcn.h>

namespace {

template<typename Fn>
Fn hostFunction(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

void log(const char *text)
{
    if (auto logText = hostFunction<int (*)(const char *)>("hxLogText"))
        logText(text);
}

class TestPlugin : public CVHXPluginInterface
{
public:
    ~TestPlugin() override { log("TestPlugin> destroyed"); }

    // Refuses hosts before version 2, so that tests can make it fail.
    bool initPlugin() override
    {
        log("TestPlugin> initPlugin");
        int major = 0, minor = 0, patch = 0;
        if (auto version = hostFunction<int (*)(int *, int *, int *)>("hxGetVersionOfCorvanaHX"))
            version(&major, &minor, &patch);
        return major >= 2;
    }

    bool execute() override
    {
        log("TestPlugin> execute");
        return true;
    }
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) CVHXPluginInterface *createPlugin()
{
    log("TestPlugin> createPlugin");
    return new TestPlugin();
}

__attribute__((visibility("default"))) const char *getPluginName()
{
    return "Tester";
}

} // extern "C"
