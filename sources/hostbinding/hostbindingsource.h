#pragma once

#include "core/datasource.h"
#include "plugin/hostabi/hostapi.h"

#include <QString>
#include <QStringList>

#include <array>

// The plug-in's data source: a subject's files loaded through the host
// functions, record by record, as the plug-in has always loaded them. Each
// refusal is an error value and, as before, a "Plugin> " line in the host's
// log (or the host's message box) with the same reason. Host calls only: the
// host's thread.
class HostBindingSource : public core::DataSource
{
public:
    // The host's records of one subject, kept between the steps.
    struct Records
    {
        std::array<char, hostapi::VtcHeaderSize> vtcHeader{};
        std::array<char, hostapi::VoiSetHeaderSize> voiSetHeader{};
        std::array<char, hostapi::VoiRecordSize> voiRecord{};
        std::array<char, hostapi::ProtocolHeaderSize> protocolHeader{};
    };

    // vmrDocument: the host document (identifier) the run is linked to.
    HostBindingSource(const hostapi::HostFunctions &host, Records &records, int vmrDocument = -1);

    // Makes the VMR document current, links files.timeCourses to it, loads
    // files.regions and extracts every region.
    core::Result<core::RegionTimeCourses> loadRegions(const core::SubjectFiles &files) override;
    core::Result<core::LoadedProtocol> loadProtocol(const core::SubjectFiles &files) override;

    // The steps the Data tab takes one at a time.
    // Links the run to the current VMR and reads its header.
    core::Error linkTimeCourses(const QString &vtcPath);
    // After linkTimeCourses: the protocol the run names (file: the name as the
    // header gives it), or a value without file when it names none.
    core::Result<core::LoadedProtocol> linkedProtocol();
    // Loads a protocol file.
    core::Result<core::LoadedProtocol> protocolFile(const QString &path);
    // Loads a region file and reads its header.
    core::Error loadRegionSet(const QString &voiPath);
    // After loadRegionSet: the regions' names, " (empty)" after those without voxels.
    QStringList regionNames();
    // After loadRegionSet: whether its voxels are 1.0 mm along every axis.
    bool oneMillimetreVoxels() const;

private:
    core::Error refuse(const char *line, const QString &file) const;
    Protocol buildProtocol();

    const hostapi::HostFunctions &hx;
    Records &records;
    int vmrDocument = -1;
};
