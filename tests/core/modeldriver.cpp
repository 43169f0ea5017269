// The core's designs within subjects on CSV files, for tst_model_scipy.py:
//
//   modeldriver FOLDER [--f] [--factor=subjects|segments] [--permutations=N] [--seed=S]
//
// FOLDER holds conditions.csv (one line of condition names), contrast.csv
// (a row of weights per condition, one row per hypothesis) and members.csv,
// one line "participant,condition,matrix file" per matrix. With
// --factor=subjects each line is a result of its own (a visit, segment
// "run"); with --factor=segments a participant's lines are the segments of
// one result. Prints "statistic,..." and "p,..." over the edges {i, j}, i < j,
// column by column; an error goes to standard error with exit status 1.

#include "core/groupmodel.h"

#include <tessela/csv.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTextStream>

#include <cstdio>

namespace {

QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            out.append(line.trimmed());
    }
    return out;
}

Eigen::MatrixXf matrix(const QString &path)
{
    QFile file(path);
    Eigen::MatrixXf M;
    int line = 0;
    std::string error;
    if (file.open(QIODevice::ReadOnly))
        tessela::csv::parse(file.readAll().toStdString(), M, line, error);
    return M;
}

QString option(const QStringList &arguments, const QString &name, const QString &fallback)
{
    for (const QString &argument : arguments) {
        if (argument == name)
            return QStringLiteral("1");
        if (argument.startsWith(name + QLatin1Char('=')))
            return argument.mid(name.size() + 1);
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: modeldriver FOLDER [options]\n");
        return 2;
    }
    const QString folder = arguments.at(1) + QLatin1Char('/');
    core::WithinTest test;
    test.conditions = lines(folder + "conditions.csv").value(0).split(QLatin1Char(','));
    test.factor = option(arguments, "--factor", "subjects") == QLatin1String("segments") ? core::WithinFactor::Segments
                                                                                          : core::WithinFactor::Subjects;
    test.parameters.permutations = option(arguments, "--permutations", "999").toInt();
    test.parameters.seed = option(arguments, "--seed", "0").toLongLong();
    test.threads = 4;
    core::ModelContrast contrast;
    contrast.name = QStringLiteral("tested");
    contrast.f = option(arguments, "--f", "0") == QLatin1String("1");
    const QStringList rows = lines(folder + "contrast.csv");
    contrast.weights.resize(rows.size(), test.conditions.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows.at(r).split(QLatin1Char(','));
        for (int c = 0; c < test.conditions.size(); ++c)
            contrast.weights(r, c) = cells.value(c).toDouble();
    }
    test.contrasts = {contrast};

    QHash<QString, int> memberOf;
    for (const QString &line : lines(folder + "members.csv")) {
        const QStringList cells = line.split(QLatin1Char(','));
        const Eigen::MatrixXf M = matrix(folder + cells.value(2));
        const bool bySegments = test.factor == core::WithinFactor::Segments;
        if (!bySegments || !memberOf.contains(cells.value(0))) {
            core::WithinMember member;
            member.participant = cells.value(0);
            member.condition = bySegments ? QString() : cells.value(1);
            member.result.name = cells.value(0) + (bySegments ? QString() : QLatin1Char('_') + cells.value(1));
            for (int k = 0; k < M.rows(); ++k)
                member.result.nodeLabels.append(QStringLiteral("N%1").arg(k));
            memberOf.insert(cells.value(0), test.members.size());
            test.members.append(member);
        }
        core::WithinMember &member = bySegments ? test.members[memberOf.value(cells.value(0))] : test.members.last();
        member.result.segments.append(bySegments ? QStringLiteral("%1_%2").arg(member.result.segments.size()).arg(cells.value(1))
                                                 : QStringLiteral("run"));
        member.result.matrices.append(M);
        member.segmentConditions.append(cells.value(1));
    }
    const core::Result<core::GroupStatistics> result = core::testWithin(test);
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error().toString()));
        return 1;
    }
    QTextStream out(stdout);
    for (const char *what : {"statistic", "p"}) {
        out << what;
        for (const core::EdgeTest &edge : result.value().segments.first().edges)
            out << ',' << QString::number(what[0] == 's' ? double(edge.statistic) : edge.p, 'g', 17);
        out << '\n';
    }
    return 0;
}
