#pragma once

#include "plugin/cvhxplugininterface.h"
#include "plugin/hostapi.h"

#include <QPointer>

class Weftmap;

// The plug-in object. Declared here, beside the host binding it hands out, so
// that the subjects and the dialogs reach the host without depending on the
// object's implementation: that opens the main dialog and lives with the
// entry points in plugin/module/, above the dialog.
class WEFTMAP_EXPORT Weftmap_Plugin : public CVHXPluginInterface
{
public:
    Weftmap_Plugin();
    ~Weftmap_Plugin() override;

    bool execute() override;
    bool initPlugin() override;

    // The bound host functions; every host call of the plug-in goes through here.
    const hostapi::HostFunctions &host() const { return hostapi::hostFunctions(); }

    // The open main dialog, or null when none is open.
    Weftmap *dialog() const;

private:
    QPointer<Weftmap> mainDialog;
};
