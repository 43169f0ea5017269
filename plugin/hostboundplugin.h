#pragma once

#include "plugin/hostabi/cvhxplugininterface.h"
#include "plugin/hostabi/export.h"
#include "plugin/hostabi/hostapi.h"

// The plug-in object as the subjects and the dialogs hold it: the host
// functions it has bound, through which every host call of the plug-in goes.
// Weftmap_Plugin (plugin/module/) derives from it and adds the main dialog it
// opens, above the parts that reach the host through here.
class WEFTMAP_EXPORT HostBoundPlugin : public CVHXPluginInterface
{
public:
    // The functions this object has bound; every entry null before bindHost
    // succeeds and after it fails.
    const hostapi::HostFunctions &host() const { return bound; }

    // Binds the host functions (the first step of initPlugin). Fails silently
    // when the host module is not in the process; when the host lacks functions
    // the plug-in calls, says which in the host's log (on standard error when
    // the log is among them). Nothing stays bound after a failure.
    bool bindHost();

protected:
    HostBoundPlugin();
    ~HostBoundPlugin() override;

private:
    hostapi::HostFunctions bound;
};
