#pragma once

#include <QCoreApplication>
#include <QString>

// The main dialog's texts, in its translation context, which its tabs keep.
namespace dialogtext {

inline QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("Weftmap", text, nullptr, n);
}

} // namespace dialogtext
