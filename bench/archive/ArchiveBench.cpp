/*
 * Times export, import and backup, each run paired with the same work done by ArchiveFloor, and
 * then watches the event loop during a daily backup. prepare() makes the library that every case
 * reads, and exportCase() has to come before importCase(), which reads the file the last export
 * leaves in m_exported. The cases check the row counts or results of both sides. A failure goes
 * through fail(), which sets m_failed and lets the remaining cases run, so that it shows in the
 * result of run().
 */
#include "bench/archive/ArchiveBench.h"

#include "archive/DailyBackup.h"
#include "archive/JsonExportWriter.h"
#include "archive/LibraryExport.h"
#include "archive/LibraryImport.h"
#include "archive/OnlineBackup.h"
#include "bench/CaseTimings.h"
#include "bench/ProcessMemory.h"
#include "bench/StallWatch.h"
#include "bench/archive/ArchiveFloor.h"
#include "db/DbConnection.h"
#include "db/Schema.h"
#include "tools/SyntheticLibrary.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Runs the work once and gives its wall time in milliseconds. What the work captures is destroyed
// outside the measured time, but its own locals, such as a connection, are closed within it.
template <typename Work>
double timed(Work &&work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

ArchiveBench::ArchiveBench(int snippets, int runs)
    : m_snippets(snippets)
    , m_runs(runs)
{
}

int ArchiveBench::run()
{
    if (!prepare())
        return 1;
    // Taken after prepare(), so the peak of making the library is already in it and a rise in the
    // second figure comes from the cases.
    const double before = ProcessMemory::peakMb();
    exportCase();
    importCase();
    backupCase();
    dailyBackupStall();
    out() << u"bench: archive_peak_rss_mb before=%1 after=%2"_s.arg(before, 0, 'f', 1)
                 .arg(ProcessMemory::peakMb(), 0, 'f', 1)
          << Qt::endl;
    return m_failed ? 1 : 0;
}

bool ArchiveBench::prepare()
{
    m_library = m_folder.filePath(u"library/db.Mdb"_s);
    m_exported = m_folder.filePath(u"library.vantrel.jsonl"_s);
    QDir().mkpath(m_folder.filePath(u"library"_s));
    SyntheticLibrary::Options options;
    options.snippets = m_snippets;
    // One category for every 100 snippets, and at least one: 2500 snippets get 25, and 50 get 1.
    options.categories = qMax(1, m_snippets / 100);
    QString error;
    if (!SyntheticLibrary(options).create(m_library, &error)) {
        fail(u"cannot make the library: "_s + error);
        return false;
    }
    return true;
}

// The counter goes up with each call and is never set back, so no two calls give the same path,
// whatever the name: "1-floor.txt", then "2-floor.txt".
QString ArchiveBench::fresh(const QString &name)
{
    return m_folder.filePath(u"%1-%2"_s.arg(++m_fileCount).arg(name));
}

void ArchiveBench::exportCase()
{
    CaseTimings timings(u"export_json"_s);
    for (int run = 0; run < m_runs; ++run) {
        // Each run writes the file anew. It is not removed after the last run, because
        // importCase() needs it.
        QFile::remove(m_exported);
        qint64 ours = 0;
        timings.addOurs(timed([&] {
            DbConnection connection;
            QFile file(m_exported);
            QString error;
            // The return leaves only the lambda, not the case: the floor still runs, and ours
            // stays 0.
            if (!connection.ConnectAccess(m_library, QString()) || !file.open(QIODevice::WriteOnly))
                return fail(u"export: cannot open"_s);
            JsonExportWriter writer(file);
            LibraryExport exporter(connection.database());
            // Each report overwrites the one before, so the last one is the number of snippets
            // written.
            exporter.setProgress([&ours](qint64 done) { ours = done; });
            if (!exporter.write(writer, std::nullopt, false, &error) || !file.flush())
                fail(u"export: "_s + error);
        }));
        const QString floorFile = fresh(u"floor.txt"_s);
        qint64 floor = 0;
        timings.addFloor(timed([&] { floor = ArchiveFloor::exportRows(m_library, floorFile); }));
        QFile::remove(floorFile);
        // The times compare only when both sides handled every snippet, so both counts must equal
        // m_snippets.
        if (ours != m_snippets || floor != m_snippets)
            fail(u"export wrote %1 snippets, the floor %2, of %3"_s.arg(ours).arg(floor).arg(m_snippets));
    }
    report(timings);
}

void ArchiveBench::importCase()
{
    CaseTimings timings(u"import_into_empty"_s);
    for (int run = 0; run < m_runs; ++run) {
        QString error;
        const QString target = fresh(u"import.Mdb"_s);
        LibraryImport::Counts counts;
        // The empty library is made before the clock starts, for the floor as well, so neither
        // time includes it. A failure here ends the case without a report line.
        if (!Schema::createLibrary(target, &error))
            return fail(error);
        timings.addOurs(timed([&] {
            DbConnection connection;
            QFile file(m_exported);
            if (!connection.ConnectAccess(target, QString()) || !file.open(QIODevice::ReadOnly))
                return fail(u"import: cannot open"_s);
            if (!LibraryImport(connection.database()).run(file, false, &counts, &error))
                fail(u"import: "_s + error);
        }));
        QFile::remove(target);
        const QString floorTarget = fresh(u"floor-import.Mdb"_s);
        if (!Schema::createLibrary(floorTarget, &error))
            return fail(error);
        qint64 floor = 0;
        timings.addFloor(timed([&] { floor = ArchiveFloor::insertRows(m_library, floorTarget); }));
        QFile::remove(floorTarget);
        // Skipped snippets count as handled, though the message names only those added.
        if (counts.snippetsAdded + counts.snippetsSkipped != m_snippets || floor != m_snippets)
            fail(u"import stored %1 snippets, the floor %2, of %3"_s.arg(counts.snippetsAdded)
                     .arg(floor)
                     .arg(m_snippets));
    }
    report(timings);
}

void ArchiveBench::backupCase()
{
    CaseTimings timings(u"backup"_s);
    for (int run = 0; run < m_runs; ++run) {
        const QString copy = fresh(u"copy.Mdb"_s);
        QString error;
        OnlineBackup::Options options;
        // The copy goes in steps of 1024 pages, while the floor copies all pages in a single step.
        options.pagesPerStep = 1024;
        timings.addOurs(timed([&] {
            if (!OnlineBackup::toNewFile(m_library, copy, options, &error))
                fail(u"backup: "_s + error);
        }));
        QFile::remove(copy);
        const QString floorCopy = fresh(u"floor-copy.Mdb"_s);
        timings.addFloor(timed([&] {
            if (!ArchiveFloor::backup(m_library, floorCopy))
                fail(u"floor backup failed"_s);
        }));
        QFile::remove(floorCopy);
    }
    report(timings);
}

void ArchiveBench::dailyBackupStall()
{
    StallWatch watch;
    DailyBackup backup(m_library);
    QEventLoop loop;
    QTimer poll;
    // Looks every 5 ms whether the backup is still running, so the time printed below can be up to
    // about one interval too long.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!backup.isRunning())
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    // Started before the backup, so that time spent inside backup.start() itself counts as a
    // stall.
    watch.start();
    backup.start(QDate::currentDate());
    poll.start(5);
    loop.exec();
    watch.stop();
    if (!backup.wait())
        fail(u"the daily backup made no copy"_s);
    out() << u"bench: daily_backup ms=%1 max_stall_ms=%2"_s.arg(double(clock.elapsed()), 0, 'f', 1)
                 .arg(watch.longestGapMs(), 0, 'f', 1)
          << Qt::endl;
    // Removes the folder with the copies, so that the library's folder is left without them.
    QDir(m_folder.filePath(u"library/backups"_s)).removeRecursively();
}

void ArchiveBench::report(const CaseTimings &timings)
{
    out() << timings.line() << Qt::endl;
}

void ArchiveBench::fail(const QString &what)
{
    m_failed = true;
    QTextStream(stderr) << "vantrel-bench-archive: " << what << Qt::endl;
}
