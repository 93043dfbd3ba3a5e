// check: what the program would make of a library file, without changing it.

#include "archive/LibraryCheck.h"
#include "db/DbConnection.h"
#include "tools/LibraryArgument.h"
#include "tools/ProgressLine.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The server keeps its own pages and types: what is left to check is what the program checks when it
// connects, that both tables and all their columns are there.
int checkServer(ToolCommand &command)
{
    // Opening the library is the whole check here: no query follows, and the reason open() gives
    // is passed on.
    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(command.positional().at(0), connection, &error))
        return command.failure(u"the program would refuse it: "_s + error);
    ToolCommand::out() << command.positional().at(0) << ": ok" << Qt::endl;
    return Success;
}

} // namespace

// Prints the findings as refusals, warnings and notes, then turns them into an exit status.
// Refusals decide first, then warnings; notes alone still count as ok. With two warnings and three
// notes, five lines are printed and the command fails with "has 2 problems".
int runCheck(const QStringList &arguments)
{
    ToolCommand command(u"check"_s,
                        u"Checks a library file as the program opens it, runs integrity_check, and reports what "
                        u"would make saves refuse or alter text: columns of non-text affinity, IDs out of range, "
                        u"triggers. The file is opened read only and never changed.\n"
                        u"Exit status 0: no problem found; 1: problems found (listed) or the file is refused."_s);
    command.addPositional(u"PATH"_s, u"The library file, or a postgresql:// URI."_s, ToolCommand::Takes::Library);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    // A server library leaves here, because everything below works on a file path.
    if (LibraryArgument::isServer(command.positional().at(0)))
        return checkServer(command);
    const QString path = LibraryArgument::file(command.positional().at(0));
    // The lambda is called at once, so both progress lines are destroyed when it returns and none
    // is left on screen duty while the report is printed.
    const LibraryCheck::Report report = [&path] {
        std::optional<ProgressLine> pages(std::in_place, u"pages checked"_s, ProgressLine::Unit::Bytes);
        std::optional<ProgressLine> indexes;
        return LibraryCheck::run(path, [&](qint64 done, qint64 total) {
            // A total of zero or more belongs to the page count; a negative one marks the phase
            // whose length is not known.
            if (total >= 0) {
                pages->update(done, total);
                return;
            }
            if (!indexes) {
                // The first report of the second phase ends the old line before the new one is
                // made, so the two never exist together. Later reports find indexes set and only
                // update it.
                pages.reset();
                indexes.emplace(u"pages checked; rows against the indexes, read"_s, ProgressLine::Unit::Bytes);
            }
            indexes->update(done);
        });
    }();
    QTextStream &out = ToolCommand::out();
    for (const QString &line : report.refusals)
        out << "refused: " << line << '\n';
    for (const QString &line : report.warnings)
        out << "warning: " << line << '\n';
    for (const QString &line : report.notes)
        out << "note: " << line << '\n';
    if (report.refusals.isEmpty() && report.warnings.isEmpty())
        out << path << ": ok\n";
    // Flushed before failure() gives its reason, so that the findings come first when both streams
    // go to one terminal.
    out.flush();
    if (!report.refusals.isEmpty())
        return command.failure(u"the program would refuse %1"_s.arg(path));
    if (!report.warnings.isEmpty())
        return command.failure(u"%1 has %2 problems"_s.arg(path).arg(report.warnings.size()));
    return Success;
}
