#pragma once

#include <QDialog>

class ConnectivityObject;

// The per-result dialog (starter shell; the full form comes with the results dialog).
class ConnectivityObjectUI : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectivityObjectUI(ConnectivityObject *result, QWidget *parent = nullptr);
    ~ConnectivityObjectUI() override;

    ConnectivityObject *connectivityObject() const;

private:
    ConnectivityObject *resultObject = nullptr;
};
