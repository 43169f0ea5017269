/*
 * Shows the host's documents and log, and passes the user's choices back to the host. The host
 * owns the state: a tab's index is taken as the index of the document, so the slots hand indexes
 * across without a table. Opening and closing go to the host first, and the tabs follow from its
 * signals. Choosing a tab goes the other way, through selectDocument. Both directions compare
 * indexes before acting, so that a change does not run in circles.
 */
#include "mainwindow.h"

#include "documentview.h"

#include "corvana/host.h"
#include "corvana/pluginregistry.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>

MainWindow::MainWindow(corvana::Host &host, QWidget *parent) : QMainWindow(parent), host(host)
{
    setObjectName(QStringLiteral("CorvanaMainWindow"));
    setWindowTitle(tr("Corvana"));
    resize(1100, 750);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tab_Documents"));
    tabs->setDocumentMode(true);
    setCentralWidget(tabs);

    logDock = new QDockWidget(tr("Log"), this);
    logDock->setObjectName(QStringLiteral("dock_Log"));
    logView = new QPlainTextEdit(logDock);
    logView->setObjectName(QStringLiteral("text_Log"));
    logView->setReadOnly(true);
    logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    logDock->setWidget(logView);
    addDockWidget(Qt::BottomDockWidgetArea, logDock);
    logDock->hide();

    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("menu_File"));
    QAction *open = fileMenu->addAction(tr("&Open VMR..."), this, &MainWindow::openFiles);
    open->setObjectName(QStringLiteral("action_Open"));
    open->setShortcut(QKeySequence::Open);
    // Wired to the host and not to the tabs; removeDocuments empties those when the host reports
    // that its documents are cleared.
    QAction *close = fileMenu->addAction(tr("&Close all documents"), &host, &corvana::Host::closeAllDocuments);
    close->setObjectName(QStringLiteral("action_CloseAll"));
    fileMenu->addSeparator();
    QAction *quit = fileMenu->addAction(tr("&Quit"), qApp, &QApplication::quit);
    quit->setObjectName(QStringLiteral("action_Quit"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu *viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->setObjectName(QStringLiteral("menu_View"));
    QAction *toggleLog = logDock->toggleViewAction();
    toggleLog->setObjectName(QStringLiteral("action_ToggleLog"));
    viewMenu->addAction(toggleLog);

    pluginsMenu = menuBar()->addMenu(tr("&Plugins"));
    pluginsMenu->setObjectName(QStringLiteral("menu_Plugins"));
    // Puts the placeholder entry into the menu until a registry is handed over.
    setPlugins(nullptr);

    // The host may have logged lines and opened documents before the window existed, and no signal
    // will repeat them. They are copied here, the documents in ascending order so that each lands
    // at its own index.
    for (const QString &line : host.logLines())
        logView->appendPlainText(line);
    for (int i = 0; i < host.documentCount(); ++i)
        addDocument(i);
    showDocument(host.currentDocumentIndex());
    if (host.logPaneShown())
        showLogPane();

    connect(&host, &corvana::Host::documentOpened, this, &MainWindow::addDocument);
    connect(&host, &corvana::Host::documentsCleared, this, &MainWindow::removeDocuments);
    connect(&host, &corvana::Host::currentDocumentChanged, this, &MainWindow::showDocument);
    connect(&host, &corvana::Host::logAppended, this, &MainWindow::appendLog);
    connect(&host, &corvana::Host::logPaneRequested, this, &MainWindow::showLogPane);
    // Connected last on purpose. The first tab inserted becomes the current one, and with this
    // connection in place the filling above would make document 0 the host's current document
    // before showDocument could bring up the right one.
    connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::selectDocument);
}

// Can be called again: clear() deletes the menu's own actions, and their connections go with them.
// A null registry and one without plug-ins both give the disabled entry.
void MainWindow::setPlugins(corvana::PluginRegistry *registry)
{
    pluginsMenu->clear();
    const QStringList names = registry ? registry->names() : QStringList();
    if (names.isEmpty()) {
        QAction *none = pluginsMenu->addAction(tr("(no plug-ins found)"));
        none->setObjectName(QStringLiteral("action_NoPlugins"));
        none->setEnabled(false);
        return;
    }
    for (const QString &name : names) {
        QAction *action = pluginsMenu->addAction(name);
        action->setObjectName(QStringLiteral("action_Plugin_") + name);
        // The name is captured by value because the list is gone when the action fires; the
        // registry is captured as a bare pointer.
        connect(action, &QAction::triggered, this, [registry, name] { registry->run(name); });
    }
}

void MainWindow::addDocument(int index)
{
    const corvana::VmrVolume *volume = host.documentVolume(index);
    if (!volume)
        return;
    const QString path = host.documentPath(index);
    // Made without a parent; insertTab gives the page to the tab widget.
    auto *view = new DocumentView(path, *volume);
    const int tab = tabs->insertTab(index, view, QFileInfo(path).fileName());
    tabs->setTabToolTip(tab, path);
    // All titles are redone, since the new file may give an older tab's name a double.
    updateTabTitles();
}

// A tab shows the file name, and its folder too when another open document
// has the same file name (the demo's subjects all hold an anat.vmr).
void MainWindow::updateTabTitles()
{
    // The names are counted first, as a tab cannot know of a double further on. s1/anat.vmr and
    // s2/anat.vmr both count for "anat.vmr" and show their folders. Two folders of the same name
    // still give equal titles; the tooltip has the full path.
    QHash<QString, int> uses;
    for (int i = 0; i < tabs->count(); ++i)
        ++uses[QFileInfo(host.documentPath(i)).fileName()];
    for (int i = 0; i < tabs->count(); ++i) {
        const QFileInfo file(host.documentPath(i));
        tabs->setTabText(i, uses.value(file.fileName()) > 1
                                ? file.dir().dirName() + QLatin1Char('/') + file.fileName()
                                : file.fileName());
    }
}

// removeTab only takes the page out and does not delete it, so the pointer is fetched first and
// the page deleted here.
void MainWindow::removeDocuments()
{
    while (tabs->count() > 0) {
        QWidget *page = tabs->widget(0);
        tabs->removeTab(0);
        delete page;
    }
}

// An index without a tab is ignored, such as -1 for no document.
void MainWindow::showDocument(int index)
{
    if (index >= 0 && index < tabs->count() && tabs->currentIndex() != index)
        tabs->setCurrentIndex(index);
}

// QTabWidget reports -1 when its last tab goes, which is no choice of a document. An index the
// host already has is not sent back to it.
void MainWindow::selectDocument(int tab)
{
    if (tab >= 0 && tab != host.currentDocumentIndex())
        host.setCurrentDocument(tab);
}

void MainWindow::appendLog(const QString &line)
{
    logView->appendPlainText(line);
}

void MainWindow::showLogPane()
{
    logDock->show();
    // Brings the log to the front when it shares its place with other docks as a tab.
    logDock->raise();
}

// A cancelled dialog gives an empty list and nothing happens. No tab is added here; addDocument
// does that on the host's signal.
void MainWindow::openFiles()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, tr("Open VMR"), QString(),
                                                            tr("Anatomical volumes (*.vmr)"));
    for (const QString &file : files)
        host.openDocument(file);
}
