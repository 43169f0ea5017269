/*
 * Picks the folder a file choice starts in: the one near a given file, else the last one
 * remembered, else the home folder. remember() sets the process-wide folder that startFolder falls
 * back on.
 */
#include "plugin/filefolders.h"

#include <QDir>
#include <QFileInfo>

namespace filefolders {
namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString startFolder(const QString &nearFile)
{
    if (!nearFile.isEmpty()) {
        const QFileInfo info(nearFile);
        const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        // The folder may be gone by now, so it is checked before use.
        if (QFileInfo(folder).isDir())
            return folder;
    }
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    return QDir::homePath();
}

QString suggestedPath(const QString &fileName, const QString &nearFile)
{
    return QDir(startFolder(nearFile)).filePath(fileName);
}

void remember(const QString &chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    // A file that does not exist yet is no directory, so its parent folder is remembered.
    const QFileInfo info(chosenPath);
    lastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace filefolders
