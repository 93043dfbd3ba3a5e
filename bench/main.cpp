#include "bench/Bench.h"

#include <QApplication>
#include <QCommandLineParser>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    // Real windows, but no screen is needed to measure them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-bench"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Measures Vantrel on large synthetic libraries against direct SQLite reads."_s);
    parser.addHelpOption();
    const QCommandLineOption smoke(u"smoke"_s, u"Tiny libraries and one run of each case: proves the bench works."_s);
    const QCommandLineOption verbose(u"verbose"_s, u"Every run's times and each case's longest stall on stderr."_s);
    const QCommandLineOption only(u"case"_s, u"Run only this case; may be given more than once."_s, u"name"_s);
    const QCommandLineOption runs(u"runs"_s, u"Timed runs per case (default 7, smoke 1)."_s, u"count"_s);
    parser.addOptions({smoke, verbose, only, runs});
    parser.process(app);

    Bench::Scale scale = parser.isSet(smoke) ? Bench::smoke() : Bench::full();
    if (parser.isSet(runs)) {
        bool valid = false;
        scale.runs = parser.value(runs).toInt(&valid);
        if (!valid || scale.runs < 1)
            parser.showHelp(2);
    }
    Bench bench(scale);
    return bench.run(parser.values(only), parser.isSet(verbose));
}
