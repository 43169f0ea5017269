/*
 * Builds the declaration of a command-line program: a pool of options with their value checks, the
 * verbs that pick from it, and the tool that holds both. options() and verbs() are joined by name
 * alone: a verb lists the long names of the options it reads, so renaming an option means changing
 * the lists in verbs() as well. commandLine() assembles the tool on its first call and hands out
 * the same object afterwards. Nothing here reads arguments or runs a verb.
 */
#include "tools/batch/commandline.h"

#include "core/denoisekeys.h"
#include "core/figure/cairowriter.h"
#include "tools/batch/studyrun.h"
#include "tools/commandline/checks.h"

#include <climits>

namespace batch {

namespace {

using commandline::Argument;
using commandline::Option;
using commandline::Verb;
using commandline::wholeNumber;

// One option a row, grouped by the verbs that read them; each verb below
// names its own.
QVector<Option> options()
{
    // The whole-number checks stop at INT_MAX, so an accepted value fits an int. The lower bounds
    // carry meaning: subject-index and strongest start at 0, which is the first subject and, for
    // strongest, the whole set of edges, while jobs starts at 1. The help texts begin with the
    // verbs that read the option; keep that prefix in step with the lists in verbs().
    return {
        Option({"subject"}, "NAME", "run: compute only this subject"),
        Option({"subject-index"}, "K", "run: compute only the subject at this index (from 0, in the order of `list`)",
               wholeNumber(0, INT_MAX, "expected a whole number from 0")),
        Option({"fail-fast"}, {}, "run: stop after the first subject that fails"),
        Option({"skip-existing"}, {}, "run: keep the subject folders whose input files and settings are unchanged"),
        Option({"jobs"}, "N", "run: subjects computed at once (default: one per core)",
               wholeNumber(1, INT_MAX, "expected a whole number from 1")),

        Option({"no-report"}, {}, "run, group: write no study report (OUT/report) at the end"),
        Option({"formats"}, "pdf,png", "run, group, report: the figures' formats besides SVG, comma-separated: pdf, png",
               commandline::listOf({"pdf", "png", "svg"})),
        Option({"dpi"}, "N", "run, group, report: the PNG figures' resolution (default 300)",
               wholeNumber(figure::MinimumDpi, figure::MaximumDpi)),
        Option({"strongest"}, "N", "run, group, report: the circular figures' strongest N edges (default 40, 0: every edge)",
               wholeNumber(0, INT_MAX, "expected a whole number from 0")),
        Option({"threshold"}, "X", "run, group, report: the circular figures' edges with |value| at or above it",
               commandline::number(0)),

        Option({"atlas"}, "FILE",
               "bids: the label atlas, on the runs' grid; for surface runs a dlabel.nii, or the left\n"
               "then the right label.gii (the option twice)")
            .allowRepeats(),
        Option({"labels"}, "FILE", "bids: the atlas's labels file (a NIfTI atlas's; a surface atlas names its regions)"),
        Option({"task"}, "NAME", "bids: only runs of this task"),
        Option({"space"}, "NAME", "bids: only runs in this space (space-NAME)"),
        Option({"desc"}, "NAME", "bids: only runs with this desc-NAME"),
        Option({"denoise"}, "ITEMS",
               "bids: comma-separated: confound column names or patterns (trans_*), detrend,\n"
               "high_pass=F (Hz); may be repeated")
            .allowRepeats(),
        Option({"strategy"}, "NAME", "bids: a confound strategy (docs/denoising.md)",
               commandline::oneOf(core::denoise::strategyNames())),
        Option({"use-protocol"}, {}, "bids: one matrix per event interval; every run needs events"),
        Option({"o", "output"}, "STUDY.json", "bids: the study file to write"),
        Option({"force"}, {}, "bids: replace the study file if it exists"),
    };
}

QVector<Verb> verbs()
{
    const Argument study("STUDY.json", "the study file (JSON)");
    const Argument out("OUT/", "the output folder");

    // The report at the end of run and group, and the report alone.
    const QStringList report{"formats", "dpi", "strongest", "threshold"};

    Verb run("run", "compute every subject, then the group table, study-results.json and the report");
    run.arguments = {study, out};
    // run and group take the report's options as well, since both end by writing the report; an
    // option added to the shared list reaches run, group and report at once.
    run.options = QStringList{"subject", "subject-index", "fail-fast", "skip-existing", "jobs", "no-report"} + report;
    // Both options pick a single subject, one by name and one by index, so they are declared as
    // excluding each other.
    run.exclusive = {{"subject", "subject-index"}};

    Verb group("group", "the group table, study-results.json and the report from the subject folders in OUT/");
    group.arguments = {study, out};
    group.options = QStringList{"no-report"} + report;

    // Named reportVerb because report is already the shared option list in this function. It does
    // not take no-report, which would leave it nothing to do.
    Verb reportVerb("report", "the study report (OUT/report) of the results in OUT/, written again");
    reportVerb.arguments = {study, out};
    reportVerb.options = report;

    Verb list("list", "the subject names, one a line, in study order, on standard output");
    list.arguments = {study};

    Verb bids("bids", "a study file with one subject per run of a BIDS folder: its *_bold.nii[.gz] (with a surface\n"
                      "atlas its *_hemi-L/R_*_bold.func.gii pair or *_bold.dtseries.nii), the events and the\n"
                      "confounds table that belong to it, and the atlas given");
    bids.arguments = {Argument("DIR", "the BIDS folder")};
    // output is the long name of the option declared with o and output.
    bids.options = QStringList{"atlas", "labels", "task", "space", "desc", "denoise", "strategy", "use-protocol", "output", "force"};
    // --labels is required of a NIfTI atlas only, which the verb checks.
    bids.required = QStringList{"atlas", "output"};

    return {run, group, reportVerb, list, bids};
}

} // namespace

const commandline::Tool &commandLine()
{
    // A function-local static is initialised at the first call, once even when threads race for
    // it, and lives until the program ends, so the returned reference stays valid. Building it
    // then, not at load time, also keeps it independent of the order in which other files' static
    // objects are initialised.
    static const commandline::Tool tool = [] {
        commandline::Tool declared;
        declared.name = QStringLiteral("weftmap-batch");
        declared.version = toolVersion();
        declared.description = QStringLiteral(
            "Computes connectivity matrices, spanning trees, graph features and the group distance table\n"
            "for the subjects of a study file, exactly as the Weftmap dialog does.");
        declared.options = options();
        declared.verbs = verbs();
        declared.epilogue = QStringLiteral("weftmap-batch COMMAND --help shows the arguments and options of a command.");
        return declared;
    }();
    return tool;
}

} // namespace batch
