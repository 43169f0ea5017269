/*
 * Looks up the host's functions by name in the module already loaded into the process and keeps
 * their addresses in one shared table. bindHostFunctions fills that table, copies the typed
 * entries the plug-in calls into the caller's HostFunctions, then reports which of those were not
 * found. releaseHostFunctions clears the table but not the caller's copy. The table has no lock of
 * its own.
 */
#include "plugin/hostabi/hostapi.h"

#include "plugin/hostabi/hostfunctionnames.inc"
#include "plugin/hostabi/platform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace hostapi {
namespace {

#define WEFTMAP_NAME_ENTRY(name) #name,
constexpr std::array<const char *, HostFunctionCount> names = {
    WEFTMAP_HOST_FUNCTION_NAMES(WEFTMAP_NAME_ENTRY)};

// The functions the plug-in calls: one per entry of HostFunctions.
#define WEFTMAP_CALLED_HOST_FUNCTIONS(X) \
    X(hxGetVersionOfCorvanaHX) \
    X(hxGetCurrentVMR) \
    X(hxShowLogPane) \
    X(hxLogText) \
    X(hxMessageBox) \
    X(hxGetNumberOfDocsInWorkspace) \
    X(hxGetDocumentType) \
    X(hxGetDocumentTypeName) \
    X(hxSetAsCurrentDocument) \
    X(hxGetIDOfCurrentDocument) \
    X(hxGetMainHeaderOfCurrentVMR) \
    X(hxLinkVTCToCurrentVMR) \
    X(hxGetHeaderOfVTCOfCurrentVMR) \
    X(hxGetVTCIntDataOfCurrentVMR) \
    X(hxGetVTCFloatDataOfCurrentVMR) \
    X(hxLoadVOIs) \
    X(hxGetVOIs) \
    X(hxGetVOI) \
    X(hxLoadProtocol) \
    X(hxGetProtocol) \
    X(hxGetProtocolCondition)

constexpr const char *calledNames[] = {WEFTMAP_CALLED_HOST_FUNCTIONS(WEFTMAP_NAME_ENTRY)};
#undef WEFTMAP_NAME_ENTRY
// The struct holds nothing but function pointers, so its size gives their number: 21 members need
// 21 listed names. A member added without its list entry fails to compile instead of staying null.
static_assert(sizeof(HostFunctions) == std::size(calledNames) * sizeof(void (*)()),
              "every entry of HostFunctions is bound and checked");

// Entry i belongs to names[i]; the lookups rely on the two arrays sharing their order.
std::array<platform::Symbol, HostFunctionCount> untypedTable{};

// Null means either that the name is not in the table or that its entry is not bound.
platform::Symbol untypedEntry(const char *name)
{
    for (int i = 0; i < HostFunctionCount; ++i) {
        if (std::strcmp(names[i], name) == 0)
            return untypedTable[i];
    }
    return nullptr;
}

bool isCalled(const char *name)
{
    return std::any_of(std::begin(calledNames), std::end(calledNames),
                       [name](const char *called) { return std::strcmp(called, name) == 0; });
}

} // namespace

bool bindHostFunctions(HostFunctions &called, std::vector<const char *> *missing)
{
    // Both the table and the caller's struct are emptied first, so a failed bind leaves no
    // addresses from an earlier one.
    releaseHostFunctions();
    called = HostFunctions();
    platform::ModuleHandle module = platform::findLoadedModule(platform::hostModuleName());
    if (!module)
        return false;
    for (int i = 0; i < HostFunctionCount; ++i)
        untypedTable[i] = platform::findSymbol(module, names[i]);

// Each name serves as struct member and as lookup key, and the cast takes its type from the
// member, so the two must be spelled alike.
#define WEFTMAP_TAKE(name) called.name = reinterpret_cast<decltype(called.name)>(untypedEntry(#name));
    WEFTMAP_CALLED_HOST_FUNCTIONS(WEFTMAP_TAKE)
#undef WEFTMAP_TAKE

    // A host without one of them would be called through a null entry later.
    bool complete = true;
    // Absent functions that the plug-in does not call are tolerated and stay null in the table.
    for (int i = 0; i < HostFunctionCount; ++i) {
        if (!untypedTable[i] && isCalled(names[i])) {
            complete = false;
            if (missing)
                missing->push_back(names[i]);
        }
    }
    return complete;
}

void releaseHostFunctions()
{
    untypedTable.fill(nullptr);
}

void *boundAddress(const char *name)
{
    return reinterpret_cast<void *>(untypedEntry(name));
}

const char *hostFunctionName(int i)
{
    return (i >= 0 && i < HostFunctionCount) ? names[i] : nullptr;
}

} // namespace hostapi
