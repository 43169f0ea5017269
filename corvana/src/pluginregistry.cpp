/*
 * Finds plug-in libraries in a folder and runs them by name. scan loads each library, looks up its
 * entry points and keeps an entry, but creates no plug-in object. run creates and initialises the
 * object at the first request and reuses it afterwards, so scan has to come before run. Problems
 * are written to the host's log and do not stop a scan.
 */
#include "corvana/pluginregistry.h"
#include "corvana/host.h"

// The plug-in kit's interface: the host calls createPlugin and the virtual
// operations, nothing else of the plug-in.
#include "plugin/hostabi/cvhxplugininterface.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace corvana {

PluginRegistry::PluginRegistry() = default;

PluginRegistry::~PluginRegistry()
{
    // Objects never created are null, which delete accepts. They go before the entries and their
    // QLibrary members, and destroying a QLibrary does not unload it, so the plug-in's destructor
    // code is still mapped here.
    for (auto &entry : entries)
        delete entry->object;
}

// Returns how many plug-ins this call added, not the total. Further folders can be scanned into
// the same registry.
int PluginRegistry::scan(const QString &folder)
{
    Host &host = Host::instance();
    const QDir dir(folder);
    if (!dir.exists()) {
        host.logHostLine(QStringLiteral("%1: no such plug-in folder.").arg(folder));
        return 0;
    }
    int found = 0;
    // Sorted by name, so when two files in a folder claim the same plug-in name, the first in that
    // order is kept.
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // Judges by the file name alone; whether the file really is a library shows at load().
        if (!QLibrary::isLibrary(file.fileName()))
            continue;
        auto entry = std::make_unique<Entry>();
        entry->library = std::make_unique<QLibrary>(file.absoluteFilePath());
        if (!entry->library->load()) {
            host.logHostLine(QStringLiteral("%1: not loaded: %2").arg(file.fileName(), entry->library->errorString()));
            continue;
        }
        entry->create = reinterpret_cast<CVHXPluginInterface *(*)()>(entry->library->resolve("createPlugin"));
        if (!entry->create) {
            host.logHostLine(QStringLiteral("%1: skipped, it exports no createPlugin.").arg(file.fileName()));
            entry->library->unload();
            continue;
        }
        using NameFunction = const char *(*)();
        const auto nameOf = reinterpret_cast<NameFunction>(entry->library->resolve("getPluginName"));
        const char *name = nameOf ? nameOf() : nullptr;
        // getPluginName is optional. Without it, or when it gives null or an empty text, the file
        // name without its last suffix serves, for example libtool.1 for libtool.1.so.
        entry->name = name && *name ? QString::fromUtf8(name) : file.completeBaseName();
        // Names are kept unique because run and libraryPath find an entry by name alone.
        if (contains(entry->name)) {
            host.logHostLine(QStringLiteral("%1: skipped, a plug-in named %2 is loaded already.")
                                 .arg(file.fileName(), entry->name));
            continue;
        }
        entries.push_back(std::move(entry));
        ++found;
    }
    return found;
}

QStringList PluginRegistry::names() const
{
    QStringList result;
    for (const auto &entry : entries)
        result.append(entry->name);
    return result;
}

bool PluginRegistry::contains(const QString &name) const
{
    return names().contains(name);
}

QString PluginRegistry::libraryPath(const QString &name) const
{
    for (const auto &entry : entries) {
        if (entry->name == name)
            return entry->library->fileName();
    }
    return QString();
}

// False means an unknown name, a plug-in that did not start, or an execute() that reported
// failure; only the first two are logged here.
bool PluginRegistry::run(const QString &name)
{
    Entry *entry = nullptr;
    for (const auto &e : entries) {
        if (e->name == name)
            entry = e.get();
    }
    Host &host = Host::instance();
    if (!entry) {
        host.logHostLine(QStringLiteral("There is no plug-in named %1.").arg(name));
        return false;
    }
    // Happens once per entry. The outcome is stored as Ready or Refused, so a plug-in whose
    // initialisation failed is not tried again by later calls.
    if (entry->state == State::Loaded) {
        entry->object = entry->create();
        // A null object from createPlugin counts as refused as well, so execute() below is reached
        // only with an object.
        entry->state = entry->object && entry->object->initPlugin() ? State::Ready : State::Refused;
    }
    if (entry->state == State::Refused) {
        host.logHostLine(QStringLiteral("%1 did not start (its initialisation failed).").arg(name));
        return false;
    }
    return entry->object->execute();
}

} // namespace corvana
