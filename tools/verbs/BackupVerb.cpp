// backup: a consistent copy of a library, made while it may be in use.

#include "archive/OnlineBackup.h"
#include "tools/LibraryArgument.h"
#include "tools/ProgressLine.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

using namespace Qt::Literals::StringLiterals;

// Reads two paths from the command line and lets OnlineBackup::toNewFile make the copy, with a
// callback that feeds the progress line. The source goes through LibraryArgument::file first,
// while the destination is passed on as typed. If the copy fails, the reason left in error becomes
// the command's failure message.
int runBackup(const QStringList &arguments)
{
    ToolCommand command(u"backup"_s,
                        u"Copies a library with SQLite's online backup: the copy is consistent even while the "
                        u"program or another process writes the library, which is only read."_s);
    command.addPositional(u"PATH"_s, u"The library file."_s);
    command.addPositional(u"DEST"_s, u"Where the copy goes; nothing may exist there yet."_s);
    command.setOnServer(u"pg_dump copies a database consistently while it is used"_s);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    const QString source = LibraryArgument::file(command.positional().at(0));
    const QString destination = command.positional().at(1);
    ProgressLine progress(u"pages copied"_s);
    OnlineBackup::Options options;
    options.pagesPerStep = 1024;
    // The backup reports the pages still to do, the progress line takes the pages done: 300
    // remaining of 1000 is shown as 700 of 1000.
    options.progress = [&progress](int remaining, int total) { progress.update(total - remaining, total); };
    QString error;
    if (!OnlineBackup::toNewFile(source, destination, options, &error))
        return command.failure(error);
    ToolCommand::out() << "Copied " << source << " to " << destination << Qt::endl;
    return Success;
}
