#include "app/CommandLine.h"

#include "db/LibraryLocation.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The name the help and the messages use, whatever path the program was started by.
const QString kProgramName = u"vantrel"_s;

QString helpText(const QCommandLineParser &parser)
{
    // The parser's first line names the program by the path it was started with.
    const QString text = parser.helpText();
    return u"Usage: "_s + kProgramName + u" [options]"_s + text.sliced(qMax(text.indexOf(u'\n'), qsizetype(0)));
}

const QStringList kHelpSpellings{u"-h"_s, u"--help"_s, u"--help-all"_s};
const QStringList kVersionSpellings{u"-v"_s, u"--version"_s};

// Anywhere before "--", also where the parser would take it for an option's value.
bool typed(const QStringList &arguments, const QStringList &spellings)
{
    const auto optionsEnd = std::find(arguments.cbegin(), arguments.cend(), u"--"_s);
    return std::any_of(arguments.cbegin() + qMin<qsizetype>(1, arguments.size()), optionsEnd,
                       [&spellings](const QString &argument) { return spellings.contains(argument); });
}

int usageError(const QString &problem)
{
    QTextStream err(stderr);
    err << kProgramName << ": " << problem << "\nUsage: " << kProgramName << " [options] (" << kProgramName
        << " --help tells more)" << Qt::endl;
    return 2;
}

} // namespace

namespace CommandLine {

std::optional<int> answer(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Vantrel keeps a personal library of reusable code snippets."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s, u"help-all"_s}, u"Shows this help and ends."_s);
    const QCommandLineOption version({u"v"_s, u"version"_s}, u"Shows the version and ends."_s);
    const QCommandLineOption library(LibraryLocation::kLibraryOption.sliced(2),
                                     u"The library to open: a library file's path or a postgresql:// URI. "
                                     u"Without it, the settings file vantrel.ini beside the program names it, "
                                     u"or else db.Mdb beside the program is opened."_s,
                                     u"LOCATION"_s);
    parser.addOptions({help, version, library});
    const bool parsed = parser.parse(arguments);
    // Help and the version win over every mistake beside them (Qt's own options among them, when the
    // line is read before Qt took them out): a user who asks for them has not decided to start.
    if (typed(arguments, kHelpSpellings)) {
        QTextStream(stdout) << helpText(parser);
        return 0;
    }
    if (typed(arguments, kVersionSpellings)) {
        QTextStream(stdout) << kProgramName << ' ' << QStringLiteral(VANTREL_VERSION) << Qt::endl;
        return 0;
    }
    if (!parsed)
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(u"takes no arguments, only options; a library is chosen with --library LOCATION"_s);
    return std::nullopt;
}

bool answersAlone(const QStringList &arguments)
{
    return typed(arguments, kHelpSpellings) || typed(arguments, kVersionSpellings);
}

} // namespace CommandLine
