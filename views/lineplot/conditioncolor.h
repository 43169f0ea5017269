#pragma once

#include <QColor>

namespace lineplot {

// Colour of the k-th of n distinct condition names: hues spread by 360 over the
// golden ratio, so neighbouring conditions stay far apart.
QColor conditionColor(int k, int n);

} // namespace lineplot
