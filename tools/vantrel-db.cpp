// vantrel-db: the companion tool. It makes, checks, copies, restores, exports, imports, searches and
// optimizes library files; the program itself never creates one.

#include "tools/StandardStreams.h"
#include "tools/LibraryArgument.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the first argument as the name of a command, looks it up in the table of verbs and hands
// that verb the whole argument list; what the verb returns becomes the exit status. Requests for
// help and for the version are answered before the table is searched. A missing or unknown name
// ends in a complaint on stderr and BadUsage. Messages logged through Qt pass through a filter
// that takes out secrets and then reach the handler that was installed before it.
QString usageLine()
{
    return u"Usage: %1 COMMAND [options] ..."_s.arg(ToolCommand::toolName());
}

QString overview()
{
    QString text = usageLine() + u"\n\nCommands:\n"_s;
    for (const Verb &verb : allVerbs())
        text += u"  "_s + verb.summary + u'\n';
    // arg() applies to this literal alone, so a percent sign in a verb's summary stays as it is.
    return text + u"\n%1 COMMAND --help tells more; --version shows the version. Exit status: 0 done, 1 failed "
                  u"(reason on stderr), 2 bad usage.\n"_s.arg(ToolCommand::toolName());
}

QtMessageHandler g_defaultHandler = nullptr;

// The library layers log the statements and files they fail on; a URI among them loses its password.
void logWithoutSecrets(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_defaultHandler(type, context, LibraryArgument::withoutSecrets(message));
}

} // namespace

int main(int argc, char *argv[])
{
    StandardStreams::makeExact();
    // Installed before the application object exists, so that messages from its construction are
    // filtered too.
    g_defaultHandler = qInstallMessageHandler(logWithoutSecrets);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-db"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

    const QStringList arguments = QCoreApplication::arguments();
    // value() gives an empty string when no command was typed, where at() would assert; the error
    // message below tests for that.
    const QString verbName = arguments.value(1);
    if (ToolCommand::isHelpOption(verbName) || verbName == u"help"_s) {
        ToolCommand::out() << overview();
        return Success;
    }
    if (ToolCommand::isVersionOption(verbName)) {
        ToolCommand::out() << ToolCommand::versionLine() << Qt::endl;
        return Success;
    }
    for (const Verb &verb : allVerbs()) {
        if (verb.name == verbName)
            return verb.run(arguments);
    }
    ToolCommand::err() << ToolCommand::toolName() << ": "
                       << (verbName.isEmpty() ? u"no command given"_s
                                              : u"unknown command %1"_s.arg(LibraryArgument::withoutSecrets(verbName)))
                       << '\n'
                       << usageLine() << " (" << ToolCommand::toolName() << " --help lists the commands)" << Qt::endl;
    return BadUsage;
}
