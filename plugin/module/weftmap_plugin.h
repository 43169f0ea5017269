#pragma once

#include "plugin/hostabi/export.h"
#include "plugin/hostboundplugin.h"

#include <QPointer>

class Weftmap;

// The plug-in object: binds the host and opens the main dialog, which reaches
// the host back through it (as the HostBoundPlugin it derives from).
class WEFTMAP_EXPORT Weftmap_Plugin : public HostBoundPlugin
{
public:
    Weftmap_Plugin();
    ~Weftmap_Plugin() override;

    bool execute() override;
    bool initPlugin() override;

    // The open main dialog, or null when none is open.
    Weftmap *dialog() const;

private:
    QPointer<Weftmap> mainDialog;
};
