#pragma once

#include <QDialog>

class Weftmap_Plugin;

// The plug-in's main window. (Starter shell: the full form comes with the main dialog.)
class Weftmap : public QDialog
{
    Q_OBJECT

public:
    explicit Weftmap(QWidget *parent = nullptr);
    ~Weftmap() override;

    void setPlugin(Weftmap_Plugin *plugin);
    Weftmap_Plugin *plugin() const;

private:
    Weftmap_Plugin *pluginObject = nullptr;
};
