/*
 * Builds one document's page entirely in the constructor: name and dimensions on top, then either
 * a note or the three slices in a row. middleSlice picks grey bytes out of the volume, and the
 * labels keep pixmaps made from them. Nothing refers to the volume afterwards, so it need not
 * outlive the constructor.
 */
#include "documentview.h"

#include "corvana/formats.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

enum class Axis { X, Y, Z };

// The middle slice across `axis`; rows run along the second remaining axis.
QImage middleSlice(const corvana::VmrVolume &v, Axis axis)
{
    // Read as unsigned, because char may be signed and a grey of 225 would then come out as -31.
    // The array must hold dimX * dimY * dimZ bytes.
    const uchar *data = reinterpret_cast<const uchar *>(v.intensities.constData());
    // x runs fastest, then y, then z. In a volume of 256 per side, (1, 2, 3) is byte 1 + 256 * (2
    // + 256 * 3) = 197121.
    auto at = [&](int x, int y, int z) { return data[size_t(x) + size_t(v.dimX) * (size_t(y) + size_t(v.dimY) * size_t(z))]; };
    const int width = axis == Axis::X ? v.dimY : v.dimX;
    const int height = axis == Axis::Z ? v.dimY : v.dimZ;
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int row = 0; row < height; ++row) {
        // Each row is fetched by itself, since QImage pads rows to a multiple of four bytes and
        // the width need not be one.
        uchar *line = image.scanLine(row);
        for (int col = 0; col < width; ++col) {
            switch (axis) {
            case Axis::X:
                // With an even size there is no exact middle; 256 gives slice 128, the upper of
                // the two central ones.
                line[col] = at(v.dimX / 2, col, row);
                break;
            case Axis::Y:
                line[col] = at(col, v.dimY / 2, row);
                break;
            case Axis::Z:
                line[col] = at(col, row, v.dimZ / 2);
                break;
            }
        }
    }
    return image;
}

} // namespace

DocumentView::DocumentView(const QString &path, const corvana::VmrVolume &volume, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("documentView"));
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QFileInfo(path).fileName(), this);
    name->setObjectName(QStringLiteral("lbl_FileName"));
    name->setToolTip(path);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    auto *dims = new QLabel(tr("%1 x %2 x %3").arg(volume.dimX).arg(volume.dimY).arg(volume.dimZ), this);
    dims->setObjectName(QStringLiteral("lbl_Dimensions"));
    layout->addWidget(dims);

    if (volume.intensities.isEmpty()) {
        auto *none = new QLabel(tr("This volume holds no intensities."), this);
        none->setObjectName(QStringLiteral("lbl_NoIntensities"));
        layout->addWidget(none);
    } else {
        auto *slices = new QHBoxLayout;
        const struct { Axis axis; const char *name; } views[] = {
            {Axis::X, "lbl_SliceX"}, {Axis::Y, "lbl_SliceY"}, {Axis::Z, "lbl_SliceZ"}};
        for (const auto &view : views) {
            auto *label = new QLabel(this);
            label->setObjectName(QLatin1String(view.name));
            label->setPixmap(QPixmap::fromImage(middleSlice(volume, view.axis)));
            slices->addWidget(label);
        }
        // The stretch takes up the spare width, so the slices stay together at the left.
        slices->addStretch();
        layout->addLayout(slices);
    }
    layout->addStretch();
}
