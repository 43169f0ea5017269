#include "dialog/weftmap.h"

#include "plugin/settings.h"

Weftmap::Weftmap(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Weftmap"));
    setWindowTitle(tr("Weftmap Plugin"));
    resize(533, 740);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    loadSettings();
}

Weftmap::~Weftmap()
{
    pluginObject = nullptr;
}

void Weftmap::setPlugin(Weftmap_Plugin *plugin)
{
    pluginObject = plugin;
}

Weftmap_Plugin *Weftmap::plugin() const
{
    return pluginObject;
}
