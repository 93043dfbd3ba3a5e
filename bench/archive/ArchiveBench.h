#pragma once

#include <QString>
#include <QTemporaryDir>

class CaseTimings;

// Export, import into an empty library and backup of a large synthetic library, each against the
// same work done straight through SQLite's C API in this process; and the longest stall of the
// window's event loop while the daily backup runs beside it.
class ArchiveBench
{
public:
    ArchiveBench(int snippets, int runs);

    // Prints one line per case; 0 when every case ran and agreed with its floor.
    int run();

private:
    bool prepare();
    void exportCase();
    void importCase();
    void backupCase();
    void dailyBackupStall();
    void report(const CaseTimings &timings);
    QString fresh(const QString &name);
    void fail(const QString &what);

    int m_snippets;
    int m_runs;
    QTemporaryDir m_folder;
    QString m_library;
    QString m_exported;
    int m_fileCount = 0;
    bool m_failed = false;
};
