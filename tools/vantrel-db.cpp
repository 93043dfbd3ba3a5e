// vantrel-db: the companion tool. It makes, checks, copies, restores, exports, imports, searches and
// optimizes library files; the program itself never creates one.

#include "tools/StandardStreams.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

QString overview()
{
    QString text = u"Usage: vantrel-db COMMAND [options] ...\n\nCommands:\n"_s;
    for (const Verb &verb : allVerbs())
        text += u"  "_s + verb.summary + u'\n';
    return text + u"\nvantrel-db COMMAND --help tells more. Exit status: 0 done, 1 failed (reason on stderr), "
                  u"2 bad usage.\n"_s;
}

} // namespace

int main(int argc, char *argv[])
{
    StandardStreams::makeExact();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-db"_s);

    const QStringList arguments = QCoreApplication::arguments();
    const QString verbName = arguments.value(1);
    if (verbName == u"--help"_s || verbName == u"-h"_s || verbName == u"help"_s) {
        ToolCommand::out() << overview();
        return Success;
    }
    for (const Verb &verb : allVerbs()) {
        if (verb.name == verbName)
            return verb.run(arguments);
    }
    ToolCommand::err() << "vantrel-db: "
                       << (verbName.isEmpty() ? u"no command given"_s : u"unknown command %1"_s.arg(verbName)) << "\n\n"
                       << overview();
    return BadUsage;
}
