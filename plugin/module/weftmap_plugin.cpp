/*
 * Starts the plug-in inside the host and opens its main dialog. initPlugin binds the host
 * functions, then checks the host version and the current VMR, and returns false at the first
 * check that fails. execute calls the host through that binding, so it needs a successful
 * initPlugin first. It reuses the dialog tracked by mainDialog while that one exists.
 */
#include "plugin/module/weftmap_plugin.h"

#include "dialog/weftmap.h"
#include "plugin/hostlog.h"
#include "plugin/plugininfo.h"
#include "plugin/windows/placewindow.h"

namespace {

// The first part that differs from 2.8 decides: 3.0.0 passes on its major number, 2.7.9 fails on
// its minor one, and 2.8.0 reaches the patch test and passes.
bool hostVersionAccepted(int major, int minor, int patch)
{
    if (major != 2)
        return major > 2;
    if (minor != 8)
        return minor > 8;
    return patch >= 0;
}

} // namespace

Weftmap_Plugin::Weftmap_Plugin() = default;

// The dialog deletes itself on close; the plug-in object never owns it.
Weftmap_Plugin::~Weftmap_Plugin() = default;

Weftmap *Weftmap_Plugin::dialog() const
{
    return mainDialog.data();
}

bool Weftmap_Plugin::initPlugin()
{
    if (!bindHost())
        return false;
    const hostapi::HostFunctions &hx = host();

    // Zeros count as too old, so a call that fills in nothing ends in the refusal below.
    int major = 0, minor = 0, patch = 0;
    hx.hxGetVersionOfCorvanaHX(&major, &minor, &patch);
    if (!hostVersionAccepted(major, minor, patch)) {
        hx.hxMessageBox("Can not execute this plugin - CorvanaHX version 2.8 or higher required.");
        return false;
    }

    int dimX = 0, dimY = 0, dimZ = 0;
    if (!hx.hxGetCurrentVMR(&dimX, &dimY, &dimZ)) {
        hx.hxMessageBox("This plugin requires a VMR to operate. Make sure that a VMR is open and "
                        "that its window is selected.");
        return false;
    }
    if (dimX != 256 || dimY != 256 || dimZ != 256) {
        hx.hxMessageBox("This plugin requires a VMR with \"256\" dimensions, preferentially a VMR "
                        "in Talairach space.");
        return false;
    }

    hx.hxShowLogPane();
    hostlog::logFormatted(hx, "\n Starting %s Plugin %s, using Tessela",
                          {plugininfo::name(), plugininfo::version()});
    hostlog::logFormatted(hx, "\n* For updates and documentation, see the project's support website.",
                          {});
    hostlog::logFormatted(hx, "\n* Questions, suggestions and problem reports: the Weftmap developers "
                              "through the project's issue tracker.",
                          {});

    // Only forgets the pointer; a dialog that is still open is not closed by this.
    mainDialog.clear();
    return true;
}

bool Weftmap_Plugin::execute()
{
    host().hxLogText("Executing plugin...");
    // The QPointer turns null once the dialog has deleted itself, so the next call builds a new
    // one.
    if (!mainDialog) {
        auto *dialog = new Weftmap();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        mainDialog = dialog;
        dialog->setPlugin(this);
    }
    // On the screen, whole, in front.
    windows::placeWindow(mainDialog, nullptr);
    return true;
}
