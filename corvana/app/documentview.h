#pragma once

#include <QWidget>

namespace corvana {
struct VmrVolume;
}

// One open VMR document: its file name, dimensions and, when the file holds
// intensities, the three middle orthogonal slices in grey.
class DocumentView : public QWidget
{
    Q_OBJECT

public:
    DocumentView(const QString &path, const corvana::VmrVolume &volume, QWidget *parent = nullptr);
};
