// The parser on a small tool of each kind: verbs named by a word (with the
// default messages), a tool without verbs whose modes an option selects, and
// one whose values are attached (--name=VALUE).

#include "tools/commandline/checks.h"
#include "tools/commandline/help.h"
#include "tools/commandline/reading.h"

#include <QtTest>

using namespace commandline;

namespace {

// Checks the command-line reader against three declared tools by comparing whole messages,
// readings and help texts. The _data functions fill rows that name a tool by a string; toolNamed()
// turns it into the shared declaration, read() splits and checks the words, and the test compares
// either the error's reason or the line that was read. The remaining tests call read(), help() and
// usage() directly. The declarations are built on first call and shared, and the expected texts
// follow their wording and the order of their lists, so an edit to a declaration can change rows
// far from it.
const Tool &study()
{
    // The tool is built once and lives until the program ends. help() compares the verb of a
    // reading with study().verb("run") as pointers, which holds because both calls see the same
    // object.
    static const Tool tool = [] {
        Tool t;
        t.name = QStringLiteral("study");
        t.version = QStringLiteral("1.2.3");
        t.description = QStringLiteral("Computes a study.");
        // readings() walks this list, so its order shows in the expected strings: "--item a -o f
        // --item b" is expected as "output=f item=a,b", because output is declared before item.
        t.options = {
            Option({"subject"}, "NAME", "run: only this subject"),
            Option({"index"}, "K", "run: only the subject at this index", wholeNumber(0)),
            Option({"jobs"}, "N", "run: subjects at once", wholeNumber(1, 64)),
            Option({"fail-fast"}, {}, "run: stop at the first failure"),
            Option({"format"}, "NAME", "run: the figures' format", oneOf({"svg", "pdf", "png"})),
            Option({"o", "output"}, "FILE", "make: the file to write"),
            Option({"item"}, "ITEM", "make: an item; may be repeated").allowRepeats(),
        };
        Verb run("run", "computes the subjects\nof the study");
        run.arguments = {{"STUDY", "the study file"}, {"OUT/", "the folder"}};
        // The order here differs from the tool's own list, with fail-fast before jobs. The verb's
        // order is the one that the usage line and the refusal "it takes --subject, --index,
        // --fail-fast, --jobs, --format" are expected to follow.
        run.options = QStringList{"subject", "index", "fail-fast", "jobs", "format"};
        // The pair is refused when both are given, and it also shapes the usage line, where the
        // two share one bracket: [--subject NAME | --index K].
        run.exclusive = {{"subject", "index"}};
        Verb list("list", "names the subjects");
        list.arguments = {{"STUDY", "the study file"}};
        Verb make("make", "writes a study file");
        make.arguments = {{"DIR", "the folder"}};
        make.options = QStringList{"item", "output"};
        // A required option stands without brackets in the usage line, as "-o FILE", and leaving
        // it out gives "make needs --output".
        make.required = QStringList{"output"};
        t.verbs = {run, list, make};
        return t;
    }();
    return tool;
}

const Tool &host()
{
    static const Tool tool = [] {
        Tool t;
        t.name = QStringLiteral("host");
        t.options = {
            Option({"plugins"}, "DIR", "the plug-in folder"),
            Option({"quit-after"}, "MS", "quit after MS", wholeNumber(0, INT_MAX, "expected milliseconds")),
            Option({"demo"}, "DIR", "write the demo"),
            Option({"import"}, {}, "import a run"),
            Option({"force"}, {}, "import: replace files"),
        };
        // This verb has neither a name nor a selector, so it is the form read when no selecting
        // option is on the line, even when the line is empty.
        Verb files({}, "opens the files");
        // Any accepts no FILE at all as well as several, and the usage line shows it as [FILE
        // ...].
        files.arguments = {{"FILE", {}, Argument::Any}};
        files.options = QStringList{"plugins", "quit-after"};
        Verb demo({}, "writes the demo");
        // The selecting option need not be in the verb's own options: "--demo d" is accepted
        // though this verb lists none, and d stays readable as the value of demo.
        demo.selector = "demo";
        // The optional EVENTS stands before the last argument, so three words or four are
        // accepted. "b a e o x" has five and is refused.
        Verb import({}, "imports a run");
        import.selector = "import";
        import.arguments = {{"BOLD"}, {"ATLAS"}, {"EVENTS", {}, Argument::Optional}, {"OUT"}};
        import.options = QStringList{"force"};
        t.verbs = {files, demo, import};
        // The option arrives with its dashes, so "--quit-after -5" gives "--quit-after -5:
        // expected milliseconds". The call of arg() with three strings fills all places in one
        // pass, so a value that itself holds %1 is not expanded again.
        t.messages.badValue = [](const QString &option, const QString &value, const QString &expected) {
            return QStringLiteral("%1 %2: %3").arg(option, value, expected);
        };
        return t;
    }();
    return tool;
}

const Tool &graph()
{
    static const Tool tool = [] {
        Tool t;
        t.name = QStringLiteral("graph");
        // A value must then be joined by "=", and a bare option does not take the next word. In
        // "--seed module g.csv" the word module is still the verb, and --seed has the empty value.
        t.attachedValues = true;
        t.options = {
            Option({"seed"}, "S", "the seed", wholeNumber(0, 100)),
            Option({"resolution"}, "R", "the resolution", [](const QString &value) {
                bool ok = false;
                // A check answers with an empty string to accept and with the expectation to
                // refuse. The conversion stands left of && so that ok is set before it is read.
                // Here "2" passes, "0" fails the comparison, and a number too large for a double
                // fails by ok although the infinity returned is above 0.
                return value.toDouble(&ok) > 0 && ok ? QString() : QStringLiteral("expected a number above 0");
            }),
        };
        Verb degree("degree", "degree of each node");
        degree.arguments = {{"MATRIX.csv"}};
        // These words replace the argument list in the refusal, as in "module takes one matrix
        // file" for the verb below; the usage line still shows MATRIX.csv.
        degree.takes = "one matrix file";
        Verb module("module", "modules");
        module.arguments = {{"MATRIX.csv"}};
        module.options = QStringList{"resolution", "seed"};
        module.takes = "one matrix file";
        Verb distance("distance", "spectral distance");
        // M carries a check of its own, so a wrong word is refused for its value and not for the
        // number of arguments. Its description is what the message below prints.
        distance.arguments = {{"A.csv"}, {"B.csv"}, {"M", "padding size", Argument::One, wholeNumber(0, 4096)}};
        t.verbs = {degree, module, distance};
        // The quotes keep an empty value visible: a bare --seed is reported as "--seed '':
        // expected a whole number from 0 to 100".
        t.messages.badValue = [](const QString &option, const QString &value, const QString &expected) {
            return QStringLiteral("%1 '%2': %3").arg(option, value, expected);
        };
        // The description is printed in place of the argument's name, so "two" for M reads
        // "padding size 'two': ...".
        t.messages.badArgument = [](const Argument &argument, const QString &value, const QString &expected) {
            return QStringLiteral("%1 '%2': %3").arg(argument.description, value, expected);
        };
        return t;
    }();
    return tool;
}

// Every name but host and graph gives study, so a further tool needs its own case here before rows
// can name it.
const Tool &toolNamed(const QString &name)
{
    return name == QLatin1String("host") ? host() : name == QLatin1String("graph") ? graph() : study();
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// _data, which must keep that spelling. The class is declared in a source file, so the moc output
// has to be included at the end.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void readings_data();
    void readings();
    void values();
    void help();
    void usage();
};

void TestCommandLine::refusals_data()
{
    // The column names and types must match the QFETCH lines of refusals(), and the values of a
    // row are streamed in the order of the columns.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no verb") << "study" << QStringList{} << "no command given";
    // The options are read without a verb, and the value 2 is not mistaken for one.
    QTest::newRow("only options") << "study" << QStringList{"--jobs", "2"} << "no command given";
    QTest::newRow("unknown verb") << "study" << QStringList{"walk", "s.json"} << "unknown command 'walk'";
    QTest::newRow("unknown option") << "study" << QStringList{"run", "s", "o", "--verbose"} << "unknown option --verbose";
    // The name ends at "=", so the message leaves out the value.
    QTest::newRow("unknown option with a value") << "study" << QStringList{"run", "--gamma=2", "s", "o"}
                                                 << "unknown option --gamma";
    QTest::newRow("unknown short option") << "study" << QStringList{"run", "s", "o", "-x"} << "unknown option -x";
    // Both --what and --who are unknown; the one that comes first on the line is reported.
    QTest::newRow("unknown option before a known one") << "study" << QStringList{"--what", "run", "s", "o", "--who"}
                                                       << "unknown option --what";
    QTest::newRow("value missing at the end") << "study" << QStringList{"run", "s", "o", "--jobs"} << "--jobs needs a value";
    // The message uses the long name even when the line used the short one.
    QTest::newRow("short option's value missing") << "study" << QStringList{"make", "d", "-o"} << "--output needs a value";
    // For a tool with separate values an empty word counts as no value. The graph tool differs:
    // there the empty value goes on to the option's check.
    QTest::newRow("empty value") << "study" << QStringList{"run", "s", "o", "--subject", ""} << "--subject needs a value";
    QTest::newRow("empty attached value") << "study" << QStringList{"run", "s", "o", "--subject="}
                                          << "--subject needs a value";
    QTest::newRow("a value for a switch") << "study" << QStringList{"run", "s", "o", "--fail-fast=yes"}
                                          << "--fail-fast takes no value";
    // The tool knows --item, so it is not reported as unknown; the refusal comes from the verb and
    // lists what it does take.
    QTest::newRow("an option of another verb") << "study" << QStringList{"run", "s", "o", "--item", "x"}
                                               << "run takes no --item (it takes --subject, --index, --fail-fast, "
                                                  "--jobs, --format)";
    QTest::newRow("a verb without options") << "study" << QStringList{"list", "s", "--jobs", "3"}
                                            << "list takes no options";
    QTest::newRow("repeated option") << "study" << QStringList{"run", "s", "o", "--jobs", "2", "--jobs", "3"}
                                     << "--jobs is given more than once; give it once";
    QTest::newRow("repeated switch") << "study" << QStringList{"run", "--fail-fast", "s", "o", "--fail-fast"}
                                     << "--fail-fast is given more than once; give it once";
    // The two names count as one option, so one use of each is already a repeat.
    QTest::newRow("repeated under its two names") << "study" << QStringList{"make", "d", "-o", "a", "--output", "b"}
                                                  << "--output is given more than once; give it once";
    QTest::newRow("below the range") << "study" << QStringList{"run", "s", "o", "--jobs", "0"}
                                     << "--jobs: expected a whole number from 1 to 64";
    // 65 is one above the upper bound of 64. The row also shows that "=" works in a tool that does
    // not demand attached values.
    QTest::newRow("above the range") << "study" << QStringList{"run", "s", "o", "--jobs=65"}
                                     << "--jobs: expected a whole number from 1 to 64";
    QTest::newRow("not a number") << "study" << QStringList{"run", "s", "o", "--index", "1.5"}
                                  << "--index: expected a whole number from 0";
    // The twenty digits exceed even an unsigned 64-bit number, about 1.8e19. The value must be
    // refused like any other non-number and not wrap round into the range.
    QTest::newRow("beyond 64 bits") << "study" << QStringList{"run", "s", "o", "--index", "99999999999999999999"}
                                    << "--index: expected a whole number from 0";
    QTest::newRow("bad choice") << "study" << QStringList{"run", "s", "o", "--format", "gif"}
                                << "--format: expected one of svg, pdf or png";
    QTest::newRow("a choice in other letters") << "study" << QStringList{"run", "s", "o", "--format", "SVG"}
                                               << "--format: expected one of svg, pdf or png";
    // The message keeps the order of the declared pair, not that of the line, which gives --index
    // first.
    QTest::newRow("exclusive options") << "study" << QStringList{"run", "s", "o", "--index", "1", "--subject", "a"}
                                       << "give --subject or --index, not both";
    QTest::newRow("a required option missing") << "study" << QStringList{"make", "d"} << "make needs --output";
    QTest::newRow("too few arguments") << "study" << QStringList{"run", "s"} << "run takes STUDY OUT/";
    QTest::newRow("too many arguments") << "study" << QStringList{"list", "s", "t"} << "list takes STUDY";
    // After "--" the word --jobs is a second argument, so the count is refused and not the option.
    QTest::newRow("an option after -- is an argument") << "study" << QStringList{"list", "s", "--", "--jobs"}
                                                       << "list takes STUDY";
    // The first fault of the line, in the order of the checks.
    QTest::newRow("a bad value before a missing argument") << "study" << QStringList{"run", "s", "--jobs", "0"}
                                                           << "--jobs: expected a whole number from 1 to 64";

    QTest::newRow("selected mode takes no other options") << "host" << QStringList{"--demo", "d", "--plugins", "p"}
                                                          << "--demo DIR takes no options";
    QTest::newRow("selected mode with an argument") << "host" << QStringList{"--import", "b", "a", "e", "o", "x"}
                                                    << "--import takes BOLD ATLAS [EVENTS] OUT";
    // The word after --quit-after is taken as its value even with a leading dash, so -5 reaches
    // the range check and is not reported as an unknown option.
    QTest::newRow("value looking like an option") << "host" << QStringList{"--quit-after", "-5"}
                                                  << "--quit-after -5: expected milliseconds";
    QTest::newRow("the value of the selecting option missing") << "host" << QStringList{"--demo"}
                                                               << "--demo needs a value";

    QTest::newRow("a bare option is the empty value") << "graph" << QStringList{"--seed", "module", "g.csv"}
                                                      << "--seed '': expected a whole number from 0 to 100";
    QTest::newRow("an option the verb does not read") << "graph" << QStringList{"degree", "--seed=1", "g.csv"}
                                                      << "degree takes no options";
    QTest::newRow("what a verb takes, in its words") << "graph" << QStringList{"module"} << "module takes one matrix file";
    QTest::newRow("bad argument") << "graph" << QStringList{"distance", "a", "b", "two"}
                                  << "padding size 'two': expected a whole number from 0 to 4096";
    // 5000 is a whole number but above 4096, and it gets the same message as a word that is no
    // number.
    QTest::newRow("argument too large") << "graph" << QStringList{"distance", "a", "b", "5000"}
                                        << "padding size '5000': expected a whole number from 0 to 4096";
}

void TestCommandLine::refusals()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Reading reading = read(toolNamed(tool), arguments);
    // A failed QVERIFY leaves the function, so the reason is compared only for a line that was
    // refused.
    QVERIFY(!reading.ok());
    QCOMPARE(reading.error.reason, message);
}

void TestCommandLine::readings_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("verb");       // its name, or its selector
    QTest::addColumn<QStringList>("positional");
    QTest::addColumn<QString>("options");    // name=value, in the declaration's order

    // A switch that is set appears as its name and "=" with nothing behind it.
    QTest::newRow("options after the arguments") << "study" << QStringList{"run", "s", "o", "--jobs", "4", "--fail-fast"}
                                                 << "run" << QStringList{"s", "o"} << "jobs=4 fail-fast=";
    QTest::newRow("options before the verb") << "study" << QStringList{"--jobs=4", "run", "s", "o"} << "run"
                                             << QStringList{"s", "o"} << "jobs=4";
    QTest::newRow("a value that looks like an option") << "study" << QStringList{"run", "s", "o", "--subject", "-x"}
                                                       << "run" << QStringList{"s", "o"} << "subject=-x";
    QTest::newRow("short option and its value together") << "study" << QStringList{"make", "d", "-ostudy.json"}
                                                         << "make" << QStringList{"d"} << "output=study.json";
    QTest::newRow("repeatable option") << "study" << QStringList{"make", "d", "--item", "a", "-o", "f", "--item", "b"}
                                       << "make" << QStringList{"d"} << "output=f item=a,b";
    // Only the first free word names the verb; "run" after list is a plain argument.
    QTest::newRow("a verb's name as an argument") << "study" << QStringList{"list", "run"} << "list"
                                                  << QStringList{"run"} << "";
    QTest::newRow("arguments after --") << "study" << QStringList{"run", "--", "-s", "--o"} << "run"
                                        << QStringList{"-s", "--o"} << "";
    // The check accepts the sign and the reading keeps the text as typed, so code that uses the
    // value converts "+3" itself.
    QTest::newRow("a sign on a whole number") << "study" << QStringList{"run", "s", "o", "--jobs", "+3"} << "run"
                                              << QStringList{"s", "o"} << "jobs=+3";

    QTest::newRow("the only form") << "host" << QStringList{"a.vmr", "--quit-after", "0", "b.vmr"} << ""
                                   << QStringList{"a.vmr", "b.vmr"} << "quit-after=0";
    QTest::newRow("the only form, nothing given") << "host" << QStringList{} << "" << QStringList{} << "";
    // The selecting option counts as set, so import= is expected beside force=. EVENTS is left
    // out, and the three words still satisfy the verb.
    QTest::newRow("a selected mode") << "host" << QStringList{"--import", "b", "a", "o", "--force"} << "import"
                                     << QStringList{"b", "a", "o"} << "import= force=";
    QTest::newRow("a mode's value") << "host" << QStringList{"--demo", "d"} << "demo" << QStringList{} << "demo=d";

    QTest::newRow("attached values anywhere") << "graph" << QStringList{"--seed=3", "module", "g.csv", "--resolution=2"}
                                              << "module" << QStringList{"g.csv"} << "seed=3 resolution=2";
}

void TestCommandLine::readings()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, verb);
    QFETCH(QStringList, positional);
    QFETCH(QString, options);
    const Tool &declared = toolNamed(tool);
    const Reading reading = read(declared, arguments);
    QVERIFY2(reading.ok(), qPrintable(reading.error.reason));
    QCOMPARE(reading.line.request, Request::Run);
    // This guards the next line, which reads through the pointer.
    QVERIFY(reading.line.verb);
    // The host's form for opening files has neither name nor selector, so its rows expect an empty
    // string here.
    QCOMPARE(reading.line.verb->name.isEmpty() ? reading.line.verb->selector : reading.line.verb->name, verb);
    QCOMPARE(reading.line.arguments, positional);
    QStringList given;
    // Walking the declaration gives a fixed order whatever the order on the line, and an option
    // that was read but not expected shows up as a difference.
    for (const Option &option : declared.options) {
        if (reading.line.isSet(option.name()))
            given.append(option.name() + QLatin1Char('=') + reading.line.values(option.name()).join(QLatin1Char(',')));
    }
    QCOMPARE(given.join(QLatin1Char(' ')), options);
}

void TestCommandLine::values()
{
    const Reading reading = read(study(), {"make", "d", "--item", "a", "--item", "b", "-o", "f"});
    QVERIFY(reading.ok());
    QCOMPARE(reading.line.value(QStringLiteral("output")), QStringLiteral("f"));
    // For a repeated option value() gives the last one, here b, while values() keeps them all in
    // the order given.
    QCOMPARE(reading.line.value(QStringLiteral("item")), QStringLiteral("b"));
    QCOMPARE(reading.line.values(QStringLiteral("item")), QStringList({"a", "b"}));
    QVERIFY(!reading.line.isSet(QStringLiteral("jobs")));
    // An option that was not given reads as an empty string, so isSet() is what tells that it is
    // absent.
    QCOMPARE(reading.line.value(QStringLiteral("jobs")), QString());
}

// --help and --version are answered whatever else the line holds, once it
// splits: for the verb named, else for the tool.
void TestCommandLine::help()
{
    Reading reading = read(study(), {"--help"});
    QVERIFY(reading.ok());
    QCOMPARE(reading.line.request, Request::Help);
    QCOMPARE(reading.line.verb, nullptr);
    // The namespace must be written out, since inside the class the plain name finds the test slot
    // help().
    const QString all = commandline::help(study(), nullptr);
    QVERIFY2(all.startsWith("usage: study run STUDY OUT/ [--subject NAME | --index K] [--fail-fast] [--jobs N] "
                            "[--format NAME]\n       study list STUDY\n       study make DIR [--item ITEM]... "
                            "-o FILE\n\nComputes a study.\n\nCommands:\n  run                      computes the "
                            "subjects\n                           of the study\n  list "),
             qPrintable(all));
    QVERIFY2(all.contains("\n  -o, --output FILE        make: the file to write\n"), qPrintable(all));
    // The study tool declares no such option; the row is added by the help itself.
    QVERIFY2(all.contains("\n  -v, --version            the version of study\n"), qPrintable(all));

    // This line lacks both arguments and has a value out of range, yet the request for help is
    // answered first.
    reading = read(study(), {"run", "-h", "--jobs", "0"});
    QVERIFY(reading.ok());
    QCOMPARE(reading.line.request, Request::Help);
    QCOMPARE(reading.line.verb, study().verb(QStringLiteral("run")));
    const QString run = commandline::help(study(), reading.line.verb);
    QVERIFY2(run.startsWith("usage: study run STUDY OUT/ [--subject NAME | --index K] [--fail-fast] [--jobs N] "
                            "[--format NAME]\n\ncomputes the subjects\nof the study\n\nArguments:\n  STUDY     "),
             qPrintable(run));
    QVERIFY2(run.contains("\n  --jobs N                 run: subjects at once\n"), qPrintable(run));
    QVERIFY2(!run.contains("--item"), qPrintable(run));

    // An unknown verb does not stop --help; the verb stays null, which asks for the help of the
    // whole tool.
    QCOMPARE(read(study(), {"walk", "--help"}).line.verb, nullptr);
    // An unknown option does stop it, even after --help, because the line cannot be split.
    QVERIFY(!read(study(), {"--help", "--what"}).ok());
    QCOMPARE(read(study(), {"-v"}).line.request, Request::Version);
    // The host declares no version, so -v is an unknown option there and not a request.
    QCOMPARE(read(host(), {"-v"}).error.reason, QStringLiteral("unknown option -v"));

    const QString attached = commandline::help(graph(), graph().verb(QStringLiteral("module")));
    // With attached values the usage line writes --resolution=R, and the options follow the verb's
    // list, not the tool's, which has seed first.
    QVERIFY2(attached.startsWith("usage: graph module MATRIX.csv [--resolution=R] [--seed=S]\n"), qPrintable(attached));
}

void TestCommandLine::usage()
{
    QCOMPARE(commandline::usage(study(), study().verb(QStringLiteral("list"))), QStringLiteral("usage: study list STUDY"));
    // Without a verb all forms stand on one line, parted by semicolons, where help() gives each
    // its own line.
    QCOMPARE(commandline::usage(host(), nullptr),
             QStringLiteral("usage: host [--plugins DIR] [--quit-after MS] [FILE ...]; host --demo DIR; "
                            "host --import BOLD ATLAS [EVENTS] OUT [--force]"));
}

// The GUI-less main creates only a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
