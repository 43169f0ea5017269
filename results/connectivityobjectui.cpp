#include "results/connectivityobjectui.h"

#include "engine/connectivityobject.h"

ConnectivityObjectUI::ConnectivityObjectUI(ConnectivityObject *result, QWidget *parent)
    : QDialog(parent)
    , resultObject(result)
{
    setObjectName(QStringLiteral("ConnectivityObjectUI"));
}

ConnectivityObjectUI::~ConnectivityObjectUI() = default;

ConnectivityObject *ConnectivityObjectUI::connectivityObject() const
{
    return resultObject;
}
