/*
 * Gives a verb its command line: the verb registers its arguments and path options, then calls
 * parse(), which either answers with an exit status or lets the verb go on. parse() checks against
 * the lists that the add methods fill, so those calls come first. Help goes to stdout, messages
 * about errors to stderr.
 */
#include "tools/ToolCommand.h"

#include "tools/LibraryArgument.h"

#include <QCoreApplication>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names without dashes, shared by the parser's options and by spells(), so that the help text and
// the early scan in parse() know the same spellings.
const QStringList kHelpOptions{u"h"_s, u"help"_s, u"help-all"_s};
const QStringList kVersionOptions{u"v"_s, u"version"_s};

// The spelling a user types: -h, --help.
bool spells(const QString &argument, const QStringList &names)
{
    // A one-letter name takes one dash and a longer one two: h matches -h and help matches --help,
    // while -help matches neither and is left to the parser.
    return std::any_of(names.cbegin(), names.cend(), [&argument](const QString &name) {
        return argument == (name.size() == 1 ? u"-"_s : u"--"_s) + name;
    });
}

} // namespace

ToolCommand::ToolCommand(QString verb, const QString &description)
    : m_verb(std::move(verb))
{
    m_parser.setApplicationDescription(description);
    m_parser.addOption(QCommandLineOption(kHelpOptions, u"Shows this help; nothing else is done."_s));
    m_parser.addOption(QCommandLineOption(kVersionOptions, u"Shows the version; nothing else is done."_s));
}

QCommandLineParser &ToolCommand::parser()
{
    return m_parser;
}

// The parser's copy serves the help text, the one in m_positionals the checks in parse(), which
// pairs it with the arguments by index. Every argument added is required, in the order of these
// calls.
void ToolCommand::addPositional(const QString &name, const QString &description, Takes takes)
{
    m_parser.addPositionalArgument(name, description);
    m_positionals.append({name, takes});
}

void ToolCommand::addPathOption(const QCommandLineOption &option)
{
    m_parser.addOption(option);
    m_pathOptions.append(option);
}

void ToolCommand::setOnServer(const QString &hint)
{
    m_onServer = hint;
}

std::optional<int> ToolCommand::parse(const QStringList &arguments)
{
    // Help never acts, wherever it stands on the line, even beside other mistakes: a user who asks
    // what a verb does has not yet decided to do it. Only "--" ends the options.
    const QStringList typed = arguments.mid(2);
    // Without a "--" this is the end of the list and the whole line is searched; in "-- --help"
    // the second word is an ordinary argument.
    const auto optionsEnd = std::find(typed.cbegin(), typed.cend(), u"--"_s);
    const auto asked = [&typed, optionsEnd](bool (*spelling)(const QString &)) {
        return std::any_of(typed.cbegin(), optionsEnd, spelling);
    };
    if (asked(isHelpOption)) {
        out() << helpText();
        out().flush();
        return Success;
    }
    if (asked(isVersionOption)) {
        out() << versionLine() << Qt::endl;
        return Success;
    }
    // The parser takes the first argument for the program's name: here, the verb's.
    if (!m_parser.parse(arguments.mid(1)))
        return usageError(m_parser.errorText());
    // The parser takes any number of positional arguments, so the count is checked here: one given
    // where two are expected reads "takes 2 arguments (A B), not 1".
    const QStringList given = positional();
    if (given.size() != m_positionals.size()) {
        QStringList names;
        for (const Positional &expected : std::as_const(m_positionals))
            names << expected.name;
        return usageError(u"takes %1 argument%2 (%3), not %4"_s.arg(m_positionals.size())
                              .arg(m_positionals.size() == 1 ? u""_s : u"s"_s, names.join(u' '))
                              .arg(given.size()));
    }
    // A URI where only a path will do would otherwise become a file named after it, its password
    // shown in every message about that file.
    QString refused;
    // The counts are equal by now, so the index fits both lists. The first refusal ends the search
    // and is the one reported.
    for (qsizetype i = 0; i < given.size() && refused.isEmpty(); ++i) {
        if (m_positionals.at(i).takes == Takes::FilePath && LibraryArgument::isUri(given.at(i)))
            refused = u"%1 takes a file's path, not the URI %2"_s.arg(m_positionals.at(i).name, given.at(i));
    }
    for (const QCommandLineOption &option : std::as_const(m_pathOptions)) {
        if (refused.isEmpty() && m_parser.isSet(option) && LibraryArgument::isUri(m_parser.value(option)))
            refused =
                u"--%1 takes a file's path, not the URI %2"_s.arg(option.names().constLast(), m_parser.value(option));
    }
    if (!refused.isEmpty())
        return failure(m_onServer.isEmpty()
                           ? refused
                           : refused + u"; this verb works on library files only, on a server "_s + m_onServer);
    return std::nullopt;
}

QStringList ToolCommand::positional() const
{
    return m_parser.positionalArguments();
}

int ToolCommand::usageError(const QString &problem) const
{
    // The problem can quote what was typed, a URI included, so it passes through withoutSecrets()
    // before it is printed.
    err() << toolName() << ' ' << m_verb << ": " << LibraryArgument::withoutSecrets(problem) << '\n'
          << "Usage: " << synopsis() << " (" << toolName() << ' ' << m_verb << " --help tells more)" << Qt::endl;
    return BadUsage;
}

int ToolCommand::failure(const QString &reason) const
{
    err() << toolName() << ' ' << m_verb << ": "
          << (reason.isEmpty() ? u"failed, and the library layer gave no reason"_s
                               : LibraryArgument::withoutSecrets(reason))
          << Qt::endl;
    return Failure;
}

QTextStream &ToolCommand::out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &ToolCommand::err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString ToolCommand::toolName()
{
    return QCoreApplication::applicationName();
}

QString ToolCommand::versionLine()
{
    return toolName() + u' ' + QCoreApplication::applicationVersion();
}

bool ToolCommand::isHelpOption(const QString &argument)
{
    return spells(argument, kHelpOptions);
}

bool ToolCommand::isVersionOption(const QString &argument)
{
    return spells(argument, kVersionOptions);
}

QString ToolCommand::helpText() const
{
    // The parser's first line names the program by the path it was started with, and knows no verbs.
    const QString text = m_parser.helpText();
    // Keeps the text from the first line break on. Without a break indexOf() gives -1, which
    // qMax() turns into 0, because sliced() needs a start inside the text.
    return u"Usage: "_s + synopsis() + text.sliced(qMax(text.indexOf(u'\n'), qsizetype(0)));
}

QString ToolCommand::synopsis() const
{
    QString line = toolName() + u' ' + m_verb + u" [options]"_s;
    for (const Positional &positional : m_positionals)
        line += u' ' + positional.name;
    return line;
}
