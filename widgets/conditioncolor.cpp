/*
 * Maps index k among n conditions to a hue.
 */
#include "widgets/conditioncolor.h"

QColor conditionColor(int k, int n)
{
    if (n <= 0)
        return QColor::fromHsv(0, 127, 242, 255);
    const int hue = int(k * (222.4922359499622 / n));
    return QColor::fromHsv(hue, 127, 242, 255);
}
