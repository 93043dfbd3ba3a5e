/*
 * Checks the options, settles on a folder for the libraries, then runs one Bench per library size
 * in the order given. Each Bench hands its cases to the CostCurve, which is printed at the end if
 * sizes were asked for. The size and run counts are checked before the folder is made, so a wrong
 * one ends the program with no folder created.
 */
#include "bench/Bench.h"
#include "bench/CostCurve.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    // Real windows, but no screen is needed to measure them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is constructed, so the variable has to be set
    // before it.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-bench"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Measures Vantrel on large synthetic libraries against direct SQLite reads."_s);
    parser.addHelpOption();
    const QCommandLineOption smoke(u"smoke"_s, u"Tiny libraries and one run of each case: proves the bench works."_s);
    const QCommandLineOption verbose(u"verbose"_s, u"Every run's times and each case's longest stall on stderr."_s);
    const QCommandLineOption only(u"case"_s, u"Run only this case; may be given more than once."_s, u"name"_s);
    const QCommandLineOption runs(u"runs"_s, u"Timed runs per case (default 7, smoke 1)."_s, u"count"_s);
    const QCommandLineOption sizes(u"sizes"_s,
                                   u"Run every case at each of these library sizes (snippets, comma-separated) and "
                                   u"print the cost curve; without it, 100000."_s,
                                   u"list"_s);
    const QCommandLineOption libraries(u"libraries"_s,
                                       u"Keep the generated libraries in this folder and reuse the ones already "
                                       u"there; without it, a temporary folder."_s,
                                       u"folder"_s);
    parser.addOptions({smoke, verbose, only, runs, sizes, libraries});
    parser.process(app);

    QList<int> counts;
    for (const QString &size : parser.value(sizes).split(u',', Qt::SkipEmptyParts)) {
        bool valid = false;
        // Text that is no number gives 0 and valid false. "1000,,20000" gives two sizes, since
        // empty parts are skipped; "1000,5" ends in the help text with exit code 2.
        counts.append(size.toInt(&valid));
        if (!valid || counts.last() < 10)
            parser.showHelp(2);
    }
    if (counts.isEmpty())
        counts.append(100000);
    // 0 stands for no runs option; the scale then keeps its own number of runs.
    int timedRuns = 0;
    if (parser.isSet(runs)) {
        bool valid = false;
        timedRuns = parser.value(runs).toInt(&valid);
        if (!valid || timedRuns < 1)
            parser.showHelp(2);
    }
    // Declared outside the branch because its destructor deletes the folder: it has to outlive
    // every Bench below. It stays null when the user names a folder, which is therefore kept.
    std::unique_ptr<QTemporaryDir> temporary;
    QString folder = parser.value(libraries);
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid()) {
            QTextStream(stderr) << "vantrel-bench: no temporary folder for the libraries" << Qt::endl;
            return 1;
        }
        folder = temporary->path();
    } else if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "vantrel-bench: cannot make " << folder << Qt::endl;
        return 1;
    }

    CostCurve curve;
    int result = 0;
    for (const int count : std::as_const(counts)) {
        Bench::Scale scale = parser.isSet(smoke) ? Bench::smoke() : Bench::full(count);
        if (timedRuns > 0)
            scale.runs = timedRuns;
        Bench bench(scale, folder);
        // The worst result becomes the exit code: results of 0, 1 and 0 give 1, so a later good
        // size cannot hide an earlier failure.
        result = qMax(result, bench.run(parser.values(only), parser.isSet(verbose)));
        curve.add(scale.snippets, bench.cases());
        // The smoke scale does not depend on count, so further sizes would only repeat the same
        // run.
        if (parser.isSet(smoke))
            break;
    }
    if (parser.isSet(sizes)) {
        QTextStream out(stdout);
        curve.print(out);
    }
    return result;
}
