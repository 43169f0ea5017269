#include "corvana/host.h"

#include "readutil.h"

#include <QDir>
#include <QFileInfo>

namespace corvana {

struct Host::LinkedVtc
{
    QString path;
    QString protocolPath; // resolved; empty when the VTC links none
    VtcData data;
    std::vector<short> intValues; // filled on first request
    bool intValuesReady = false;
};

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

bool Host::fail(const QString &error, QString *errorOut)
{
    logHostLine(error);
    if (errorOut)
        *errorOut = error;
    return false;
}

bool Host::openDocument(const QString &vmrPath, QString *error)
{
    QByteArray bytes;
    QString why;
    if (!util::readFile(vmrPath, bytes, &why))
        return fail(why, error);
    auto document = std::make_unique<Document>();
    if (!readVmr(bytes, vmrPath, document->volume, &why))
        return fail(why, error);
    bytes.clear();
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

bool Host::linkVtcToCurrentDocument(const QString &vtcPath)
{
    Document *document = currentDocument();
    if (!document)
        return fail(QStringLiteral("%1: cannot be linked, no VMR document is current").arg(vtcPath), nullptr);
    QByteArray bytes;
    QString why;
    if (!util::readFile(vtcPath, bytes, &why))
        return fail(why, nullptr);
    auto linked = std::make_unique<LinkedVtc>();
    if (!readVtc(bytes, vtcPath, linked->data, &why))
        return fail(why, nullptr);
    bytes.clear();

    const VtcData &vtc = linked->data;
    const VmrVolume &vmr = document->volume;
    if (vtc.xEnd > vmr.dimX || vtc.yEnd > vmr.dimY || vtc.zEnd > vmr.dimZ)
        return fail(QStringLiteral("%1: the box x %2-%3, y %4-%5, z %6-%7 does not fit the current VMR of %8 x %9 x %10")
                        .arg(vtcPath).arg(vtc.xFirst).arg(vtc.xEnd).arg(vtc.yFirst).arg(vtc.yEnd)
                        .arg(vtc.zFirst).arg(vtc.zEnd).arg(vmr.dimX).arg(vmr.dimY).arg(vmr.dimZ),
                    nullptr);

    std::unique_ptr<ProtocolData> linkedProtocol;
    if (!vtc.linkedProtocol.isEmpty()) {
        const QString prtPath = QFileInfo(vtc.linkedProtocol).isAbsolute()
                                    ? vtc.linkedProtocol
                                    : QFileInfo(vtcPath).absoluteDir().filePath(vtc.linkedProtocol);
        linkedProtocol = std::make_unique<ProtocolData>();
        if (!util::readFile(prtPath, bytes, &why) || !readPrt(bytes, prtPath, *linkedProtocol, &why)) {
            logHostLine(why);
            return fail(QStringLiteral("%1: byte 46: the linked protocol %2 could not be loaded")
                            .arg(vtcPath, vtc.linkedProtocol),
                        nullptr);
        }
        linked->protocolPath = QDir::cleanPath(QFileInfo(prtPath).absoluteFilePath());
    }

    linked->path = QFileInfo(vtcPath).absoluteFilePath();
    document->vtc = std::move(linked);
    if (linkedProtocol)
        protocol = std::move(linkedProtocol);
    return true;
}

bool Host::loadVois(const QString &voiPath)
{
    QByteArray bytes;
    QString why;
    if (!util::readFile(voiPath, bytes, &why))
        return fail(why, nullptr);
    auto set = std::make_unique<VoiSet>();
    if (!readVoi(bytes, voiPath, *set, &why))
        return fail(why, nullptr);
    vois = std::move(set);
    return true;
}

bool Host::loadProtocol(const QString &prtPath)
{
    QByteArray bytes;
    QString why;
    if (!util::readFile(prtPath, bytes, &why))
        return fail(why, nullptr);
    auto loaded = std::make_unique<ProtocolData>();
    if (!readPrt(bytes, prtPath, *loaded, &why))
        return fail(why, nullptr);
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
    return vois.get();
}

const ProtocolData *Host::currentProtocol() const
{
    return protocol.get();
}

const short *Host::currentVtcIntData()
{
    Document *document = currentDocument();
    if (!document || !document->vtc)
        return nullptr;
    LinkedVtc &linked = *document->vtc;
    if (!linked.intValuesReady) {
        linked.intValues.resize(linked.data.values.size());
        for (size_t i = 0; i < linked.data.values.size(); ++i)
            linked.intValues[i] = util::toInt16(linked.data.values[i]);
        linked.intValuesReady = true;
    }
    return linked.intValues.data();
}

const float *Host::currentVtcFloatData()
{
    const Document *document = currentDocument();
    return document && document->vtc ? document->vtc->data.values.data() : nullptr;
}

} // namespace corvana
