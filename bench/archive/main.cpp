/*
 * Turns the command line into a library size and a run count, hands both to ArchiveBench and exits
 * with what its run() returns.
 */
#include "bench/archive/ArchiveBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-bench-archive"_s);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Measures export, import and backup of a 100,000-snippet library against SQLite's C API."_s);
    parser.addHelpOption();
    const QCommandLineOption smoke(u"smoke"_s, u"A tiny library and one run of each case."_s);
    const QCommandLineOption runs(u"runs"_s, u"Timed runs per case (default 3)."_s, u"count"_s, u"3"_s);
    parser.addOptions({smoke, runs});
    parser.process(app);
    // With smoke set, the runs option is not read. Text that is no number becomes 0 here, so
    // "abc", "0" and "-2" all end in the help text and exit code 2.
    const int count = parser.isSet(smoke) ? 1 : parser.value(runs).toInt();
    if (count < 1)
        parser.showHelp(2);
    return ArchiveBench(parser.isSet(smoke) ? 300 : 100000, count).run();
}
