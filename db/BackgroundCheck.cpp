#include "db/BackgroundCheck.h"

#include "db/DbConnection.h"
#include "db/SqliteFileName.h"
#include "db/Statements.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QThread>

#include <sqlite3.h>

#include <functional>
#include <utility>

Q_LOGGING_CATEGORY(lcBackgroundCheck, "vantrel.db.backgroundcheck")

// What the thread and the owner both reach: the connection, so the owner can interrupt it.
struct BackgroundCheck::Shared {
    QMutex mutex;
    sqlite3 *db = nullptr;
    bool stopped = false;
    // Set on the check's thread only.
    bool keptOut = false;
};

namespace {

enum class Outcome { Intact, Damaged, Stopped, Busy };

constexpr int kBusyRetryMs = 500;
constexpr int kStopPollMs = 20;

bool isBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// A statement with no rows of interest, run to its end: SQLite's result code.
int run(sqlite3 *db, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt *statement = nullptr;
    int result = sqlite3_prepare_v2(db, utf8.constData(), -1, &statement, nullptr);
    while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

Outcome quickCheck(sqlite3 *db, const QByteArray &path)
{
    const QByteArray check = Statements::kQuickCheck.toUtf8();
    sqlite3_stmt *statement = nullptr;
    Outcome outcome = Outcome::Damaged;
    const int prepared = sqlite3_prepare_v2(db, check.constData(), -1, &statement, nullptr);
    if (prepared == SQLITE_OK) {
        int step = sqlite3_step(statement);
        const QByteArray first = step == SQLITE_ROW
                                     ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
                                     : QByteArray(sqlite3_errmsg(db));
        const bool ok = step == SQLITE_ROW && first == "ok";
        if (step == SQLITE_ROW)
            step = sqlite3_step(statement);
        if (step == SQLITE_INTERRUPT)
            outcome = Outcome::Stopped;
        else if (isBusy(step))
            outcome = Outcome::Busy;
        else if (ok && step == SQLITE_DONE)
            outcome = Outcome::Intact;
        else
            qCWarning(lcBackgroundCheck) << "the library" << path << "is damaged:" << first;
    } else if (isBusy(prepared)) {
        outcome = Outcome::Busy;
    } else {
        qCWarning(lcBackgroundCheck) << "cannot check" << path << ":" << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return outcome;
}

// One run of quick_check over the whole file, in a read transaction whose lock is taken first:
// quick_check is one long step of SQLite's that tells nothing until it ends, so inside() is told
// as soon as the check holds the file, before it reads it for long.
Outcome checkOnce(sqlite3 *db, const QByteArray &path, const std::function<void()> &inside)
{
    if (run(db, Statements::kBeginRead) != SQLITE_OK) {
        qCWarning(lcBackgroundCheck) << "cannot check" << path << ":" << sqlite3_errmsg(db);
        return Outcome::Damaged;
    }
    const int locked = run(db, Statements::kReadSchemaVersion);
    Outcome outcome = Outcome::Busy;
    if (locked == SQLITE_INTERRUPT) {
        outcome = Outcome::Stopped;
    } else if (!isBusy(locked)) {
        // A schema that cannot be read is quick_check's to report.
        inside();
        outcome = quickCheck(db, path);
    }
    run(db, Statements::kEndRead);
    return outcome;
}

} // namespace

BackgroundCheck::BackgroundCheck(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_shared(std::make_shared<Shared>())
{
}

BackgroundCheck::~BackgroundCheck()
{
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->stopped = true;
        if (m_shared->db)
            sqlite3_interrupt(m_shared->db);
    }
    if (m_thread)
        m_thread->wait();
}

void BackgroundCheck::start()
{
    if (m_thread)
        return;
    const std::shared_ptr<Shared> shared = m_shared;
    // Absolute, so that no name is ever read as an SQLite URI.
    const QByteArray path = SqliteFileName::of(QFileInfo(m_path).absoluteFilePath());
    // The destructor waits for the thread, so this object outlives it.
    m_thread.reset(QThread::create([this, shared, path] {
        sqlite3 *db = nullptr;
        Outcome outcome = Outcome::Damaged;
        {
            const QMutexLocker lock(&shared->mutex);
            if (shared->stopped)
                return;
            // Read only, never creating the file: the check changes nothing.
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                qCWarning(lcBackgroundCheck) << "cannot open" << path << "for its check:" << sqlite3_errmsg(db);
                sqlite3_close(db);
                db = nullptr;
            }
            shared->db = db;
        }
        const auto tellKeptOut = [this, &shared](bool out) {
            if (std::exchange(shared->keptOut, out) == out)
                return;
            QMetaObject::invokeMethod(
                this, [this, out] { emit keptOut(out); }, Qt::QueuedConnection);
        };
        const std::function<void()> inside = [&tellKeptOut] { tellKeptOut(false); };
        if (db) {
            sqlite3_busy_timeout(db, DbConnection::kBusyTimeoutMs);
            // A lock another process holds keeps the check out; that is no damage, so the check waits
            // and tries again until it can read, or is stopped.
            const auto stopped = [&shared] {
                const QMutexLocker lock(&shared->mutex);
                return shared->stopped;
            };
            for (int tries = 1; (outcome = checkOnce(db, path, inside)) == Outcome::Busy; ++tries) {
                if (tries == 1)
                    qCInfo(lcBackgroundCheck) << "another process holds" << path << "locked: the check tries again";
                tellKeptOut(true);
                for (int slept = 0; slept < kBusyRetryMs && !stopped(); slept += kStopPollMs)
                    QThread::msleep(kStopPollMs);
                if (stopped()) {
                    outcome = Outcome::Stopped;
                    break;
                }
            }
            const QMutexLocker lock(&shared->mutex);
            if (shared->stopped)
                outcome = Outcome::Stopped;
            shared->db = nullptr;
            sqlite3_close(db);
        }
        if (outcome == Outcome::Stopped)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, intact = outcome == Outcome::Intact] {
                m_done = true;
                emit finished(intact);
            },
            Qt::QueuedConnection);
    }));
    m_thread->start();
}

bool BackgroundCheck::isDone() const
{
    return m_done;
}
