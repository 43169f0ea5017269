#pragma once

#include <QMainWindow>

class QDockWidget;
class QMenu;
class QPlainTextEdit;
class QTabWidget;

namespace corvana {
class Host;
class PluginRegistry;
}

// The host's window: one tab per open VMR document (the active tab is the
// current document), the log pane as a dock, and the "Plugins" menu.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(corvana::Host &host, QWidget *parent = nullptr);

    // One action per plug-in of the registry, which must outlive the window.
    void setPlugins(corvana::PluginRegistry *registry);

private slots:
    void addDocument(int index);
    void removeDocuments();
    void showDocument(int index);
    void selectDocument(int tab);
    void appendLog(const QString &line);
    void showLogPane();
    void openFiles();

private:
    void updateTabTitles();

    corvana::Host &host;
    QTabWidget *tabs = nullptr;
    QDockWidget *logDock = nullptr;
    QPlainTextEdit *logView = nullptr;
    QMenu *pluginsMenu = nullptr;
};
