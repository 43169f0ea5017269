// A host module that serves only some of the functions the plug-in calls, as
// an older or foreign host would. Built twice: with PARTIAL_HOST_VERSION_ONLY
// it serves the version function alone; otherwise everything initPlugin and
// the Data tab use except hxGetVOI and hxGetProtocolCondition. Every line
// given to hxLogText is kept for the test (partialHostLog).

#include <cstdint>
#include <string>

#define PARTIAL_HOST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string &logged()
{
    static std::string lines;
    return lines;
}

} // namespace

PARTIAL_HOST_EXPORT const char *partialHostLog()
{
    return logged().c_str();
}

PARTIAL_HOST_EXPORT int hxGetVersionOfCorvanaHX(int *major, int *minor, int *patch)
{
    *major = 2;
    *minor = 8;
    *patch = 0;
    return 1;
}

#if !defined(PARTIAL_HOST_VERSION_ONLY)

PARTIAL_HOST_EXPORT unsigned char *hxGetCurrentVMR(int *dimX, int *dimY, int *dimZ)
{
    static unsigned char volume = 0;
    *dimX = *dimY = *dimZ = 256;
    return &volume;
}

PARTIAL_HOST_EXPORT int hxShowLogPane()
{
    return 1;
}

PARTIAL_HOST_EXPORT int hxLogText(const char *text)
{
    logged() += text;
    logged() += '\n';
    return 1;
}

PARTIAL_HOST_EXPORT int hxMessageBox(const char *text)
{
    logged() += "Message box: ";
    return hxLogText(text);
}

// Present by name only: the test never gets as far as calling them.
#define PARTIAL_HOST_PRESENT(name) \
    PARTIAL_HOST_EXPORT std::intptr_t name() { return 0; }
PARTIAL_HOST_PRESENT(hxGetNumberOfDocsInWorkspace)
PARTIAL_HOST_PRESENT(hxGetDocumentType)
PARTIAL_HOST_PRESENT(hxGetDocumentTypeName)
PARTIAL_HOST_PRESENT(hxSetAsCurrentDocument)
PARTIAL_HOST_PRESENT(hxGetIDOfCurrentDocument)
PARTIAL_HOST_PRESENT(hxGetMainHeaderOfCurrentVMR)
PARTIAL_HOST_PRESENT(hxLinkVTCToCurrentVMR)
PARTIAL_HOST_PRESENT(hxGetHeaderOfVTCOfCurrentVMR)
PARTIAL_HOST_PRESENT(hxGetVTCIntDataOfCurrentVMR)
PARTIAL_HOST_PRESENT(hxGetVTCFloatDataOfCurrentVMR)
PARTIAL_HOST_PRESENT(hxLoadVOIs)
PARTIAL_HOST_PRESENT(hxGetVOIs)
PARTIAL_HOST_PRESENT(hxLoadProtocol)
PARTIAL_HOST_PRESENT(hxGetProtocol)

#endif
