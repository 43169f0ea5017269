#pragma once

#include <QColor>

// Colour of the k-th of n distinct condition names (in order of first
// occurrence): hues spread by 360 over the golden ratio, so neighbouring
// conditions stay far apart. Shared by the matrix browser and the line plots.
QColor conditionColor(int k, int n);
