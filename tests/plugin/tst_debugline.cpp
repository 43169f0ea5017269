// The slots' debug lines name their slot as MSVC spells a signature, on
// every compiler.

#include "plugin/debugline.h"

#include <QModelIndex>
#include <QString>
#include <QtTest>

// Checks the rewriting twice: spellings() feeds fixed strings to msvcSignature, so every
// compiler's input is tried everywhere, and enclosingFunction() takes what the compiler at hand
// produces. The with... members return their own signature, so their names, parameters and
// constness are part of the expected text.
class TestDebugLine : public QObject
{
    Q_OBJECT

public:
    // Stand-ins with the parameter lists the dialogs' slots have.
    QByteArray withBool(bool) const { return WEFTMAP_FUNCTION_SIGNATURE(); }
    QByteArray withIndex(QModelIndex) { return WEFTMAP_FUNCTION_SIGNATURE(); }
    QByteArray withNothing() { return WEFTMAP_FUNCTION_SIGNATURE(); }
    QByteArray withNameAndRow(const QString &, int) { return WEFTMAP_FUNCTION_SIGNATURE(); }

private slots:
    void spellings_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("spelled");
        QTest::newRow("bool") << QByteArray("void Weftmap::addSubject(bool)")
                              << QByteArray("void __cdecl Weftmap::addSubject(bool)");
        // An empty parameter list is spelled as void.
        QTest::newRow("no parameters") << QByteArray("void Weftmap::group_ComputeDistance()")
                                       << QByteArray("void __cdecl Weftmap::group_ComputeDistance(void)");
        QTest::newRow("class by value") << QByteArray("void Weftmap::subjects_OpenSelected(QModelIndex)")
                                        << QByteArray("void __cdecl Weftmap::subjects_OpenSelected(class QModelIndex)");
        // The blank after the comma goes, and only the class type gets the keyword: "QString, int"
        // becomes "class QString,int".
        QTest::newRow("two parameters") << QByteArray("void Weftmap::subjectNameChanged(QString, int)")
                                        << QByteArray("void __cdecl Weftmap::subjectNameChanged(class QString,int)");
        // The keyword goes between const and the type name, a blank comes before & and *, and the
        // const of the member function stays at the end.
        QTest::newRow("const reference") << QByteArray("int X::f(const QString&, double*) const")
                                         << QByteArray("int __cdecl X::f(const class QString &,double *) const");
        // Built-in types stay bare, both inside the template argument and when they have two
        // words, as unsigned int does.
        QTest::newRow("template argument") << QByteArray("void X::g(QVector<int>, unsigned int)")
                                           << QByteArray("void __cdecl X::g(class QVector<int>,unsigned int)");
        // The bracketed note is cut off, and T, not being a built-in type, is treated as a class.
        QTest::newRow("GCC's template note") << QByteArray("void f(T) [with T = int]")
                                             << QByteArray("void __cdecl f(class T)");
        // A signature already in this form must pass unchanged, without a second __cdecl or class.
        QTest::newRow("MSVC's own") << QByteArray("void __cdecl Weftmap::subjects_OpenSelected(class QModelIndex)")
                                    << QByteArray("void __cdecl Weftmap::subjects_OpenSelected(class QModelIndex)");
    }

    void spellings()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, spelled);
        QCOMPARE(debugline::msvcSignature(given.constData()), spelled);
    }

    // This compiler's own Q_FUNC_INFO, through the macro the slots use.
    void enclosingFunction()
    {
        // The return type is rewritten too: QByteArray gains the class keyword in front of
        // __cdecl.
        QCOMPARE(withBool(true), QByteArray("class QByteArray __cdecl TestDebugLine::withBool(bool) const"));
        QCOMPARE(withIndex(QModelIndex()),
                 QByteArray("class QByteArray __cdecl TestDebugLine::withIndex(class QModelIndex)"));
        QCOMPARE(withNothing(), QByteArray("class QByteArray __cdecl TestDebugLine::withNothing(void)"));
        QCOMPARE(withNameAndRow(QString(), 0),
                 QByteArray("class QByteArray __cdecl TestDebugLine::withNameAndRow(const class QString &,int)"));
    }
};

QTEST_MAIN(TestDebugLine)
#include "tst_debugline.moc"
