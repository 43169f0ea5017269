/*
 * Resolves the host's exported functions by name and keeps them in two process-wide tables.
 * bindHostFunctions looks the listed names up into untypedTable, then copies the addresses into
 * the typed fields of typedTable. hostFunctions hands out the typed table for calls, while
 * boundAddress searches the untyped one by name.
 */
#include "plugin/hostapi.h"

#include "plugin/hostfunctionnames.inc"
#include "plugin/platform.h"

#include <array>
#include <cstring>

namespace hostapi {
namespace {

// Turns the shared list into string literals, so that index i means the same function in names and
// in untypedTable.
#define WEFTMAP_NAME_ENTRY(name) #name,
constexpr std::array<const char *, HostFunctionCount> names = {
    WEFTMAP_HOST_FUNCTION_NAMES(WEFTMAP_NAME_ENTRY)};
#undef WEFTMAP_NAME_ENTRY

HostFunctions typedTable;
std::array<platform::Symbol, HostFunctionCount> untypedTable{};

// Fn is deduced from the slot, which gives the cast its signature. A name outside the list leaves
// the slot as it was.
template<typename Fn>
void take(Fn &slot, const char *name)
{
    for (int i = 0; i < HostFunctionCount; ++i) {
        if (std::strcmp(names[i], name) == 0) {
            slot = reinterpret_cast<Fn>(untypedTable[i]);
            return;
        }
    }
}

} // namespace

bool bindHostFunctions()
{
    platform::ModuleHandle module = platform::findLoadedModule(platform::hostModuleName());
    if (!module)
        return false;
    // A module without this export is not accepted as the host, and both tables stay as they were.
    if (!platform::findSymbol(module, "hxGetVersionOfCorvanaHX"))
        return false;
    // Must run before the takes below, which copy from this table; an export the host lacks ends
    // up null in both.
    for (int i = 0; i < HostFunctionCount; ++i)
        untypedTable[i] = platform::findSymbol(module, names[i]);

#define WEFTMAP_TAKE(name) take(typedTable.name, #name);
    WEFTMAP_TAKE(hxGetVersionOfCorvanaHX)
    WEFTMAP_TAKE(hxGetCurrentVMR)
    WEFTMAP_TAKE(hxShowLogPane)
    WEFTMAP_TAKE(hxLogText)
    WEFTMAP_TAKE(hxMessageBox)
    WEFTMAP_TAKE(hxGetNumberOfDocsInWorkspace)
    WEFTMAP_TAKE(hxGetDocumentType)
    WEFTMAP_TAKE(hxGetDocumentTypeName)
    WEFTMAP_TAKE(hxSetAsCurrentDocument)
    WEFTMAP_TAKE(hxGetIDOfCurrentDocument)
    WEFTMAP_TAKE(hxGetMainHeaderOfCurrentVMR)
    WEFTMAP_TAKE(hxLinkVTCToCurrentVMR)
    WEFTMAP_TAKE(hxGetHeaderOfVTCOfCurrentVMR)
    WEFTMAP_TAKE(hxGetVTCIntDataOfCurrentVMR)
    WEFTMAP_TAKE(hxGetVTCFloatDataOfCurrentVMR)
    WEFTMAP_TAKE(hxLoadVOIs)
    WEFTMAP_TAKE(hxGetVOIs)
    WEFTMAP_TAKE(hxGetVOI)
    WEFTMAP_TAKE(hxLoadProtocol)
    WEFTMAP_TAKE(hxGetProtocol)
    WEFTMAP_TAKE(hxGetProtocolCondition)
#undef WEFTMAP_TAKE
    return true;
}

const HostFunctions &hostFunctions()
{
    return typedTable;
}

void *boundAddress(const char *name)
{
    for (int i = 0; i < HostFunctionCount; ++i) {
        if (std::strcmp(names[i], name) == 0)
            return reinterpret_cast<void *>(untypedTable[i]);
    }
    return nullptr;
}

const char *hostFunctionName(int i)
{
    return (i >= 0 && i < HostFunctionCount) ? names[i] : nullptr;
}

} // namespace hostapi
