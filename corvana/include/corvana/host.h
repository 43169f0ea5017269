#pragma once

#include "corvana/export.h"
#include "corvana/formats.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The substitute host's state: open documents, the current region set and
// protocol, the log and the message boxes. It works without any window; the
// application attaches its GUI through the signals. The C host functions
// (hostfunctions.h) act on this one instance. GUI thread only.

namespace corvana {

constexpr int FirstDocumentId = 65536;
constexpr int VmrDocumentType = 3;

class CORVANA_EXPORT Host : public QObject
{
    Q_OBJECT

public:
    static Host &instance();

    // Opens a VMR as a document and makes it current. On failure logs a
    // "Host> " line, sets *error to the same text without the prompt and
    // leaves the workspace as it was.
    bool openDocument(const QString &vmrPath, QString *error = nullptr);
    void closeAllDocuments();
    int documentCount() const;
    int currentDocumentIndex() const; // -1 when none
    QString documentPath(int index) const;
    int documentId(int index) const;  // 0 for a bad index
    const VmrVolume *documentVolume(int index) const;
    // Makes a document current by workspace index or identifier.
    bool setCurrentDocument(int indexOrId);

    QStringList logLines() const; // every line given to hxLogText and every "Host> " line
    void clearLog();
    // Appends "Host> " + text to the log.
    void logHostLine(const QString &text);
    // Appends a line exactly as given (what hxLogText does).
    void appendLog(const QString &line);
    bool logPaneShown() const;
    void showLogPane();

    // false (the default): hxMessageBox texts are recorded and logged and never
    // block. true: they are recorded and handed to the message presenter,
    // which blocks until the box is dismissed.
    void setModalMessages(bool modal);
    bool modalMessages() const;
    void setMessagePresenter(std::function<void(const QString &)> presenter);
    QStringList messages() const; // texts passed to hxMessageBox
    void showMessage(const QString &text);

    void setVersion(int major, int minor, int patch);
    void version(int *major, int *minor, int *patch) const;

    // Back to the start: no documents, no regions, no protocol, empty log and
    // messages, default version, non-modal.
    void reset();

    // Loading files into the current state. Each fails with a "Host> " line
    // and leaves the previous state intact.
    bool linkVtcToCurrentDocument(const QString &vtcPath);
    bool loadVois(const QString &voiPath);
    bool loadProtocol(const QString &prtPath);

    const VtcData *currentVtc() const;
    QString currentVtcPath() const;
    QString currentVtcProtocolPath() const; // the linked protocol, resolved; empty when none
    const VoiSet *currentVois() const;
    const ProtocolData *currentProtocol() const;

    // Values of the current document's VTC, held until another VTC is linked to
    // that document; null when there is none. The file's own type is served
    // as read; the other is converted on first request.
    const short *currentVtcIntData();
    const float *currentVtcFloatData();

signals:
    void logAppended(const QString &line);
    void logPaneRequested();
    void documentOpened(int index);
    void documentsCleared();
    void currentDocumentChanged(int index);

private:
    struct LinkedVtc;
    struct Document;
    struct LoadedVois;

    Host();
    ~Host() override;
    Document *currentDocument() const;
    bool fail(const QString &error, QString *errorOut);

    std::vector<std::unique_ptr<Document>> documents;
    int current = -1;
    int nextId = FirstDocumentId;
    std::unique_ptr<LoadedVois> vois;
    std::unique_ptr<ProtocolData> protocol;
    QStringList log;
    QStringList messageTexts;
    bool logPane = false;
    bool modal = false;
    std::function<void(const QString &)> presenter;
    int versionMajor = 2, versionMinor = 8, versionPatch = 0;
};

} // namespace corvana
