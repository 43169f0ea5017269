// The names of the binding table that this host does not serve. Each logs that
// it is not available and returns 0 (null for callers that expect a pointer).

#include "corvana/export.h"
#include "corvana/host.h"

#include "plugin/hostabi/hostfunctionnames.inc"

#include <cstdint>

namespace {

void reportUnavailable(const char *name)
{
    corvana::Host::instance().logHostLine(
        QStringLiteral("%1 is not available in this host.").arg(QLatin1String(name)));
}

} // namespace

// The 21 names served in hostfunctions.cpp are marked here; the name list is
// then walked once and a stub is made for every unmarked name. The marking
// uses the usual preprocessor probe: SERVED_x expands to "~, 1" for marked
// names, so the second item of the expansion is 1 for them and 0 otherwise.
#define CORVANA_PROBE ~, 1
#define CORVANA_SECOND(a, b, ...) b
#define CORVANA_IS_PROBE(...) CORVANA_SECOND(__VA_ARGS__, 0, ~)
#define CORVANA_CAT(a, b) CORVANA_CAT_(a, b)
#define CORVANA_CAT_(a, b) a##b
#define CORVANA_IS_SERVED(name) CORVANA_IS_PROBE(CORVANA_CAT(CORVANA_SERVED_, name))

#define CORVANA_SERVED_hxGetVersionOfCorvanaHX CORVANA_PROBE
#define CORVANA_SERVED_hxGetCurrentVMR CORVANA_PROBE
#define CORVANA_SERVED_hxShowLogPane CORVANA_PROBE
#define CORVANA_SERVED_hxLogText CORVANA_PROBE
#define CORVANA_SERVED_hxMessageBox CORVANA_PROBE
#define CORVANA_SERVED_hxGetNumberOfDocsInWorkspace CORVANA_PROBE
#define CORVANA_SERVED_hxGetDocumentType CORVANA_PROBE
#define CORVANA_SERVED_hxGetDocumentTypeName CORVANA_PROBE
#define CORVANA_SERVED_hxSetAsCurrentDocument CORVANA_PROBE
#define CORVANA_SERVED_hxGetIDOfCurrentDocument CORVANA_PROBE
#define CORVANA_SERVED_hxGetMainHeaderOfCurrentVMR CORVANA_PROBE
#define CORVANA_SERVED_hxLinkVTCToCurrentVMR CORVANA_PROBE
#define CORVANA_SERVED_hxGetHeaderOfVTCOfCurrentVMR CORVANA_PROBE
#define CORVANA_SERVED_hxGetVTCIntDataOfCurrentVMR CORVANA_PROBE
#define CORVANA_SERVED_hxGetVTCFloatDataOfCurrentVMR CORVANA_PROBE
#define CORVANA_SERVED_hxLoadVOIs CORVANA_PROBE
#define CORVANA_SERVED_hxGetVOIs CORVANA_PROBE
#define CORVANA_SERVED_hxGetVOI CORVANA_PROBE
#define CORVANA_SERVED_hxLoadProtocol CORVANA_PROBE
#define CORVANA_SERVED_hxGetProtocol CORVANA_PROBE
#define CORVANA_SERVED_hxGetProtocolCondition CORVANA_PROBE

#define CORVANA_STUB_0(name) \
    CORVANA_EXPORT intptr_t name() \
    { \
        reportUnavailable(#name); \
        return 0; \
    }
#define CORVANA_STUB_1(name)
#define CORVANA_STUB(name) CORVANA_CAT(CORVANA_STUB_, CORVANA_IS_SERVED(name))(name)

extern "C" {
WEFTMAP_HOST_FUNCTION_NAMES(CORVANA_STUB)
}
