/*
 * Holds the workspace that the exported host functions act on: the open VMR volumes, the VTC
 * linked to each of them, and one VOI set and one protocol shared by all documents. Loaders read
 * into a fresh object and swap it in only after the checks have passed, so a failed load leaves
 * the previous data in place. A VTC is linked to the current document, so a document has to be
 * open before linking. The getters hand out addresses inside host-owned objects, which last until
 * that object is replaced or its document closed. State is changed before the matching signal is
 * emitted, and no method takes a lock.
 */
#include "corvana/host.h"

#include "readutil.h"

#include <QDir>
#include <QFileInfo>

namespace corvana {

// What one document keeps of its linked VTC. The values sit in data in the type the file has, and
// pointers to them or to a view stay good as long as this object lives.
struct Host::LinkedVtc
{
    QString path;
    // Taken before the file is read. If the file changes during the read, the stamp is already out
    // of date and the next link reads it again.
    util::FileStamp stamp;
    QString protocolPath; // resolved; empty when the VTC links none
    VtcData data;
    // The other type's view of the values, made on first request only: the
    // plug-in asks for the file's own type, which is held once.
    std::vector<short> intView;
    std::vector<float> floatView;
};

// The region set together with the path and stamp it was read under, which loadVois compares to
// decide whether a new read is needed.
struct Host::LoadedVois
{
    QString path; // absolute
    util::FileStamp stamp;
    VoiSet set;
};

// Held by unique_ptr in the documents list, so the address of its volume stays the same when the
// list grows. Its vtc is null until a link has succeeded.
struct Host::Document
{
    int id = 0;
    QString path;
    VmrVolume volume;
    std::unique_ptr<LinkedVtc> vtc;
};

Host &Host::instance()
{
    static Host host;
    return host;
}

Host::Host() = default;
Host::~Host() = default;

// Returns false in every case, so that callers can log, report and leave with a single return
// statement. Callers without an error parameter pass nullptr, and the log is then the only place
// where the reason appears.
bool Host::fail(const QString &error, QString *errorOut)
{
    logHostLine(error);
    if (errorOut)
        *errorOut = error;
    return false;
}

bool Host::openDocument(const QString &vmrPath, QString *error)
{
    core::Error why;
    // Filled outside the list, so an unreadable file neither adds a document nor uses up an id.
    auto document = std::make_unique<Document>();
    if (!readVmrFile(vmrPath, document->volume, &why))
        return fail(why.toString(), error);
    document->path = QFileInfo(vmrPath).absoluteFilePath();
    document->id = nextId++;
    documents.push_back(std::move(document));
    current = int(documents.size()) - 1;
    emit documentOpened(current);
    emit currentDocumentChanged(current);
    return true;
}

void Host::closeAllDocuments()
{
    // Frees the volumes and the VTCs linked to them, so addresses handed out earlier for either
    // must not be used after this. nextId is left alone, which keeps an old id from naming a later
    // document.
    documents.clear();
    current = -1;
    emit documentsCleared();
    emit currentDocumentChanged(-1);
}

int Host::documentCount() const
{
    return int(documents.size());
}

int Host::currentDocumentIndex() const
{
    return current;
}

QString Host::documentPath(int index) const
{
    return index >= 0 && index < documentCount() ? documents[size_t(index)]->path : QString();
}

int Host::documentId(int index) const
{
    return index >= 0 && index < documentCount() ? documents[size_t(index)]->id : 0;
}

const VmrVolume *Host::documentVolume(int index) const
{
    return index >= 0 && index < documentCount() ? &documents[size_t(index)]->volume : nullptr;
}

// Takes a list position or a document id. Positions are tried first, and only numbers from
// FirstDocumentId up are looked up as ids. An unknown number returns false and leaves the current
// document as it was.
bool Host::setCurrentDocument(int indexOrId)
{
    int index = -1;
    if (indexOrId >= 0 && indexOrId < documentCount()) {
        index = indexOrId;
    } else if (indexOrId >= FirstDocumentId) {
        for (size_t i = 0; i < documents.size(); ++i) {
            if (documents[i]->id == indexOrId)
                index = int(i);
        }
    }
    if (index < 0)
        return false;
    // Selecting the document that is already current succeeds without a signal.
    if (index != current) {
        current = index;
        emit currentDocumentChanged(current);
    }
    return true;
}

Host::Document *Host::currentDocument() const
{
    return current >= 0 && current < documentCount() ? documents[size_t(current)].get() : nullptr;
}

QStringList Host::logLines() const
{
    return log;
}

void Host::clearLog()
{
    log.clear();
}

void Host::logHostLine(const QString &text)
{
    appendLog(QStringLiteral("Host> ") + text);
}

void Host::appendLog(const QString &line)
{
    log.append(line);
    emit logAppended(line);
}

bool Host::logPaneShown() const
{
    return logPane;
}

void Host::showLogPane()
{
    logPane = true;
    emit logPaneRequested();
}

void Host::setModalMessages(bool on)
{
    modal = on;
}

bool Host::modalMessages() const
{
    return modal;
}

void Host::setMessagePresenter(std::function<void(const QString &)> show)
{
    presenter = std::move(show);
}

QStringList Host::messages() const
{
    return messageTexts;
}

// The text is recorded in either mode. It reaches the presenter only if modal messages are on and
// a presenter is set; otherwise it becomes a log line, so nothing waits for a user.
void Host::showMessage(const QString &text)
{
    messageTexts.append(text);
    if (modal && presenter)
        presenter(text);
    else
        logHostLine(QStringLiteral("Message box: ") + text);
}

void Host::setVersion(int major, int minor, int patch)
{
    versionMajor = major;
    versionMinor = minor;
    versionPatch = patch;
}

void Host::version(int *major, int *minor, int *patch) const
{
    if (major)
        *major = versionMajor;
    if (minor)
        *minor = versionMinor;
    if (patch)
        *patch = versionPatch;
}

// Returns the workspace to its starting data. The closing signals go out first, while the VOIs,
// the protocol and the log are still there. The presenter and the id counter are kept.
void Host::reset()
{
    closeAllDocuments();
    vois.reset();
    protocol.reset();
    log.clear();
    messageTexts.clear();
    logPane = false;
    modal = false;
    setVersion(2, 8, 0);
}

// Reads or reuses the VTC, checks its box against the volume, loads the protocol it names, and
// only then changes the document. Every failure comes before the first assignment, so the earlier
// VTC and protocol remain usable.
bool Host::linkVtcToCurrentDocument(const QString &vtcPath)
{
    Document *document = currentDocument();
    if (!document)
        return fail(QStringLiteral("%1: cannot be linked, no VMR document is current").arg(vtcPath), nullptr);
    core::Error why;
    const QString absolute = QFileInfo(vtcPath).absoluteFilePath();
    const util::FileStamp stamp = util::FileStamp::of(vtcPath);
    // Linking the same unchanged file again (the plug-in links once for the
    // protocol and once for the values) keeps the values already read.
    std::unique_ptr<LinkedVtc> linked;
    // The path must match as well as the stamp: one file reached through two folders can resolve a
    // relative protocol name to two different places.
    const bool same = document->vtc && stamp.valid() && document->vtc->stamp == stamp && document->vtc->path == absolute;
    if (!same) {
        linked = std::make_unique<LinkedVtc>();
        if (!readVtcFile(vtcPath, linked->data, &why))
            return fail(why.toString(), nullptr);
        linked->stamp = stamp;
    }
    // Refers into the heap object, not to the unique_ptr, so it would stay valid when linked is
    // moved into the document.
    const VtcData &vtc = same ? document->vtc->data : linked->data;
    const VmrVolume &vmr = document->volume;
    // The ends may equal the dimensions: with dimX 256 an xEnd of 256 is accepted and 257 is
    // refused.
    if (vtc.xEnd > vmr.dimX || vtc.yEnd > vmr.dimY || vtc.zEnd > vmr.dimZ)
        return fail(QStringLiteral("%1: the box x %2-%3, y %4-%5, z %6-%7 does not fit the current VMR of %8 x %9 x %10")
                        .arg(vtcPath).arg(vtc.xFirst).arg(vtc.xEnd).arg(vtc.yFirst).arg(vtc.yEnd)
                        .arg(vtc.zFirst).arg(vtc.zEnd).arg(vmr.dimX).arg(vmr.dimY).arg(vmr.dimZ),
                    nullptr);

    std::unique_ptr<ProtocolData> linkedProtocol;
    QString protocolPath;
    if (!vtc.linkedProtocol.isEmpty()) {
        // A relative name counts from the VTC's folder, not from the working directory. For
        // /data/s1/run.vtc naming ../prt/a.prt this gives /data/s1/../prt/a.prt, which cleanPath
        // below shortens to /data/prt/a.prt.
        const QString prtPath = QFileInfo(vtc.linkedProtocol).isAbsolute()
                                    ? vtc.linkedProtocol
                                    : QFileInfo(vtcPath).absoluteDir().filePath(vtc.linkedProtocol);
        linkedProtocol = std::make_unique<ProtocolData>();
        if (!readPrtFile(prtPath, *linkedProtocol, &why)) {
            // Two lines are logged: the reader's own reason first, then the one that names the VTC
            // whose link failed.
            logHostLine(why.toString());
            return fail(QStringLiteral("%1: byte 46: the linked protocol %2 could not be loaded")
                            .arg(vtcPath, vtc.linkedProtocol),
                        nullptr);
        }
        protocolPath = QDir::cleanPath(QFileInfo(prtPath).absoluteFilePath());
    }

    // For an unchanged file the old object stays, and with it the value addresses a plug-in may
    // already hold.
    if (!same) {
        linked->path = absolute;
        document->vtc = std::move(linked);
    }
    document->vtc->protocolPath = protocolPath;
    // A VTC without a linked protocol clears protocolPath but leaves the shared protocol as it is.
    if (linkedProtocol)
        protocol = std::move(linkedProtocol);
    return true;
}

bool Host::loadVois(const QString &voiPath)
{
    const QString absolute = QFileInfo(voiPath).absoluteFilePath();
    const util::FileStamp stamp = util::FileStamp::of(voiPath);
    // The plug-in loads a subject's region file several times; an unchanged
    // file is parsed once.
    if (vois && stamp.valid() && stamp == vois->stamp && absolute == vois->path)
        return true;
    core::Error why;
    auto loaded = std::make_unique<LoadedVois>();
    if (!readVoiFile(voiPath, loaded->set, &why))
        return fail(why.toString(), nullptr);
    loaded->path = absolute;
    loaded->stamp = stamp;
    vois = std::move(loaded);
    return true;
}

bool Host::loadProtocol(const QString &prtPath)
{
    core::Error why;
    auto loaded = std::make_unique<ProtocolData>();
    if (!readPrtFile(prtPath, *loaded, &why))
        return fail(why.toString(), nullptr);
    protocol = std::move(loaded);
    return true;
}

const VtcData *Host::currentVtc() const
{
    const Document *document = currentDocument();
    return document && document->vtc ? &document->vtc->data : nullptr;
}

QString Host::currentVtcPath() const
{
    const Document *document = currentDocument();
    return document && document->vtc ? document->vtc->path : QString();
}

QString Host::currentVtcProtocolPath() const
{
    const Document *document = currentDocument();
    return document && document->vtc ? document->vtc->protocolPath : QString();
}

const VoiSet *Host::currentVois() const
{
    return vois ? &vois->set : nullptr;
}

const ProtocolData *Host::currentProtocol() const
{
    return protocol.get();
}

// Gives the values as 16-bit integers. A float file is converted through toInt16, so 12.5 becomes
// 13 and 40000 becomes 32767. The view is kept, and later calls return the same address.
const short *Host::currentVtcIntData()
{
    Document *document = currentDocument();
    if (!document || !document->vtc)
        return nullptr;
    LinkedVtc &linked = *document->vtc;
    if (!linked.data.intValues.empty())
        return linked.data.intValues.data();
    if (linked.intView.empty()) {
        linked.intView.resize(linked.data.values.size());
        for (size_t i = 0; i < linked.data.values.size(); ++i)
            linked.intView[i] = util::toInt16(linked.data.values[i]);
    }
    return linked.intView.data();
}

// Counterpart of currentVtcIntData: a float file's own values are returned directly, and an
// integer file is copied into floatView. That conversion is exact, since a float represents every
// 16-bit integer.
const float *Host::currentVtcFloatData()
{
    Document *document = currentDocument();
    if (!document || !document->vtc)
        return nullptr;
    LinkedVtc &linked = *document->vtc;
    if (!linked.data.values.empty())
        return linked.data.values.data();
    if (linked.floatView.empty())
        linked.floatView.assign(linked.data.intValues.cbegin(), linked.data.intValues.cend());
    return linked.floatView.data();
}

} // namespace corvana
