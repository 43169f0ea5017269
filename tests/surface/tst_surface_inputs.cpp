// Surface runs and atlases read back from files the libraries wrote: region
// means, and every kind of malformed or mismatched file refused with a line
// that names it.
#include "core/surface/ciftifiles.h"
#include "core/surface/giftifiles.h"
#include "core/surface/surfaceregions.h"
#include "core/nifti/niftiwriter.h"
#include "sources/surface/surfacesource.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace gifti = core::surface::gifti;
namespace cifti = core::surface::cifti;
using core::surface::BrainModel;
using core::surface::Grayordinates;

namespace {

// Run length used by the tests here. Over six volumes the term t * t % 7 in series() runs 0, 1, 4,
// 2, 2, 4, so a shifted or reversed time axis shows in the means.
constexpr qint64 Volumes = 6;

// Values lie vertex by vertex, a vertex's volumes side by side, so value (v, t) is at index v *
// volumes + t; giftiPairMeans indexes by that rule. Vertex 3 at volume 2 with offset 100 holds 100
// + 30 + 4 = 134.
gifti::HemisphereSeries series(qint64 vertices, qint64 volumes, float offset)
{
    gifti::HemisphereSeries s;
    s.vertices = vertices;
    s.volumes = volumes;
    // Milliseconds here, seconds in what the source reports: 1500 comes back as a repetition time
    // of 1.5.
    s.timeStepMs = 1500;
    for (qint64 v = 0; v < vertices; ++v)
        for (qint64 t = 0; t < volumes; ++t)
            s.values.push_back(offset + float(v * 10 + (t * t) % 7));
    return s;
}

// Labels 1 and 2 on a hemisphere of `vertices`: the first half and the rest,
// vertex 0 unlabelled.
gifti::HemisphereLabels halves(qint64 vertices, const QString &second = QStringLiteral("B"))
{
    gifti::HemisphereLabels labels;
    // Key and table position coincide, which lets refused() reach key 2 as table[2].
    labels.table = {{0, QStringLiteral("unknown")}, {1, QStringLiteral("A")}, {2, second}};
    // For 10 vertices, 1 to 4 get key 1 and 5 to 9 get key 2. The regions differ in size, so a
    // mean divided by the wrong count is noticed.
    for (qint64 v = 0; v < vertices; ++v)
        labels.keys.push_back(v == 0 ? 0 : v < vertices / 2 ? 1 : 2);
    return labels;
}

// Builds both cortex sides without vertex 0 and, on request, two thalamus voxels after them. For 8
// vertices the left side takes rows 0 to 6, the right 7 to 13 and the thalamus 14 and 15. Leaving
// out vertex 0 keeps row and vertex numbers apart, which ciftiMatchesByVertex depends on.
Grayordinates cortexAndThalamus(qint64 vertices, bool thalamus)
{
    Grayordinates layout;
    for (const char *structure : {"CORTEX_LEFT", "CORTEX_RIGHT"}) {
        BrainModel model;
        model.structure = QLatin1String(structure);
        model.meshVertices = vertices;
        // Read before the model is appended, so it counts the rows so far and gives this model's
        // first row.
        model.first = layout.count();
        for (qint64 v = 1; v < vertices; ++v)
            model.vertices.push_back(v);
        layout.models.append(model);
    }
    if (thalamus) {
        BrainModel model;
        model.structure = QStringLiteral("THALAMUS_LEFT");
        model.surface = false;
        model.first = layout.count();
        model.voxels = {{1, 1, 1}, {1, 2, 1}};
        layout.models.append(model);
        layout.volumeSize = {4, 4, 4};
        layout.volumeAffine = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}};
    }
    return layout;
}

// The value at row g and volume t is g + t % 3, so at volume 0 it equals the row number and an
// expected mean can be worked out from row numbers alone. A QVERIFY failing in here marks the test
// as failed but returns from this helper, not from its caller.
void writeDense(const QString &path, const Grayordinates &layout, qint64 volumes = Volumes)
{
    std::vector<float> rows;
    for (qint64 g = 0; g < layout.count(); ++g)
        for (qint64 t = 0; t < volumes; ++t)
            rows.push_back(float(g + t % 3));
    QVERIFY(!cifti::writeDenseSeries(path, layout, rows, volumes, 0.8).isSet());
}

// Table keys are the positions in names; row keys run from 1 upwards and round again, so no row
// gets key 0. At least two names are needed, since the modulus is names.size() - 1. With two names
// g % 1 is 0 and each row gets key 1.
void writeDenseAtlas(const QString &path, const Grayordinates &layout, const QStringList &names)
{
    cifti::DenseLabels labels;
    labels.layout = layout;
    for (int i = 0; i < names.size(); ++i) {
        labels.tableKeys.append(i);
        labels.tableNames.append(names.at(i));
    }
    for (qint64 g = 0; g < layout.count(); ++g)
        labels.keys.push_back(qint32(1 + g % (names.size() - 1)));
    QVERIFY(!cifti::writeDenseLabels(path, labels).isSet());
}

} // namespace

// Each test writes its files into a temporary directory of its own, points a core::SubjectFiles at
// them and loads that through a new SurfaceSource. Expected means follow from the formulas in the
// generators above, so changing a generator means changing the numbers worked out below.
class SurfaceInputs : public QObject
{
    Q_OBJECT

private slots:
    void giftiPairMeans()
    {
        QTemporaryDir dir;
        const QString l = dir.filePath(QStringLiteral("l.func.gii")), r = dir.filePath(QStringLiteral("r.func.gii"));
        // The offset of 100 separates the sides: a right-hand region averaged from left-hand data
        // would come out 100 too low.
        const gifti::HemisphereSeries left = series(10, Volumes, 0), right = series(10, Volumes, 100);
        QVERIFY(!gifti::writeSeries(l, gifti::Hemisphere::Left, left).isSet());
        QVERIFY(!gifti::writeSeries(r, gifti::Hemisphere::Right, right).isSet());
        const QString al = dir.filePath(QStringLiteral("l.label.gii")), ar = dir.filePath(QStringLiteral("r.label.gii"));
        QVERIFY(!gifti::writeLabels(al, gifti::Hemisphere::Left, halves(10)).isSet());
        QVERIFY(!gifti::writeLabels(ar, gifti::Hemisphere::Right, halves(10, QStringLiteral("C"))).isSet());

        SurfaceSource source;
        core::SubjectFiles files;
        files.timeCourses = l;
        files.timeCoursesRight = r;
        files.regions = al;
        files.regionsRight = ar;
        const core::Result<core::RegionTimeCourses> regions = source.loadRegions(files);
        QVERIFY2(regions.ok(), qPrintable(regions.error().toString()));
        // "A" is in both hemispheres, so every region carries its side.
        QCOMPARE(regions.value().names, (QStringList{"L_A", "L_B", "R_A", "R_C"}));
        QCOMPARE(regions.value().repetitionTime, 1.5);
        for (qint64 t = 0; t < Volumes; ++t) {
            double a = 0, c = 0;
            // The vertex ranges are those halves(10) assigns to A and C. At volume 0 the means are
            // (10 + 20 + 30 + 40) / 4 = 25 for L_A and 100 + 70 = 170 for R_C, regions 0 and 3 in
            // the order of the names.
            for (qint64 v = 1; v < 5; ++v)
                a += left.values[size_t(v * Volumes + t)];
            for (qint64 v = 5; v < 10; ++v)
                c += right.values[size_t(v * Volumes + t)];
            QCOMPARE(regions.value().regionMeans(0, t), a / 4);
            QCOMPARE(regions.value().regionMeans(3, t), c / 5);
        }
    }

    void ciftiMatchesByVertex()
    {
        // The atlas holds every vertex, the run all but vertex 0: matched by vertex, not by row.
        QTemporaryDir dir;
        const QString run = dir.filePath(QStringLiteral("run.dtseries.nii"));
        writeDense(run, cortexAndThalamus(8, true));
        // Atlas and run both come to 16 rows, one through the added vertices and the other through
        // the thalamus, so comparing row counts would not tell them apart.
        Grayordinates full = cortexAndThalamus(8, false);
        for (BrainModel &model : full.models) {
            model.vertices.insert(model.vertices.begin(), 0);
            // The inserted vertex makes each side 8 rows long, so the right side's first row moves
            // from 7 to 8.
            model.first = model.structure == QLatin1String("CORTEX_LEFT") ? 0 : 8;
        }
        const QString atlas = dir.filePath(QStringLiteral("atlas.dlabel.nii"));
        cifti::DenseLabels labels;
        labels.layout = full;
        // Key 5 stands at table position 1, so a lookup by position instead of by key would miss
        // the name.
        labels.tableKeys = {0, 5};
        labels.tableNames = QStringList{QStringLiteral("???"), QStringLiteral("odd")};
        // Each side starts at vertex 0 on an even row, so the parity of the row is that of the
        // vertex, and odd vertices get key 5.
        for (qint64 g = 0; g < 16; ++g)
            labels.keys.push_back(g % 2 ? 5 : 0);
        QVERIFY(!cifti::writeDenseLabels(atlas, labels).isSet());

        SurfaceSource source;
        core::SubjectFiles files;
        files.timeCourses = run;
        files.regions = atlas;
        const core::Result<core::RegionTimeCourses> regions = source.loadRegions(files);
        QVERIFY2(regions.ok(), qPrintable(regions.error().toString()));
        QCOMPARE(regions.value().names, QStringList{"odd"});
        QCOMPARE(regions.value().repetitionTime, 0.8);
        // Odd vertices 1, 3, 5, 7 of each side sit in run rows v - 1 and 7 + v - 1.
        const double expected = (0 + 2 + 4 + 6 + 7 + 9 + 11 + 13) / 8.0;
        // The eight rows sum to 52, giving 6.5. Matching by row would average rows 1, 3, up to 15
        // and give 8.
        QCOMPARE(regions.value().regionMeans(0, 0), expected);
        // Run rows outside the atlas are expected to cause a warning, not a failure. The list is
        // searched because other warnings may stand beside this one.
        bool warned = false;
        for (const core::Error &warning : regions.value().warnings)
            warned = warned || warning.reason.contains(QLatin1String("THALAMUS_LEFT (2 grayordinates) is in no region"));
        QVERIFY(warned);
    }

    void repetitionTime()
    {
        // No TimeStep and no sidecar: events cannot be placed; a sidecar then gives one.
        QTemporaryDir dir;
        gifti::HemisphereSeries left = series(10, Volumes, 0);
        // Both files are written from this one series, so neither states a time step.
        left.timeStepMs = 0;
        const QString l = dir.filePath(QStringLiteral("sub-01_hemi-L_bold.func.gii"));
        QVERIFY(!gifti::writeSeries(l, gifti::Hemisphere::Left, left).isSet());
        QVERIFY(!gifti::writeSeries(dir.filePath(QStringLiteral("r.func.gii")), gifti::Hemisphere::Right, left).isSet());
        QFile events(dir.filePath(QStringLiteral("events.tsv")));
        QVERIFY(events.open(QIODevice::WriteOnly));
        events.write("onset\tduration\ttrial_type\n0\t4\ttap\n");
        events.close();
        core::SubjectFiles files;
        files.timeCourses = l;
        files.timeCoursesRight = dir.filePath(QStringLiteral("r.func.gii"));
        files.protocol = events.fileName();
        {
            SurfaceSource source;
            const core::Result<core::LoadedProtocol> protocol = source.loadProtocol(files);
            QVERIFY(!protocol.ok());
            QCOMPARE(protocol.error().file, l);
            QVERIFY2(protocol.error().reason.contains(QLatin1String("states no repetition time")), qPrintable(protocol.error().reason));
        }
        // Shares its name with the left file up to .func.gii, which ties the two together; the
        // right file gets no sidecar.
        QFile sidecar(dir.filePath(QStringLiteral("sub-01_hemi-L_bold.json")));
        QVERIFY(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("{\"RepetitionTime\": 2}");
        sidecar.close();
        SurfaceSource source;
        const core::Result<core::LoadedProtocol> protocol = source.loadProtocol(files);
        QVERIFY2(protocol.ok(), qPrintable(protocol.error().toString()));
        // 0 to 4 s at 2 s: volumes 1 and 2.
        QCOMPARE(protocol.value().protocol.conditions.value(0).intervals.value(0), qMakePair(1, 2));
    }

    // The kind selects the branches in refused(), the file is the ending of the path the error
    // must name, and the phrase is part of its message. A new row needs a kind handled there: an
    // unknown one leaves the valid files unchanged, and the test fails because nothing is refused.
    void refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");   // the file the message names
        QTest::addColumn<QString>("phrase");
        QTest::newRow("wrong vertex count") << "mesh" << "l.func.gii" << "is a mesh of 12 vertices, the atlas";
        QTest::newRow("structures missing") << "structure" << "run.dtseries.nii" << "has no THALAMUS_LEFT";
        QTest::newRow("a label without a name") << "unnamed" << "l.label.gii" << "gives key 2 no name";
        QTest::newRow("no label table") << "no table" << "l.label.gii" << "has no label table";
        QTest::newRow("a label file as the run") << "label intent" << "l.label.gii" << "has the intent NIFTI_INTENT_LABEL, not a time series";
        QTest::newRow("a mesh as the run") << "mesh intent" << "l.surf.gii" << "a surf.gii is a mesh";
        QTest::newRow("a dlabel as the run") << "dlabel run" << "atlas.dlabel.nii" << "so it is not a dense time series";
        QTest::newRow("a dtseries as the atlas") << "dtseries atlas" << "run.dtseries.nii" << "so it is not a dense label file";
        QTest::newRow("hemispheres swapped") << "swapped" << "l.func.gii" << "is the right hemisphere";
        QTest::newRow("hemispheres of other lengths") << "lengths" << "r.func.gii" << "holds 5 volumes";
        QTest::newRow("one volume") << "one volume" << "l.func.gii" << "holds a single volume";
        QTest::newRow("not GIFTI") << "garbage" << "l.func.gii" << "is not a GIFTI file: its XML is malformed";
        QTest::newRow("not CIFTI") << "garbage cifti" << "run.dtseries.nii" << "is too short for a NIfTI header";
        QTest::newRow("an element out of place") << "misplaced" << "l.func.gii" << "the element <Label> stands inside <GIFTI>";
        QTest::newRow("metadata without a value") << "no value" << "l.func.gii" << "a metadata entry <MD> needs one <Name> and one <Value>";
        QTest::newRow("NIfTI without CIFTI XML") << "plain nifti" << "run.dtseries.nii" << "has no NIfTI extension, so no CIFTI XML";
        QTest::newRow("dimensions beyond the file") << "huge" << "l.func.gii" << "claims 2000000000 values, more than the file's";
        QTest::newRow("dimensions that are no sizes") << "negative" << "l.func.gii" << "gives dimensions that are not sizes";
        QTest::newRow("a pipe") << "pipe" << "l.func.gii" << "named pipe";
        QTest::newRow("one hemisphere") << "alone" << "l.func.gii" << "give the left and the right file";
    }

    // Starts from a valid GIFTI pair with matching labels and spoils it according to the kind.
    // Changes to the data come before the writers run; changes to paths or file bytes come after,
    // because they need the files to exist.
    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QString, phrase);
        QTemporaryDir dir;
        const auto at = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
        core::SubjectFiles files;
        files.timeCourses = at("l.func.gii");
        files.timeCoursesRight = at("r.func.gii");
        files.regions = at("l.label.gii");
        files.regionsRight = at("r.label.gii");
        gifti::HemisphereSeries left = series(10, Volumes, 0), right = series(10, Volumes, 0);
        gifti::HemisphereLabels labels = halves(10);
        // Both sides grow to 12 vertices while the labels stay at 10, so the run agrees with
        // itself and differs from the atlas.
        if (kind == QLatin1String("mesh"))
            left = right = series(12, Volumes, 0);
        if (kind == QLatin1String("lengths"))
            right = series(10, 5, 0);
        // Shortening just the left side also makes the lengths differ; the row expects the single
        // volume to be what is reported.
        if (kind == QLatin1String("one volume"))
            left = series(10, 1, 0);
        if (kind == QLatin1String("unnamed"))
            labels.table[2].name.clear();
        if (kind == QLatin1String("no table"))
            labels.table.clear();
        // The file names stay and the hemisphere written inside changes, so the side has to be
        // read from the contents.
        const bool swapped = kind == QLatin1String("swapped");
        QVERIFY(!gifti::writeSeries(at("l.func.gii"), swapped ? gifti::Hemisphere::Right : gifti::Hemisphere::Left, left).isSet());
        QVERIFY(!gifti::writeSeries(at("r.func.gii"), swapped ? gifti::Hemisphere::Left : gifti::Hemisphere::Right, right).isSet());
        QVERIFY(!gifti::writeLabels(at("l.label.gii"), gifti::Hemisphere::Left, labels).isSet());
        QVERIFY(!gifti::writeLabels(at("r.label.gii"), gifti::Hemisphere::Right, halves(10)).isSet());
        if (kind == QLatin1String("label intent"))
            files.timeCourses = at("l.label.gii");
        if (kind == QLatin1String("mesh intent")) {
            // Ten points of three coordinates make the 30 floats, and {0, 1, 2} is one triangle.
            QVERIFY(!gifti::writeMesh(at("l.surf.gii"), gifti::Hemisphere::Left, std::vector<float>(30, 1.0f), {0, 1, 2}).isSet());
            files.timeCourses = at("l.surf.gii");
        }
        // r.func.gii is still on disk; what goes is its path.
        if (kind == QLatin1String("alone"))
            files.timeCoursesRight.clear();
        // The text breaks off inside a tag. As GIFTI it is malformed XML; as a .nii its 46 bytes
        // are shorter than a NIfTI header.
        if (kind.startsWith(QLatin1String("garbage"))) {
            const char *name = kind == QLatin1String("garbage") ? "l.func.gii" : "run.dtseries.nii";
            QFile broken(at(name));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("<?xml version=\"1.0\"?><GIFTI><DataArray Intent=");
            broken.close();
            if (kind != QLatin1String("garbage")) {
                files.timeCourses = at(name);
                files.timeCoursesRight.clear();
            }
        }
        // Both edits leave well-formed XML, so the refusal has to come from checking the
        // structure, not from a syntax error.
        if (kind == QLatin1String("misplaced") || kind == QLatin1String("no value")) {
            QFile file(at("l.func.gii"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray xml = file.readAll();
            file.close();
            // The pattern in the second branch is non-greedy, so each <Value> is cut by itself and
            // its <Name> stays; a greedy one would cut from the first <Value> to the last
            // </Value>.
            if (kind == QLatin1String("misplaced"))
                xml.replace("<MetaData>", "<Label Key=\"1\">x</Label><MetaData>");
            else
                xml = QString::fromUtf8(xml).remove(QRegularExpression(QStringLiteral("<Value>.*?</Value>"), QRegularExpression::DotMatchesEverythingOption)).toUtf8();
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(xml);
            file.close();
        }
        if (kind == QLatin1String("plain nifti")) {
            core::nifti::NiftiImageLayout layout;
            // 2 * 2 * 1 * 3 gives the 12 values handed to the writer.
            layout.size = {2, 2, 1, 3};
            layout.version = 2;
            QVERIFY(!core::nifti::writeNifti(at("run.dtseries.nii"), layout, std::vector<double>(12, 1.0)).isSet());
            files.timeCourses = at("run.dtseries.nii");
            files.timeCoursesRight.clear();
        }
        if (kind == QLatin1String("huge") || kind == QLatin1String("negative")) {
            // The first array's length raised in the XML, its data as it was.
            QFile file(at("l.func.gii"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray xml = file.readAll();
            file.close();
            const int at0 = xml.indexOf("Dim0=\"10\"");
            // Without a match the index is -1 and the replacement below would have no valid place.
            // The 9 there is the length of the matched text with its quotes. 2000000000 still fits
            // a signed 32-bit integer, so it has to be refused by comparison with the file's size.
            QVERIFY(at0 >= 0);
            xml.replace(at0, 9, kind == QLatin1String("huge") ? "Dim0=\"2000000000\"" : "Dim0=\"-7\"");
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(xml);
            file.close();
        }
        if (kind == QLatin1String("pipe")) {
            // mkfifo fails if the name exists, so the regular file goes first. Opening a pipe
            // without a writer for reading normally blocks, so a source that treated it as a plain
            // file would hang instead of returning an error.
            QFile::remove(at("l.func.gii"));
            QCOMPARE(mkfifo(QFile::encodeName(at("l.func.gii")).constData(), 0600), 0);
        }
        // The atlas has a thalamus and the run has none, which is the whole case for "structure".
        // The other two kinds use one file for both paths: the atlas as run and regions, or the
        // run as both.
        if (kind == QLatin1String("structure") || kind == QLatin1String("dlabel run") || kind == QLatin1String("dtseries atlas")) {
            writeDense(at("run.dtseries.nii"), cortexAndThalamus(8, false));
            writeDenseAtlas(at("atlas.dlabel.nii"), cortexAndThalamus(8, true), {QStringLiteral("???"), QStringLiteral("X")});
            files.timeCourses = kind == QLatin1String("dlabel run") ? at("atlas.dlabel.nii") : at("run.dtseries.nii");
            files.regions = kind == QLatin1String("dtseries atlas") ? at("run.dtseries.nii") : at("atlas.dlabel.nii");
            files.timeCoursesRight.clear();
            files.regionsRight.clear();
        }
        SurfaceSource source;
        const core::Result<core::RegionTimeCourses> regions = source.loadRegions(files);
        QVERIFY(!regions.ok());
        const QString line = regions.error().toString();
        // The temporary directory differs from run to run, so the ending of the path is compared.
        QVERIFY2(regions.error().file.endsWith(file), qPrintable(line));
        QVERIFY2(line.contains(phrase), qPrintable(line));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SurfaceInputs)
#include "tst_surface_inputs.moc"
