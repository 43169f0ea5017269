#pragma once

#include "plugin/cvhxplugininterface.h"
#include "plugin/hostapi.h"

#include <QPointer>

class Weftmap;

class WEFTMAP_EXPORT Weftmap_Plugin : public CVHXPluginInterface
{
public:
    Weftmap_Plugin();
    ~Weftmap_Plugin() override;

    bool execute() override;
    bool initPlugin() override;

    // The bound host functions; every host call of the plug-in goes through here.
    const hostapi::HostFunctions &host() const;

    // The open main dialog, or null when none is open.
    Weftmap *dialog() const;

private:
    QPointer<Weftmap> mainDialog;
};
