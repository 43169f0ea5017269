/*
 * Rewrites the function signature that GCC or Clang reports into MSVC's spelling by plain text
 * surgery. msvcSignature cuts the text into return type, name, parameter list and the rest, sends
 * the return type and each parameter through msvcParameter, and joins the pieces again. For
 * example, "bool A::f(const QString&, int)" becomes "bool __cdecl A::f(const class QString
 * &,int)". No state is kept between calls.
 */
#include "plugin/debugline.h"

#include <QList>

namespace debugline {
namespace {

bool isBuiltIn(const QByteArray &type)
{
    // Compared as whole strings, so the compilers' different spellings of one type, such as
    // "short" and "short int", each need an entry.
    static const char *const builtIn[] = {"void", "bool", "char", "signed char", "unsigned char", "wchar_t",
                                          "char16_t", "char32_t", "short", "short int", "unsigned short",
                                          "short unsigned int", "int", "unsigned", "unsigned int", "long",
                                          "long int", "unsigned long", "long unsigned int", "long long",
                                          "long long int", "unsigned long long", "long long unsigned int",
                                          "float", "double", "long double"};
    for (const char *name : builtIn) {
        if (type == name)
            return true;
    }
    return false;
}

// "const QString&" -> "const class QString &"; "bool" stays.
QByteArray msvcParameter(QByteArray parameter)
{
    parameter = parameter.trimmed();
    QByteArray constness;
    if (parameter.startsWith("const ")) {
        constness = "const ";
        parameter = parameter.mid(6).trimmed();
    }
    QByteArray declarator;
    // Peels "&", "*" and blanks off the right end. Prepending keeps the marks in their order while
    // the blanks between them are dropped, so "QString* &" leaves "QString" and "*&".
    while (!parameter.isEmpty() && (parameter.endsWith('&') || parameter.endsWith('*') || parameter.endsWith(' '))) {
        if (parameter.endsWith('&') || parameter.endsWith('*'))
            declarator.prepend(parameter.right(1));
        parameter.chop(1);
    }
    const QByteArray kind = isBuiltIn(parameter) || parameter.startsWith("class ") || parameter.startsWith("struct ")
                                ? QByteArray()
                                : QByteArray("class ");
    return constness + kind + parameter + (declarator.isEmpty() ? QByteArray() : " " + declarator);
}

// The parameters of a list, split at the commas outside angle brackets and parentheses.
QList<QByteArray> splitParameters(const QByteArray &list)
{
    // "QMap<int, QString>, bool" gives two parts, as the first comma lies at depth 1. The blank
    // left in front of "bool" is trimmed later by msvcParameter.
    QList<QByteArray> parameters;
    int depth = 0;
    int start = 0;
    for (int i = 0; i < list.size(); ++i) {
        const char c = list.at(i);
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (c == ',' && depth == 0) {
            parameters.append(list.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last parameter has no comma after it. A blank list adds nothing, which msvcSignature
    // relies on to write "void".
    if (!list.trimmed().isEmpty())
        parameters.append(list.mid(start));
    return parameters;
}

} // namespace

QByteArray msvcSignature(const char *function)
{
    QByteArray signature(function);
    if (signature.contains("__cdecl") || signature.contains("__thiscall") || signature.contains("__stdcall"))
        return signature;
    // GCC names a template's arguments after the signature: " [with T = int]".
    const int with = signature.indexOf(" [with ");
    // Cut before the search for the last ")", since a template argument may hold parentheses of
    // its own.
    if (with >= 0)
        signature.truncate(with);

    const int open = signature.indexOf('(');
    const int close = signature.lastIndexOf(')');
    if (open < 0 || close < open)
        return signature;
    // The name begins after the last blank before "(". A constructor has no such blank:
    // lastIndexOf gives -1, the name starts at 0 and the return type stays empty.
    const int nameStart = signature.lastIndexOf(' ', open) + 1;
    QByteArray returnType = signature.left(nameStart).trimmed();
    for (const char *keyword : {"static ", "virtual "}) {
        if (returnType.startsWith(keyword))
            returnType = returnType.mid(int(qstrlen(keyword)));
    }
    if (!returnType.isEmpty())
        returnType = msvcParameter(returnType) + ' ';
    const QByteArray name = signature.mid(nameStart, open - nameStart);
    // What follows the list, such as " const", is carried over unchanged.
    const QByteArray after = signature.mid(close + 1);

    QList<QByteArray> parameters;
    for (const QByteArray &parameter : splitParameters(signature.mid(open + 1, close - open - 1)))
        parameters.append(msvcParameter(parameter));
    const QByteArray list = parameters.isEmpty() ? QByteArray("void") : parameters.join(',');
    return returnType + "__cdecl " + name + '(' + list + ')' + after;
}

} // namespace debugline
