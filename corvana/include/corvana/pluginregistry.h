#pragma once

#include "corvana/export.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CVHXPluginInterface;
class QLibrary;

// The plug-ins of one folder, loaded the way the real host loads them: every
// library that exports createPlugin is one plug-in, named by its getPluginName.
// The first use creates the plug-in object and initialises it once; every use
// executes it, as long as that initialisation succeeded.

namespace corvana {

class CORVANA_EXPORT PluginRegistry
{
public:
    PluginRegistry();
    ~PluginRegistry(); // destroys the plug-in objects; the libraries stay loaded
    PluginRegistry(const PluginRegistry &) = delete;
    PluginRegistry &operator=(const PluginRegistry &) = delete;

    // Loads the libraries of `folder` (sorted by file name), logging a "Host> "
    // line for each one that is skipped. Returns the number of plug-ins found.
    int scan(const QString &folder);
    QStringList names() const;
    bool contains(const QString &name) const;
    QString libraryPath(const QString &name) const;

    // Uses the plug-in: true when its execute ran and returned true.
    bool run(const QString &name);

private:
    enum class State { Loaded, Ready, Refused };
    struct Entry
    {
        QString name;
        std::unique_ptr<QLibrary> library;
        CVHXPluginInterface *(*create)() = nullptr;
        CVHXPluginInterface *object = nullptr;
        State state = State::Loaded;
    };

    std::vector<std::unique_ptr<Entry>> entries;
};

} // namespace corvana
