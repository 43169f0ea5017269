/*
 * Fills the object's own table of host functions and turns an incomplete host away with one line
 * that names the gaps.
 */
#include "plugin/hostboundplugin.h"

#include <QDebug>
#include <QStringList>

#include <vector>

namespace {

// One line naming what the host lacks: into its log when it has one, else
// to standard error.
void refuseIncompleteHost(const hostapi::HostFunctions &found, const std::vector<const char *> &missing)
{
    QStringList names;
    for (const char *name : missing)
        names << QString::fromLatin1(name);
    // Starts in lower case because both outputs put "this" before it, as in "This host lacks
    // functions Weftmap calls: hxLoadVOIs, hxGetVOI."
    const QString reason = QStringLiteral("host lacks functions Weftmap calls: %1. The plug-in does not start.")
                               .arg(names.join(QStringLiteral(", ")));
    if (found.hxLogText)
        found.hxLogText(QStringLiteral("Plugin> This %1").arg(reason).toUtf8().constData());
    else
        qWarning().noquote() << QStringLiteral("Weftmap: this %1").arg(reason);
}

} // namespace

HostBoundPlugin::HostBoundPlugin() = default;

HostBoundPlugin::~HostBoundPlugin() = default;

bool HostBoundPlugin::bindHost()
{
    std::vector<const char *> missing;
    if (hostapi::bindHostFunctions(bound, &missing))
        return true;
    if (!missing.empty())
        refuseIncompleteHost(bound, missing);
    // Comes after the report, which may still need the bound hxLogText; from here on host() hands
    // out an empty table.
    bound = hostapi::HostFunctions();
    hostapi::releaseHostFunctions();
    return false;
}
