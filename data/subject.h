#pragma once

#include "core/choices.h"
#include "core/datasource.h"
#include "core/protocol.h"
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

// The profile codes of VoiSelection::mode.
constexpr int SeedToSeedMode = 1;
constexpr int VoxelToVoxelMode = 2;

// The regions an analysis uses.
struct VoiSelection
{
    int mode = 1;        // 1: seed to seed, 2: voxel to voxel
    int voxelVoi = -1;   // entry of the voxel-to-voxel box (item k: region k - 1), -1 none
    QVector<int> seeds;  // indices of the seed regions; empty means all regions
};

// One participant's files, time courses and analysis choices. A value type;
// every host call goes through the plug-in object it was given, by way of the
// plug-in's data source (HostBindingSource).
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

    // Seeds x volumes: per seed the voxel mean of its region for each volume.
    // An empty list means every region in file order.
    Eigen::MatrixXf seedTimeSeries(const QVector<int> &seeds) const;

    // The name, regions, time courses and protocol as the analysis reads them,
    // with the VTC, VOI and PRT paths as the files they came from.
    core::SubjectData analysisData() const;

    HostBoundPlugin *plugin() const { return m_plugin; }
    void setPlugin(HostBoundPlugin *plugin) { m_plugin = plugin; }

    const VoiSelection &voiSelection() const { return m_voiSelection; }
    void setVoiSelection(const VoiSelection &selection) { m_voiSelection = selection; }
    int voiSelectionMode() const { return m_voiSelection.mode; }
    void setVoiSelectionMode(int mode) { m_voiSelection.mode = mode; }
    int voxelVoi() const { return m_voiSelection.voxelVoi; }
    void setVoxelVoi(int voi) { m_voiSelection.voxelVoi = voi; }
    QVector<int> seeds() const { return m_voiSelection.seeds; }
    void setSeeds(const QVector<int> &seeds) { m_voiSelection.seeds = seeds; }

    int measure() const { return m_measure; }
    void setMeasure(int measure) { m_measure = measure; }
    bool ledoitWolf() const { return m_ledoitWolf; }
    void setLedoitWolf(bool shrink) { m_ledoitWolf = shrink; }
    bool fisherZ() const { return m_fisherZ; }
    void setFisherZ(bool transform) { m_fisherZ = transform; }
    // Dynamic: one matrix per sliding window instead of the static whole run or intervals.
    bool dynamic() const { return m_dynamic; }
    void setDynamic(bool dynamic) { m_dynamic = dynamic; }
    const core::SlidingWindows &windows() const { return m_windows; }
    void setWindows(const core::SlidingWindows &windows) { m_windows = windows; }
    int matrixValues() const { return m_matrixValues; }
    void setMatrixValues(int values) { m_matrixValues = values; }
    const QVector<Eigen::MatrixXf> &timeSeries() const { return m_timeSeries; }
    void setTimeSeries(const QVector<Eigen::MatrixXf> &series) { m_timeSeries = series; }
    bool computeMst() const { return m_computeMst; }
    void setComputeMst(bool compute) { m_computeMst = compute; }
    int vmrDocument() const { return m_vmrDocument; }
    void setVmrDocument(int document) { m_vmrDocument = document; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString vtcPath() const { return m_vtcPath; }
    void setVtcPath(const QString &path) { m_vtcPath = path; }
    QString voiPath() const { return m_voiPath; }
    void setVoiPath(const QString &path) { m_voiPath = path; }
    QString prtPath() const { return m_prtPath; }
    void setPrtPath(const QString &path) { m_prtPath = path; }
    bool hasProtocol() const { return m_hasProtocol; }
    void setHasProtocol(bool has) { m_hasProtocol = has; }
    bool protocolFromVtc() const { return m_protocolFromVtc; }
    void setProtocolFromVtc(bool fromVtc) { m_protocolFromVtc = fromVtc; }
    QStringList voiNames() const { return m_voiNames; }
    void setVoiNames(const QStringList &names) { m_voiNames = names; }
    QVector<int> emptyVois() const { return m_emptyVois; }
    // Per region, the run's voxels inside it, each once (filled by loadData).
    const QVector<QVector<core::RunVoxel>> &regionVoxels() const { return m_regionVoxels; }
    void setRegionVoxels(const QVector<QVector<core::RunVoxel>> &voxels) { m_regionVoxels = voxels; }
    void setEmptyVois(const QVector<int> &empty) { m_emptyVois = empty; }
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
    Protocol protocol() const { return m_protocol; }
    void setProtocol(const Protocol &protocol) { m_protocol = protocol; }
    bool useProtocol() const { return m_useProtocol; }
    void setUseProtocol(bool use) { m_useProtocol = use; }

private:
    HostBindingSource hostSource();
    core::SubjectFiles files() const;
    bool linkVtc();
    bool takeLinkedProtocol();

    HostBoundPlugin *m_plugin = nullptr;
    VoiSelection m_voiSelection;
    int m_measure = 1;
    bool m_ledoitWolf = false;
    bool m_fisherZ = false;
    bool m_dynamic = false;
    core::SlidingWindows m_windows;
    int m_matrixValues = 0;
    QVector<Eigen::MatrixXf> m_timeSeries;
    bool m_computeMst = true;
    int m_vmrDocument = -1;
    QString m_name;
    QString m_vtcPath;
    QString m_voiPath;
    QString m_prtPath;
    bool m_hasProtocol = false;
    bool m_protocolFromVtc = false;
    QStringList m_voiNames;
    QVector<int> m_emptyVois;
    QVector<QVector<core::RunVoxel>> m_regionVoxels;
    bool m_loaded = false;
    HostBindingSource::Records m_records;
    bool m_nameEditable = true;
    bool m_computed = false;
    Protocol m_protocol;
    bool m_useProtocol = false;
};

// The process-wide defaults profile: holds the analysis choices while the
// profile "All" is selected. Created on first use with the defaults above.
Subject &defaultsProfile();
