/*
 * Defines the interface's defaulted members out of line, so their code is compiled here, not in
 * each includer.
 */
#include "plugin/hostabi/cvhxplugininterface.h"

CVHXPluginInterface::CVHXPluginInterface() = default;
CVHXPluginInterface::CVHXPluginInterface(const CVHXPluginInterface &) = default;
CVHXPluginInterface &CVHXPluginInterface::operator=(const CVHXPluginInterface &) = default;
CVHXPluginInterface::~CVHXPluginInterface() = default;
