#pragma once

#include <QString>

// Where the plug-in's file dialogs open: beside the file the choice is about
// (a subject's VMR, its run), else in the folder the user last chose a file
// in, else the home folder. The last folder is process-wide, like the
// settings, and lives until the process ends.
namespace filefolders {

// The folder for a file dialog: nearFile's folder when it exists, else the
// last folder used, else the home folder.
QString startFolder(const QString &nearFile = QString());

// fileName in startFolder(nearFile): what a save dialog suggests.
QString suggestedPath(const QString &fileName, const QString &nearFile = QString());

// A save dialog's suggestion for a figure or table titled `title` ("sub-01,
// correlation, 3: Rest"): the title made a file name (characters that file
// systems refuse or that leave a folder become "_"), with suffix, in
// startFolder(nearFile); "export" + suffix for an empty title.
QString suggestedFile(const QString &title, const QString &suffix, const QString &nearFile = QString());

// Takes note of the folder of a chosen file, or of a chosen folder; an
// empty path (a cancelled dialog) changes nothing.
void remember(const QString &chosenPath);

} // namespace filefolders
