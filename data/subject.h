#pragma once

#include "core/choices.h"
#include "core/datasource.h"
#include "core/denoise/options.h"
#include "core/protocol.h"
#include "core/pipeline.h"
#include "core/subjectdata.h"
#include "plugin/hostabi/hostapi.h"
#include "sources/hostbinding/hostbindingsource.h"

#include <Eigen/Dense>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class HostBoundPlugin;

// Which nodes an analysis has: the chosen seed regions, or the run's voxels
// inside one region.
enum class RegionMode { SeedToSeed, VoxelToVoxel };

// One participant's record: the files chosen on the Data tab, the analysis
// choice its profile makes (core::AnalysisChoice, and its denoising) and the data loaded from
// the files (core::SubjectData, which names the files too). A value type;
// every host call goes through the plug-in object it was given, by way of
// the plug-in's data source (HostBindingSource).
//
// The profile's codes (measure 1 correlation, 2 partial correlation, 3
// covariance, 4 tangent; matrix values 0 absolute, 1 positive, 2 negative;
// region mode 1 seed to seed, 2 voxel to voxel) are read and written only
// through the code accessors below, which refuse a code that names nothing.
class Subject
{
public:
    using VtcHeader = decltype(HostBindingSource::Records::vtcHeader);
    using VoiSetHeader = decltype(HostBindingSource::Records::voiSetHeader);
    using VoiRecord = decltype(HostBindingSource::Records::voiRecord);
    using ProtocolHeader = decltype(HostBindingSource::Records::protocolHeader);

    Subject();
    explicit Subject(HostBoundPlugin *plugin);

    // Identifier -> VMR file name (without folder) of every open VMR document.
    // Leaves the last VMR visited as the current document.
    static QMap<int, QString> openVmrDocuments(const HostBoundPlugin *plugin);
    // The same with each VMR's path as the host names it.
    static QMap<int, QString> openVmrPaths(const HostBoundPlugin *plugin);
    // What the host makes of a VOI file; a refusal is logged as checkVoiFile does.
    enum class VoiFileCheck { Accepted, Unreadable, WrongResolution };
    static VoiFileCheck inspectVoiFile(const HostBoundPlugin *plugin, const QString &path);
    // True when the host loads the VOI file and its voxels are 1.0 mm exactly.
    static bool checkVoiFile(const HostBoundPlugin *plugin, const QString &path);

    bool isComplete(bool useProtocol) const;
    // Extracts one voxels x volumes matrix per region; the result is also kept in loaded().
    bool loadData();
    // With all false and seeds chosen, the number of seeds; otherwise reads the
    // VOI file, refreshes voiNames and returns its number of regions.
    int numberOfVois(bool all);
    QStringList voiLabels(bool all) const;
    QString infoText() const;

    // Attaches the VTC to the current VMR and takes the protocol it names.
    bool linkProtocol();
    // What the host made of a chosen VTC file.
    enum class VtcChoice { Refused, Accepted, AcceptedWithProtocol };
    // Attaches the VTC at path to the current VMR. A file the host takes becomes
    // vtcPath and replaces the protocol the previous VTC had linked with the
    // one it names, if any; a refused file (logged as linkProtocol does)
    // leaves the subject as it was.
    VtcChoice chooseVtcFile(const QString &path);
    // Loads a PRT file into protocol(); leaves prtPath and hasProtocol alone.
    bool setProtocolFile(const QString &path);
    // The same, with what is wrong with the file when it is refused.
    core::Error loadProtocolFile(const QString &path);

    // Seeds x volumes: per seed the voxel mean of its region for each volume.
    // An empty list means every region in file order.
    Eigen::MatrixXf seedTimeSeries(const QVector<int> &seeds) const;

    // The name, regions, time courses and protocol as the analysis reads
    // them, with the VTC, VOI and PRT paths as the files they come from.
    const core::SubjectData &data() const { return m_data; }

    // The profile's choice. Its voxelRegion is the region chosen for voxel
    // to voxel, kept while the mode is seed to seed; its scope and
    // windowConditions hold the use-protocol option (setUseProtocol).
    const core::AnalysisChoice &choice() const { return m_choice; }
    core::AnalysisChoice &choice() { return m_choice; }
    RegionMode regionMode() const { return m_regionMode; }
    void setRegionMode(RegionMode mode) { m_regionMode = mode; }

    // The profile's codes; a setter given a code that names nothing returns
    // false and leaves the profile as it was.
    int measure() const;
    bool setMeasure(int code);
    int matrixValues() const;
    bool setMatrixValues(int code);
    int voiSelectionMode() const;
    bool setVoiSelectionMode(int code);

    // The entry of the voxel-to-voxel box (item k: region k - 1), -1 for none.
    int voxelVoi() const { return m_choice.voxelRegion < 0 ? -1 : m_choice.voxelRegion + 1; }
    void setVoxelVoi(int entry) { m_choice.voxelRegion = entry >= 1 ? entry - 1 : -1; }
    QVector<int> seeds() const { return m_choice.seeds; }
    void setSeeds(const QVector<int> &seeds) { m_choice.seeds = seeds; }
    bool computeMst() const { return m_choice.spanningTrees; }
    void setComputeMst(bool compute) { m_choice.spanningTrees = compute; }
    // Dynamic: one matrix per sliding window instead of the static whole run or intervals.
    bool dynamic() const { return m_choice.scope == core::Scope::Windows; }
    void setDynamic(bool dynamic);
    // The use-protocol option of the computation: one matrix per interval
    // (static), windows coloured by the protocol's conditions (dynamic).
    bool useProtocol() const { return m_choice.windowConditions; }
    void setUseProtocol(bool use);

    // The profile's denoising (the study file's "denoise"), and the run's
    // repetition time in seconds that its temporal filters need (the host's
    // VTC header does not give it to the plug-in); 0 when unknown.
    const core::denoise::DenoiseOptions &denoise() const { return m_denoise; }
    core::denoise::DenoiseOptions &denoise() { return m_denoise; }
    double repetitionTime() const { return m_repetitionTime; }
    void setRepetitionTime(double seconds) { m_repetitionTime = seconds; }
    // The run's confounds table (fMRIPrep's *_desc-confounds_timeseries.tsv),
    // which strategies, confound columns and censoring read; empty for none.
    QString confoundsPath() const { return m_confoundsPath; }
    void setConfoundsPath(const QString &path) { m_confoundsPath = path; }

    HostBoundPlugin *plugin() const { return m_plugin; }
    void setPlugin(HostBoundPlugin *plugin) { m_plugin = plugin; }
    QString name() const { return m_data.name; }
    void setName(const QString &name) { m_data.name = name; }
    int vmrDocument() const { return m_vmrDocument; }
    void setVmrDocument(int document) { m_vmrDocument = document; }
    QString vtcPath() const { return m_data.timeCoursesFile; }
    void setVtcPath(const QString &path) { m_data.timeCoursesFile = path; }
    QString voiPath() const { return m_data.regionsFile; }
    void setVoiPath(const QString &path) { m_data.regionsFile = path; }
    // The protocol's file name, without folder.
    QString prtPath() const { return m_data.protocolFile; }
    void setPrtPath(const QString &path) { m_data.protocolFile = path; }
    // The protocol file chosen by hand, with its folder; empty for a
    // protocol the VTC names.
    QString protocolSource() const { return m_protocolSource; }
    void setProtocolSource(const QString &path) { m_protocolSource = path; }
    bool hasProtocol() const { return m_hasProtocol; }
    void setHasProtocol(bool has) { m_hasProtocol = has; }
    bool protocolFromVtc() const { return m_protocolFromVtc; }
    void setProtocolFromVtc(bool fromVtc) { m_protocolFromVtc = fromVtc; }

    const QVector<Eigen::MatrixXf> &timeSeries() const { return m_data.timeCourses; }
    void setTimeSeries(const QVector<Eigen::MatrixXf> &series) { m_data.timeCourses = series; }
    QStringList voiNames() const { return m_data.regionNames; }
    void setVoiNames(const QStringList &names) { m_data.regionNames = names; }
    QVector<int> emptyVois() const { return m_data.emptyRegions; }
    void setEmptyVois(const QVector<int> &empty) { m_data.emptyRegions = empty; }
    // Per region, the run's voxels inside it, each once (filled by loadData).
    const QVector<QVector<core::RunVoxel>> &regionVoxels() const { return m_data.regionVoxels; }
    void setRegionVoxels(const QVector<QVector<core::RunVoxel>> &voxels) { m_data.regionVoxels = voxels; }
    Protocol protocol() const { return m_data.protocol; }
    void setProtocol(const Protocol &protocol) { m_data.protocol = protocol; }
    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }

    const VtcHeader &vtcHeader() const { return m_records.vtcHeader; }
    const VoiSetHeader &voiSetHeader() const { return m_records.voiSetHeader; }
    const VoiRecord &voiRecord() const { return m_records.voiRecord; }
    const ProtocolHeader &protocolHeader() const { return m_records.protocolHeader; }
    bool nameEditable() const { return m_nameEditable; }
    void setNameEditable(bool editable) { m_nameEditable = editable; }
    bool computed() const { return m_computed; }
    void setComputed(bool computed) { m_computed = computed; }

private:
    HostBindingSource hostSource();
    core::SubjectFiles files() const;
    bool linkVtc();
    bool takeLinkedProtocol();

    HostBoundPlugin *m_plugin = nullptr;
    // The files beside their paths, which m_data holds: the VMR document and
    // where the protocol came from.
    int m_vmrDocument = -1;
    bool m_hasProtocol = false;
    bool m_protocolFromVtc = false;
    QString m_protocolSource;
    core::AnalysisChoice m_choice;
    core::denoise::DenoiseOptions m_denoise;
    double m_repetitionTime = 0;
    QString m_confoundsPath;
    RegionMode m_regionMode = RegionMode::SeedToSeed;
    core::SubjectData m_data;
    bool m_loaded = false;
    HostBindingSource::Records m_records; // the host's records, read at their byte offsets
    bool m_nameEditable = true;
    bool m_computed = false;
};

// The process-wide defaults profile: holds the analysis choices while the
// profile "All" is selected. Created on first use with the defaults above.
Subject &defaultsProfile();
