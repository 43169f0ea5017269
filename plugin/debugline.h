#pragma once

#include <QByteArray>
#include <QtGlobal>

// The debug lines that open the dialogs' slots name the slot the way MSVC's
// __FUNCSIG__ spells it ("void __cdecl Weftmap::addSubject(bool)"), the form
// the logs have always had on the host's platform. This names the enclosing
// function so on every compiler.
#define WEFTMAP_FUNCTION_SIGNATURE() debugline::msvcSignature(Q_FUNC_INFO)

namespace debugline {

// MSVC's spelling of a signature as Q_FUNC_INFO gives it elsewhere ("void
// Weftmap::addSubject(bool)" from GCC and Clang): "__cdecl " before the
// qualified name, "class " before a parameter or return type that is not a
// built-in one, "void" for an empty list, no blank after a comma, a blank before "&"
// and "*". A signature that already names its calling convention comes back
// as it is.
QByteArray msvcSignature(const char *function);

} // namespace debugline
