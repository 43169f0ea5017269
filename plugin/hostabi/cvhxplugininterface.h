#pragma once

#include "plugin/hostabi/export.h"

// The abstract plug-in interface the host knows. No data members.
class WEFTMAP_EXPORT CVHXPluginInterface
{
public:
    CVHXPluginInterface();
    CVHXPluginInterface(const CVHXPluginInterface &other);
    CVHXPluginInterface &operator=(const CVHXPluginInterface &other);
    virtual ~CVHXPluginInterface();

    virtual bool execute() = 0;
    virtual bool initPlugin() = 0;
};
