// Many clients on one server library at once, and the server killed under them: every change a
// client saw acknowledged is there at the end, none is half made, and no client's record set ever
// holds another's rows.

#include "helper/LoadClient.h"
#include "support/HelperProcess.h"
#include "support/PgCluster.h"

#include "db/ConnectionName.h"
#include "db/DbConnection.h"
#include "db/LibraryLocation.h"
#include "db/Schema.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// With the two in kSharedClients this makes 22 processes. Starting, reading and checking them all
// follow one order: own clients first, shared ones last.
constexpr int kOwnClients = 20;
constexpr int kRounds = 40;
const QString kShared = u"共享"_s;
const QStringList kSharedClients{u"共享-A"_s, u"共享-B"_s};

// One client's report: each step's outcome by kind and name (names are never reused), and its
// complaints about what its record set held.
struct ClientReport {
    // The key is kind, tab, name; the value is true for DONE and false for FAILED. A second
    // outcome under the same key would replace the first.
    QHash<QString, bool> outcomes;
    QStringList complaints;
    int operations = 0;
    qint64 slowestMs = 0;
    int lastRound = 0;
    bool ended = false;

    // True for a failed step as well as an acknowledged one. A FAILED step may still have been
    // committed before its answer was lost, so attempted without done means that either result is
    // allowed.
    bool attempted(const QString &kind, const QString &name) const { return outcomes.contains(kind + u'\t' + name); }
    bool done(const QString &kind, const QString &name) const { return outcomes.value(kind + u'\t' + name); }
};

// Reads the tab-separated lines a client wrote. DONE and FAILED need at least kind and name after
// the head, END exactly three numbers; a line that fits no case, such as READY, is skipped.
ClientReport reportOf(const QStringList &lines)
{
    ClientReport report;
    for (const QString &line : lines) {
        const QStringList fields = line.split(u'\t');
        const QString &head = fields.first();
        if ((head == u"DONE"_s || head == u"FAILED"_s) && fields.size() >= 3)
            report.outcomes.insert(fields.at(1) + u'\t' + fields.at(2), head == u"DONE"_s);
        else if (head == u"LEAK"_s || head == u"MISSING"_s)
            report.complaints << line;
        else if (head == u"END"_s && fields.size() == 4) {
            // Set by a complete END line alone, which tells a client that finished from one whose
            // output broke off.
            report.ended = true;
            report.operations = fields.at(1).toInt();
            report.slowestMs = fields.at(2).toLongLong();
            report.lastRound = fields.at(3).toInt();
        }
    }
    return report;
}

// What the library holds of one snippet name: how often, under which category, with its code intact.
struct Stored {
    int count = 0;
    QString category;
    bool codeIntact = true;
};

} // namespace

class TestServerLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void manyClientsAndAKilledServer();

private:
    Stored snippet(const QString &name);
    QStringList categoriesNamed(const QStringList &names);
    void checkOwnRound(const ClientReport &report, const QString &prefix, int round);
    void checkSharedRound(const ClientReport &report, const QString &prefix, int round);

    PgCluster m_cluster;
    QString m_connectionName;
};

void TestServerLoad::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.errorString()));
    const LibraryLocation library = LibraryLocation::fromText(m_cluster.uri(), {});
    QString error;
    QVERIFY2(Schema::createServerLibrary(library.server(), &error), qPrintable(error));
    m_connectionName = uniqueConnectionName(u"load-check"_s);
    QSqlDatabase db = DbConnection::addServerConnection(m_connectionName, library.server());
    QVERIFY(db.open());
    QSqlQuery shared(db);
    QVERIFY(shared.prepare(u"INSERT INTO 分类名称 (名称分类) VALUES (:name)"_s));
    shared.bindValue(u":name"_s, kShared);
    QVERIFY(shared.exec());
}

void TestServerLoad::cleanupTestCase()
{
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Looks the name up over the test's own session. All rows are read, so a duplicate shows as a
// count of 2; category is then that of the last row, and one damaged code is enough to clear
// codeIntact. COLLATE "C" compares names byte by byte, whatever the database's collation.
Stored TestServerLoad::snippet(const QString &name)
{
    Stored stored;
    QSqlQuery rows(QSqlDatabase::database(m_connectionName, false));
    rows.prepare(u"SELECT 源码分类, 代码区域 FROM 源码数据库 WHERE 源码名称 = :name COLLATE \"C\""_s);
    rows.bindValue(u":name"_s, name);
    // qFail() records the failure but does not leave the function. The loop below then finds no
    // active result, and the caller gets a count of 0.
    if (!rows.exec())
        QTest::qFail("the library cannot be read", __FILE__, __LINE__);
    while (rows.next()) {
        ++stored.count;
        stored.category = rows.value(0).toString();
        stored.codeIntact = stored.codeIntact && rows.value(1).toString() == LoadClient::codeOf(name);
    }
    return stored;
}

QStringList TestServerLoad::categoriesNamed(const QStringList &names)
{
    QStringList found;
    QSqlQuery rows(QSqlDatabase::database(m_connectionName, false));
    rows.prepare(u"SELECT 名称分类 FROM 分类名称 WHERE 名称分类 = :a COLLATE \"C\" OR 名称分类 = :b COLLATE \"C\""_s);
    rows.bindValue(u":a"_s, names.value(0));
    rows.bindValue(u":b"_s, names.value(1));
    if (!rows.exec())
        QTest::qFail("the library cannot be read", __FILE__, __LINE__);
    while (rows.next())
        found << rows.value(0).toString();
    return found;
}

// Holds one round of an own client against the library. For prefix 客户01 and round 3 the category
// is 客户01-3, its new name 客户01-3新, and its snippets 客户01-3-甲 and 客户01-3-乙. An acknowledged step
// must show, a step not attempted must not, and a failed one leaves both results open.
void TestServerLoad::checkOwnRound(const ClientReport &report, const QString &prefix, int round)
{
    const QString category = u"%1-%2"_s.arg(prefix).arg(round);
    const QString renamed = category + u"新"_s;
    const QStringList categories = categoriesNamed({category, renamed});
    const QString where = category + u": "_s;
    // Never two rows, never a rename half made: both names at once, or snippets left behind.
    QVERIFY2(categories.size() <= 1, qPrintable(where + categories.join(u',')));
    // Even a failed deletion may have gone through, so after an attempt the category is no longer
    // required to exist.
    const bool categoryDeleted = report.attempted(u"delete-category"_s, renamed);
    if (report.done(u"add-category"_s, category) && !categoryDeleted) {
        QVERIFY2(categories.size() == 1, qPrintable(where + u"an acknowledged category is lost"_s));
        // A failed rename passes both tests: the category may carry either name, as long as it is
        // there once.
        if (report.done(u"rename"_s, category))
            QCOMPARE(categories.first(), renamed);
        if (!report.attempted(u"rename"_s, category))
            QCOMPARE(categories.first(), category);
    }
    if (report.done(u"delete-category"_s, renamed))
        QVERIFY2(categories.isEmpty(), qPrintable(where + u"a deleted category is back"_s));
    if (!report.attempted(u"add-category"_s, category))
        QVERIFY(categories.isEmpty());
    for (const QString &name : {category + u"-甲"_s, category + u"-乙"_s}) {
        const Stored stored = snippet(name);
        QVERIFY2(stored.count <= 1, qPrintable(name + u" is there twice"_s));
        QVERIFY2(stored.codeIntact, qPrintable(name + u" lost its code"_s));
        // Compared as a whole list: the snippet must be filed under the one category that exists,
        // by its present name. A rename that reached the category but not the snippets fails here,
        // and so does a snippet whose category is gone.
        if (stored.count == 1)
            QVERIFY2(categories == QStringList{stored.category},
                     qPrintable(name + u" is filed under "_s + stored.category));
        // Deleting the category takes its snippets along, so an attempt at either deletion lifts
        // the demand that the snippet be there.
        const bool deleted = report.attempted(u"delete-snippet"_s, name) || categoryDeleted;
        if (report.done(u"add-snippet"_s, name) && !deleted)
            QVERIFY2(stored.count == 1, qPrintable(name + u": an acknowledged snippet is lost"_s));
        if (report.done(u"delete-snippet"_s, name) || report.done(u"delete-category"_s, renamed) ||
            !report.attempted(u"add-snippet"_s, name))
            QVERIFY2(stored.count == 0, qPrintable(name + u" should not be there"_s));
    }
}

// The shared clients have one snippet a round, named like 共享-A-3. Its category is made once in
// initTestCase() for both of them, so no category is checked by round here.
void TestServerLoad::checkSharedRound(const ClientReport &report, const QString &prefix, int round)
{
    const QString name = u"%1-%2"_s.arg(prefix).arg(round);
    const Stored stored = snippet(name);
    QVERIFY2(stored.count <= 1 && stored.codeIntact, qPrintable(name));
    if (stored.count == 1)
        QCOMPARE(stored.category, kShared);
    if (report.done(u"add-snippet"_s, name) && !report.attempted(u"delete-snippet"_s, name))
        QVERIFY2(stored.count == 1, qPrintable(name + u": an acknowledged snippet is lost"_s));
    if (report.done(u"delete-snippet"_s, name) || !report.attempted(u"add-snippet"_s, name))
        QVERIFY2(stored.count == 0, qPrintable(name + u" should not be there"_s));
}

// Starts the clients, counts acknowledgements until the kill is due, restarts the server, lets
// every client finish, and only then holds each report against the tables. Checking earlier would
// race with changes still under way.
void TestServerLoad::manyClientsAndAKilledServer()
{
    QStringList prefixes;
    for (int i = 1; i <= kOwnClients; ++i)
        prefixes << u"客户%1"_s.arg(i, 2, 10, QChar(u'0'));
    std::vector<std::unique_ptr<HelperProcess>> clients;
    for (const QString &prefix : prefixes + kSharedClients) {
        clients.push_back(std::make_unique<HelperProcess>());
        QStringList arguments{u"load"_s, m_cluster.uri(), prefix, QString::number(kRounds)};
        if (kSharedClients.contains(prefix))
            arguments << kShared;
        QVERIFY(clients.back()->start(arguments));
    }
    for (const auto &client : clients)
        QVERIFY(client->lineStartingWith(u"READY"_s));
    QElapsedTimer wall;
    wall.start();

    // The kill comes once about a third of the work is acknowledged.
    const int planned = kOwnClients * kRounds * 8;
    int acknowledged = 0;
    const QDeadlineTimer patience(120000);
    // 20 clients x 40 rounds x 8 steps make 6400 planned, so the loop ends at 2133
    // acknowledgements. Those of the shared clients count too, although planned leaves them out.
    while (acknowledged < planned / 3) {
        QVERIFY2(!patience.hasExpired(), "the clients stopped acknowledging changes");
        for (const auto &client : clients) {
            while (const std::optional<QString> line = client->nextLine(1))
                acknowledged += line->startsWith(u"DONE"_s) ? 1 : 0;
        }
    }
    // SIGKILL leaves the server no chance to shut down in order; what was committed has to come
    // back from its write-ahead log at restart.
    QVERIFY2(m_cluster.kill(PgCluster::KillMode::Sigkill), qPrintable(m_cluster.errorString()));
    QTest::qWait(500);
    QVERIFY2(m_cluster.restart(), qPrintable(m_cluster.errorString()));
    for (const auto &client : clients)
        QVERIFY2(client->finish(300000), qPrintable(client->lines().mid(client->lines().size() - 3).join(u'\n')));
    // Taken before the checks, so the rate printed at the end covers the clients' work and the
    // outage but not the verification.
    const qint64 elapsedMs = wall.elapsed();
    // The test's own session went with the server too.
    QSqlDatabase check = QSqlDatabase::database(m_connectionName, false);
    // Handles of one name share one connection, so reopening it here also serves snippet(),
    // categoriesNamed() and the orphan query.
    check.close();
    QVERIFY(check.open());

    int operations = 0;
    int failures = 0;
    qint64 slowestMs = 0;
    int felt = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        const QStringList lines = clients.at(i)->lines();
        const ClientReport report = reportOf(lines);
        QVERIFY(report.ended);
        QVERIFY2(report.complaints.isEmpty(), qPrintable(report.complaints.join(u'\n')));
        operations += report.operations;
        slowestMs = qMax(slowestMs, report.slowestMs);
        failures += int(
            std::count_if(lines.cbegin(), lines.cend(), [](const QString &l) { return l.startsWith(u"FAILED"_s); }));
        // A client that felt the kill worked on once the server was back: its last failure is followed
        // by acknowledged changes.
        const auto lastFailure =
            std::find_if(lines.crbegin(), lines.crend(), [](const QString &l) { return l.startsWith(u"FAILED"_s); });
        // The search runs from the back, so lastFailure is the client's latest FAILED line, and
        // the range from crbegin() up to it is what was written afterwards.
        const bool feltIt = lastFailure != lines.crend();
        felt += feltIt ? 1 : 0;
        if (feltIt)
            QVERIFY2(
                std::any_of(lines.crbegin(), lastFailure, [](const QString &l) { return l.startsWith(u"DONE"_s); }),
                qPrintable(lines.mid(lines.size() - 3).join(u'\n')));
        // Same order as the start loop, so index i means the same client: 0 to 19 are own clients,
        // 20 and 21 the shared ones.
        const QString prefix = (prefixes + kSharedClients).at(qsizetype(i));
        for (int round = 1; round <= report.lastRound; ++round) {
            if (kSharedClients.contains(prefix))
                checkSharedRound(report, prefix, round);
            else
                checkOwnRound(report, prefix, round);
            // QVERIFY in a helper returns from the helper alone. Without this the loop would go on
            // and bury the first failure under later ones.
            if (QTest::currentTestFailed())
                return;
        }
    }
    // No snippet is filed under a category that is no longer there.
    QSqlQuery orphans(QSqlDatabase::database(m_connectionName, false));
    QVERIFY(orphans.exec(u"SELECT count(*) FROM 源码数据库 s WHERE NOT EXISTS (SELECT 1 FROM 分类名称 c "
                         u"WHERE c.名称分类 = s.源码分类 COLLATE \"C\")"_s) &&
            orphans.next());
    QCOMPARE(orphans.value(0).toInt(), 0);
    // The kill was felt, and every client went on working once the server was back.
    QVERIFY(felt > int(clients.size()) / 2);
    qInfo().noquote() << u"%1 clients, %2 operations in %3 ms: %4 per second; slowest %5 ms; %6 failed while the "
                         u"server was down, in %7 clients"_s.arg(clients.size())
                             .arg(operations)
                             .arg(elapsedMs)
                             .arg(operations * 1000.0 / double(qMax<qint64>(1, elapsedMs)), 0, 'f', 0)
                             .arg(slowestMs)
                             .arg(failures)
                             .arg(felt);
}

QTEST_GUILESS_MAIN(TestServerLoad)
#include "tst_serverload.moc"
