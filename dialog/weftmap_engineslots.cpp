#include "dialog/weftmap.h"

#include "dialog/ui_weftmap.h"

// The dialog's slots that run the connectivity engine. Their bodies belong to
// the engine; until it lands they do nothing.

void Weftmap::computeConnectivity()
{
}

void Weftmap::group_ComputeDistance()
{
}

void Weftmap::group_SelectedSubjects()
{
}
