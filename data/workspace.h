#pragma once

#include "core/base/error.h"
#include "core/connectionfilter.h"
#include "core/denoise/options.h"
#include "core/estimators/emptysegments.h"
#include "core/pipeline.h"

#include <Eigen/Core>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// A day's work in one file: the subjects' files and profiles, and the
// results with their filter, node choice and open windows, so that the
// plug-in can be closed and the work opened again. The file is JSON,
// versioned and documented in docs/workspace.md; this is its reading and
// writing, free of widgets and of the host.
namespace workspace {

constexpr int FormatVersion = 1;
extern const char *const FormatName; // "weftmap-workspace"

// A file the workspace names, as it was when the workspace was saved.
struct FileRecord
{
    QString path; // empty: no file
    qint64 size = -1;
    QDateTime modified; // UTC, to the millisecond

    // The file at path as it is now (size -1 when it cannot be read).
    static FileRecord of(const QString &path);
    bool isSet() const { return !path.isEmpty(); }
    // Empty while the file is as recorded; else why not: "is missing",
    // "has changed since the workspace was saved".
    QString change() const;
};

// A subject's profile: the analysis choice its controls edit.
struct Profile
{
    core::AnalysisChoice choice;
    bool voxelToVoxel = false;
    core::denoise::DenoiseOptions denoise;
};

struct SubjectEntry
{
    QString name;
    QString vmr; // the VMR document's path
    FileRecord vtc;
    FileRecord voi;
    FileRecord prt; // a protocol chosen by hand; unset for one the VTC names, or none
    FileRecord confounds;
    Profile profile;
};

// One result as its object holds it.
struct ResultEntry
{
    QString subject; // the result's name: its subject's
    core::AnalysisChoice choice;
    QStringList nodeLabels;
    QVector<Eigen::MatrixXf> matrices;
    bool hasTrees = false;
    QVector<Eigen::MatrixXf> trees;
    QVector<Eigen::MatrixXi> treeEdges;
    QVector<estimators::EmptySegment> emptySegments;
    core::ConnectionFilter filter;
    QVector<bool> includedNodes;
    bool windowOpen = false;
    QStringList views; // the views its window had open, by name
};

struct Workspace
{
    bool useProtocol = false;
    Profile defaults; // the profile "All"
    QVector<SubjectEntry> subjects;
    QVector<ResultEntry> results;
};

// The workspace as the file holds it (UTF-8 JSON, indented).
QByteArray toJson(const Workspace &workspace);

// Reads a workspace file's bytes. Refuses, naming `file` and the place in
// it, what is not a workspace, a version this build does not know, a value
// of the wrong type or out of range, a matrix whose bytes do not match its
// size, and a result whose parts do not match (labels, trees, node flags).
core::Result<Workspace> fromJson(const QByteArray &bytes, const QString &file);

} // namespace workspace
