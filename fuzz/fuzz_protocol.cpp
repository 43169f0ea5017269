// A protocol built from the host's records, for any protocol file the host
// accepts: the maps must index exactly the interval starts of the conditions.

#include "data/subject.h"
#include "plugin/module/weftmap_plugin.h"

#include <corvana/host.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

// Aborts rather than asserts, so a broken rule stops the fuzzer in builds with NDEBUG too.
void check(bool ok) { if (!ok) std::abort(); }

QString inputPath()
{
    // The process id keeps fuzzers running side by side from overwriting each other's input.
    static const QString path = QDir::tempPath() + QStringLiteral("/weftmap-fuzz-%1.prt")
                                                       .arg(QCoreApplication::applicationPid());
    return path;
}

// Bound once, in LLVMFuzzerInitialize.
Weftmap_Plugin &plugin()
{
    static Weftmap_Plugin bound;
    return bound;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as the
    // application does; hence the statics.
    static int argc = 1;
    static char name[] = "fuzz_protocol";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    check(plugin().bindHost());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(inputPath());
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    corvana::Host::instance().reset();
    Subject subject(&plugin());
    if (!subject.setProtocolFile(inputPath()))
        return 0;

    const Protocol protocol = subject.protocol();
    // A set, because two conditions may start at the same volume, and such a start is a single key
    // in the maps.
    QSet<int> starts;
    for (const Condition &c : protocol.conditions) {
        check(c.intervals.size() == c.intervalCount);
        for (const auto &interval : c.intervals)
            starts.insert(interval.first);
    }
    // Equal sizes, together with the contains() check on each key below, show that no start is
    // missing from the map and none is extra.
    check(starts.size() == protocol.startToCondition.size());
    check(protocol.startToName.keys() == protocol.startToCondition.keys());
    check(protocol.startToFlag.keys() == protocol.startToCondition.keys());
    for (auto it = protocol.startToCondition.begin(); it != protocol.startToCondition.end(); ++it) {
        check(starts.contains(it.key()));
        // Must come before the value() lookup below, which would return a default Condition for an
        // unknown key.
        check(protocol.conditions.contains(it.value()));
        check(protocol.startToName.value(it.key()) == protocol.conditions.value(it.value()).name);
    }
    return 0;
}
