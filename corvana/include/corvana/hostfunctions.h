/*
 * The plug-in side reaches the host through plain C calls: text goes in as const char *, numbers
 * come back as return values or through int pointers, and structured data goes through char *
 * records. The constants give the byte sizes of those records. No call takes a buffer length, so
 * both sides must agree on these sizes, and changing one breaks plug-ins built against the old
 * value.
 */
#pragma once

#include "corvana/export.h"

#include <cstdint>

// The host's C interface (docs/host-interface.md). All 150 names of the
// plug-in's binding table are exported; these 21 do something, the others log
// that they are not available and return 0.

namespace corvana {
// Record sizes.
constexpr int VmrMainHeaderSize = 512;
constexpr int VtcHeaderSize = 848;
constexpr int VoiSetHeaderSize = 312;
constexpr int VoiRecordSize = 264;
constexpr int ProtocolHeaderSize = 596;
constexpr int ConditionRecordSize = 280;
} // namespace corvana

extern "C" {
CORVANA_EXPORT int hxGetVersionOfCorvanaHX(int *major, int *minor, int *patch);
CORVANA_EXPORT unsigned char *hxGetCurrentVMR(int *dimX, int *dimY, int *dimZ);
CORVANA_EXPORT int hxShowLogPane();
CORVANA_EXPORT int hxLogText(const char *text);
CORVANA_EXPORT int hxMessageBox(const char *text);
CORVANA_EXPORT int hxGetNumberOfDocsInWorkspace();
CORVANA_EXPORT int hxGetDocumentType(int docIndex);
CORVANA_EXPORT const char *hxGetDocumentTypeName(int docIndex);
// Identifiers are handed out from 65536 upwards, so one int can carry either a small workspace
// index or an identifier.
CORVANA_EXPORT int hxSetAsCurrentDocument(int docIndexOrId);
CORVANA_EXPORT int hxGetIDOfCurrentDocument();
CORVANA_EXPORT int hxGetMainHeaderOfCurrentVMR(char *header);
CORVANA_EXPORT int hxLinkVTCToCurrentVMR(const char *vtcPath, int flag);
CORVANA_EXPORT int hxGetHeaderOfVTCOfCurrentVMR(char *header);
CORVANA_EXPORT const short *hxGetVTCIntDataOfCurrentVMR();
CORVANA_EXPORT const float *hxGetVTCFloatDataOfCurrentVMR();
CORVANA_EXPORT int hxLoadVOIs(const char *voiPath);
CORVANA_EXPORT int hxGetVOIs(char *header);
CORVANA_EXPORT const int *hxGetVOI(int index, char *record);
CORVANA_EXPORT int hxLoadProtocol(const char *prtPath);
CORVANA_EXPORT int hxGetProtocol(char *header);
CORVANA_EXPORT int hxGetProtocolCondition(int index, char *record);
}
