#pragma once

#include <QDate>
#include <QString>

#include <atomic>
#include <thread>

// Once a day, when the library changed since the last copy, a full copy of it in the backups/
// folder beside it, made on a thread and connections of its own so the windows never wait for it.
// The newest copies are kept, the oldest dropped; a copy that is the only one is never deleted.
// A copy that fails is logged and tried again at the next start.
class DailyBackup
{
public:
    static constexpr int kKeptCopies = 7;
    static inline const QString kPrefix = QStringLiteral("daily-");
    static inline const QString kSuffix = QStringLiteral(".Mdb");

    explicit DailyBackup(QString libraryPath, int keptCopies = kKeptCopies);
    // Stops a copy still running and waits for it; the half-made copy is removed.
    ~DailyBackup();
    DailyBackup(const DailyBackup &) = delete;
    DailyBackup &operator=(const DailyBackup &) = delete;

    // Starts the copy when one is due today.
    void start(const QDate &today);
    // Waits until the copy started has ended; true when it made a copy.
    bool wait();
    // True while a copy started is still being made.
    bool isRunning() const;

    // True when no copy was made on today, and the library changed after the newest copy.
    static bool isDue(const QString &libraryPath, const QDate &today);

private:
    bool copy();

    QString m_libraryPath;
    int m_keptCopies;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_copied{false};
    std::atomic_bool m_running{false};
    std::thread m_thread;
};
