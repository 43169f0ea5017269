// The 21 host functions with effects. Records are zero-filled first, so every
// byte not written below stays zero.

#include "corvana/hostfunctions.h"
#include "corvana/host.h"

#include <cstring>

using corvana::Host;

namespace {

// Little-endian on every platform the host runs on, like the records' readers.
void putInt(char *record, int offset, qint32 value)
{
    // memcpy works at any offset, whereas writing through a cast pointer would need the record to
    // be suitably aligned.
    std::memcpy(record + offset, &value, 4);
}

void putFloat(char *record, int offset, float value)
{
    std::memcpy(record + offset, &value, 4);
}

void putPointer(char *record, int offset, const void *pointer)
{
    std::memcpy(record + offset, &pointer, sizeof pointer);
}

// Zero-terminated UTF-8, cut at a character boundary so that it fits `field` bytes.
void putText(char *record, int offset, int field, const QString &text)
{
    // With a field of 4 bytes and a text of two ASCII letters and a three-byte character, length
    // starts at 3. Byte 3 is a continuation byte, so length drops to 2, where the character
    // begins. The two letters and the terminator are written, and no half character is left.
    QByteArray bytes = text.toUtf8();
    int length = qMin(bytes.size(), field - 1);
    if (length < bytes.size()) {
        while (length > 0 && (uchar(bytes.at(length)) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(record + offset, bytes.constData(), size_t(length));
    record[offset + length] = '\0';
}

// A null pointer becomes an empty string, so a null text is logged or shown as empty and a null
// path goes to the loader as an empty name.
QString fromHost(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

constexpr int NameField = 256;

} // namespace

extern "C" {

int hxGetVersionOfCorvanaHX(int *major, int *minor, int *patch)
{
    Host::instance().version(major, minor, patch);
    return 1;
}

// Without a current document the dimensions are set to 0 and the result is null. Each dimension
// pointer may be null if the caller does not want it.
unsigned char *hxGetCurrentVMR(int *dimX, int *dimY, int *dimZ)
{
    Host &host = Host::instance();
    const corvana::VmrVolume *volume = host.documentVolume(host.currentDocumentIndex());
    if (dimX)
        *dimX = volume ? volume->dimX : 0;
    if (dimY)
        *dimY = volume ? volume->dimY : 0;
    if (dimZ)
        *dimZ = volume ? volume->dimZ : 0;
    if (!volume)
        return nullptr;
    // A volume that has dimensions but no intensities still gets a non-null address, which keeps
    // null for "no document". The single byte there is not voxel data.
    if (volume->intensities.isEmpty()) {
        static unsigned char headerOnly = 0;
        return &headerOnly;
    }
    // constData does not detach, so the caller gets the address of the host's own buffer and must
    // not free it.
    return const_cast<unsigned char *>(reinterpret_cast<const unsigned char *>(volume->intensities.constData()));
}

int hxShowLogPane()
{
    Host::instance().showLogPane();
    return 1;
}

int hxLogText(const char *text)
{
    Host::instance().appendLog(fromHost(text));
    return 1;
}

int hxMessageBox(const char *text)
{
    Host::instance().showMessage(fromHost(text));
    return 1;
}

int hxGetNumberOfDocsInWorkspace()
{
    return Host::instance().documentCount();
}

int hxGetDocumentType(int docIndex)
{
    return Host::instance().documentVolume(docIndex) ? corvana::VmrDocumentType : 0;
}

// Both results are string literals, which the caller can keep without copying or freeing.
const char *hxGetDocumentTypeName(int docIndex)
{
    return Host::instance().documentVolume(docIndex) ? "VMR" : "";
}

int hxSetAsCurrentDocument(int docIndexOrId)
{
    return Host::instance().setCurrentDocument(docIndexOrId) ? 1 : 0;
}

// With no current document the index is -1, and documentId answers 0 for it.
int hxGetIDOfCurrentDocument()
{
    Host &host = Host::instance();
    return host.documentId(host.currentDocumentIndex());
}

// The caller provides VmrMainHeaderSize bytes. The document's absolute path at offset 0 is all
// that is filled in; a longer path is cut to 255 bytes plus the terminator.
int hxGetMainHeaderOfCurrentVMR(char *header)
{
    Host &host = Host::instance();
    const int current = host.currentDocumentIndex();
    if (!header || current < 0)
        return 0;
    std::memset(header, 0, corvana::VmrMainHeaderSize);
    putText(header, 0, NameField, host.documentPath(current));
    return 1;
}

int hxLinkVTCToCurrentVMR(const char *vtcPath, int /*flag*/)
{
    return Host::instance().linkVtcToCurrentDocument(fromHost(vtcPath)) ? 1 : 0;
}

// The caller provides VtcHeaderSize bytes. With no VTC linked to the current document the result
// is 0 and the buffer is left untouched.
int hxGetHeaderOfVTCOfCurrentVMR(char *header)
{
    Host &host = Host::instance();
    const corvana::VtcData *vtc = host.currentVtc();
    if (!header || !vtc)
        return 0;
    std::memset(header, 0, corvana::VtcHeaderSize);
    putInt(header, 4, vtc->volumes);
    putInt(header, 20, vtc->xFirst);
    putInt(header, 24, vtc->xEnd);
    putInt(header, 28, vtc->yFirst);
    putInt(header, 32, vtc->yEnd);
    putInt(header, 36, vtc->zFirst);
    putInt(header, 40, vtc->zEnd);
    putInt(header, 44, vtc->resolution);
    putInt(header, 48, int(vtc->dataType));
    // The protocol's name as the VTC file gives it (relative to the VTC's folder
    // or absolute); the host has loaded it from there.
    if (!vtc->linkedProtocol.isEmpty()) {
        // Marks that a protocol name follows. Without a link both this number and the text stay
        // zero.
        putInt(header, 320, 1);
        // The name may use the rest of the header, so its field length is what remains after
        // offset 324.
        putText(header, 324, corvana::VtcHeaderSize - 324, vtc->linkedProtocol);
    }
    return 1;
}

// Works for either file type, since the host converts when needed. The address is host-owned and
// is lost when another VTC is linked to the document or the documents are closed.
const short *hxGetVTCIntDataOfCurrentVMR()
{
    return Host::instance().currentVtcIntData();
}

const float *hxGetVTCFloatDataOfCurrentVMR()
{
    return Host::instance().currentVtcFloatData();
}

int hxLoadVOIs(const char *voiPath)
{
    return Host::instance().loadVois(fromHost(voiPath)) ? 1 : 0;
}

// Writes the number of regions first, which is the upper limit for the index passed to hxGetVOI.
int hxGetVOIs(char *header)
{
    const corvana::VoiSet *set = Host::instance().currentVois();
    if (!header || !set)
        return 0;
    std::memset(header, 0, corvana::VoiSetHeaderSize);
    putInt(header, 0, set->regions.size());
    putInt(header, 272, int(set->space));
    putFloat(header, 280, set->voxelSize[0]);
    putFloat(header, 284, set->voxelSize[1]);
    putFloat(header, 288, set->voxelSize[2]);
    return 1;
}

// Returns the region's voxels as consecutive groups of three ints, so voxel n starts at element 3
// * n. The count at offset 0 of the record is the only statement of length. A null record is
// allowed if just the address is wanted.
const int *hxGetVOI(int index, char *record)
{
    const corvana::VoiSet *set = Host::instance().currentVois();
    // Cleared before the index is checked, so a bad index leaves an empty record instead of the
    // previous region's.
    if (record)
        std::memset(record, 0, corvana::VoiRecordSize);
    if (!set || index < 0 || index >= set->regions.size())
        return nullptr;
    const corvana::VoiRegion &region = set->regions.at(index);
    if (record) {
        putInt(record, 0, int(region.voxels.size()));
        putText(record, 4, NameField, region.name);
    }
    // A region without voxels still answers with a (never read) host-owned
    // address, so that the caller can tell it from a bad index.
    static const int noVoxels[3] = {0, 0, 0};
    return region.voxels.empty() ? noVoxels : region.voxels.front().data();
}

int hxLoadProtocol(const char *prtPath)
{
    return Host::instance().loadProtocol(fromHost(prtPath)) ? 1 : 0;
}

int hxGetProtocol(char *header)
{
    const corvana::ProtocolData *protocol = Host::instance().currentProtocol();
    if (!header || !protocol)
        return 0;
    std::memset(header, 0, corvana::ProtocolHeaderSize);
    putInt(header, 0, protocol->conditions.size());
    // The text takes bytes 265 to 520, a field that starts at an odd offset and ends before the
    // time unit at 568.
    putText(header, 265, NameField, protocol->experiment);
    putInt(header, 568, int(protocol->timeUnit));
    return 1;
}

int hxGetProtocolCondition(int index, char *record)
{
    const corvana::ProtocolData *protocol = Host::instance().currentProtocol();
    if (!record)
        return 0;
    // Cleared ahead of the checks, so that after a failed call the count is 0 and both pointers
    // are null.
    std::memset(record, 0, corvana::ConditionRecordSize);
    if (!protocol || index < 0 || index >= protocol->conditions.size())
        return 0;
    const corvana::ProtocolCondition &condition = protocol->conditions.at(index);
    putText(record, 0, NameField, condition.name);
    putInt(record, 256, int(condition.starts.size()));
    // The record borrows the host's arrays of starts and ends. Both addresses end when another
    // protocol is loaded, directly or through a linked VTC, so the caller must copy what it needs
    // for longer.
    putPointer(record, 264, condition.starts.empty() ? nullptr : condition.starts.data());
    // On a 64-bit platform the pointer before it fills bytes 264 to 271, so this one follows
    // without a gap.
    putPointer(record, 272, condition.ends.empty() ? nullptr : condition.ends.data());
    return 1;
}

} // extern "C"
