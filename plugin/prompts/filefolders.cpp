/*
 * Chooses the folder and file name that a file dialog starts with. suggestedFile cleans a title
 * into a name and passes it to suggestedPath, which joins it to the folder from startFolder.
 * remember sets the static folder that startFolder falls back on.
 */
#include "plugin/prompts/filefolders.h"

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
        // A folder that has since gone falls through to the next choice; the file itself need not
        // exist.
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

QString suggestedFile(const QString &title, const QString &suffix, const QString &nearFile)
{
    QString name;
    // simplified() has already made tabs and line breaks into single spaces, so they do not become
    // "_"; "3: Rest" gives "3_ Rest".
    for (const QChar c : title.simplified()) {
        const bool refused = c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += refused ? QChar(QLatin1Char('_')) : c;
    }
    // Long titles make unwieldy names; a leading dot would hide the file.
    name = name.left(120).trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Reached by a blank title or by one of dots alone, such as "...".
    if (name.isEmpty())
        name = QStringLiteral("export");
    return suggestedPath(name + suffix, nearFile);
}

void remember(const QString &chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo info(chosenPath);
    lastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace filefolders
