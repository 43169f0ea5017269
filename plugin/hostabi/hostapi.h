#pragma once

#include <cstdint>
#include <vector>

// The host's C interface as the plug-in binds it: one process-wide table of
// function pointers, filled by name from the host module already in the process,
// and the typed functions the plug-in calls, taken from it by the plug-in
// object. Signatures: docs/host-interface.md.

namespace hostapi {

extern "C" {
using GetVersionFn = int (*)(int *major, int *minor, int *patch);
using GetCurrentVmrFn = unsigned char *(*)(int *dimX, int *dimY, int *dimZ);
using ShowLogPaneFn = int (*)();
using LogTextFn = int (*)(const char *text);
using MessageBoxFn = int (*)(const char *text);
using GetNumberOfDocsFn = int (*)();
using GetDocumentTypeFn = int (*)(int docIndex);
using GetDocumentTypeNameFn = const char *(*)(int docIndex);
using SetAsCurrentDocumentFn = int (*)(int docIndexOrId);
using GetIdOfCurrentDocumentFn = int (*)();
using GetMainHeaderOfCurrentVmrFn = int (*)(char *header);
using LinkVtcFn = int (*)(const char *vtcPath, int flag);
using GetVtcHeaderFn = int (*)(char *header);
using GetVtcIntDataFn = const short *(*)();
using GetVtcFloatDataFn = const float *(*)();
using LoadVoisFn = int (*)(const char *voiPath);
using GetVoisFn = int (*)(char *header);
using GetVoiFn = const int *(*)(int index, char *record);
using LoadProtocolFn = int (*)(const char *prtPath);
using GetProtocolFn = int (*)(char *header);
using GetProtocolConditionFn = int (*)(int index, char *record);
}

// Record sizes fixed by the host.
constexpr int VmrMainHeaderSize = 512;
constexpr int VtcHeaderSize = 848;
constexpr int VoiSetHeaderSize = 312;
constexpr int VoiRecordSize = 264;
constexpr int ProtocolHeaderSize = 596;
constexpr int ConditionRecordSize = 280;

constexpr int HostFunctionCount = 150;

// The functions the plug-in calls, typed. Null until bound.
struct HostFunctions
{
    GetVersionFn hxGetVersionOfCorvanaHX = nullptr;
    GetCurrentVmrFn hxGetCurrentVMR = nullptr;
    ShowLogPaneFn hxShowLogPane = nullptr;
    LogTextFn hxLogText = nullptr;
    MessageBoxFn hxMessageBox = nullptr;
    GetNumberOfDocsFn hxGetNumberOfDocsInWorkspace = nullptr;
    GetDocumentTypeFn hxGetDocumentType = nullptr;
    GetDocumentTypeNameFn hxGetDocumentTypeName = nullptr;
    SetAsCurrentDocumentFn hxSetAsCurrentDocument = nullptr;
    GetIdOfCurrentDocumentFn hxGetIDOfCurrentDocument = nullptr;
    GetMainHeaderOfCurrentVmrFn hxGetMainHeaderOfCurrentVMR = nullptr;
    LinkVtcFn hxLinkVTCToCurrentVMR = nullptr;
    GetVtcHeaderFn hxGetHeaderOfVTCOfCurrentVMR = nullptr;
    GetVtcIntDataFn hxGetVTCIntDataOfCurrentVMR = nullptr;
    GetVtcFloatDataFn hxGetVTCFloatDataOfCurrentVMR = nullptr;
    LoadVoisFn hxLoadVOIs = nullptr;
    GetVoisFn hxGetVOIs = nullptr;
    GetVoiFn hxGetVOI = nullptr;
    LoadProtocolFn hxLoadProtocol = nullptr;
    GetProtocolFn hxGetProtocol = nullptr;
    GetProtocolConditionFn hxGetProtocolCondition = nullptr;
};

// Binds all 150 names from the loaded host module into the process-wide table
// and fills called with the functions the plug-in calls. Fails when the module
// is not in the process, and when it lacks any of the functions in
// HostFunctions: those are then added to missing, in table order, and the
// entries found stay filled (in the table until releaseHostFunctions), so that
// the caller can still tell the host.
bool bindHostFunctions(HostFunctions &called, std::vector<const char *> *missing = nullptr);

// Empties every entry of the process-wide table.
void releaseHostFunctions();

// Untyped address of the entry for a binding-table name, or null.
void *boundAddress(const char *name);

// Name of entry i of the binding table (0 … 149).
const char *hostFunctionName(int i);

} // namespace hostapi
