/*
 * Runs the daily backup on throwaway libraries and judges it by what ends up in the backup folder.
 * A test builds a library, closes it, lays out older copies whose names and file times carry a
 * chosen age, then calls start() with today's date and wait() for the outcome. Listings and bytes
 * taken beforehand are compared with those found afterwards. The last test goes below that level
 * and drives OnlineBackup::toNewFile itself, with a progress callback that keeps changing the
 * source.
 */
#include "support/TestLibrary.h"

#include "archive/BackupFolder.h"
#include "archive/DailyBackup.h"
#include "archive/OnlineBackup.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a start finds: which copy already exists, and whether the library file's time is later than
// that copy's.
enum class Earlier { None, Yesterday, TodayAlready, TodayAndChangedSince, YesterdayButUnchanged };

// A copy made days ago, as the daily backup names it, with that time on the file.
bool addOldCopy(const QString &folder, const QString &library, int daysAgo)
{
    // One clock reading gives both the name and the file time. For daysAgo 0 at 00:00:30, sixty
    // seconds back would fall on yesterday, so the start of the day is taken instead.
    const QDateTime now = QDateTime::currentDateTime();
    // Today's copy a little earlier today, so that a change can come after it.
    const QDateTime when = daysAgo > 0 ? now.addDays(-daysAgo) : qMax(now.addSecs(-60), now.date().startOfDay());
    const QString path = QDir(folder).filePath(DailyBackup::kPrefix + BackupFolder::stamp(when) + DailyBackup::kSuffix);
    // QFile::copy never overwrites, so two copies with the same stamp in one folder make this
    // return false.
    if (!QDir().mkpath(folder) || !QFile::copy(library, path))
        return false;
    QFile file(path);
    // ReadWrite keeps the copied content, and setFileTime needs the file open.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Sorted by name, so that among stamped copies the newest comes last. A missing folder gives an
// empty list. The pattern also matches a user's file that merely has the same prefix and suffix.
QStringList copies(const QString &folder)
{
    return QDir(folder).entryList({DailyBackup::kPrefix + u'*' + DailyBackup::kSuffix}, QDir::Files, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(Earlier)

// The daily copy: made once a day when the library changed, a bounded set kept, never the only
// copy removed, and the library itself never touched.
class TestDailyBackup : public QObject
{
    Q_OBJECT

private slots:
    void copiesWhenDue_data();
    void copiesWhenDue();
    void keepsABoundedSet_data();
    void keepsABoundedSet();
    void aFailedCopyLeavesNothingAndIsTriedAgain();
    void aDamagedLibraryPushesNoCopyOut();
    void onlyItsOwnCopiesAreRotated();
    void aCopyUnderConstantWritesEnds();
};

void TestDailyBackup::copiesWhenDue_data()
{
    QTest::addColumn<Earlier>("earlier");
    QTest::addColumn<bool>("copied");
    QTest::newRow("first start") << Earlier::None << true;
    QTest::newRow("changed since yesterday's copy") << Earlier::Yesterday << true;
    QTest::newRow("already copied today") << Earlier::TodayAlready << false;
    // One copy a day is the limit, so a later change the same day does not earn a second.
    QTest::newRow("copied today, changed since") << Earlier::TodayAndChangedSince << false;
    QTest::newRow("unchanged since yesterday's copy") << Earlier::YesterdayButUnchanged << false;
}

void TestDailyBackup::copiesWhenDue()
{
    QFETCH(Earlier, earlier);
    QFETCH(bool, copied);
    TestLibrary library;
    library.addCategory(u"甲"_s);
    library.addSnippet(u"一"_s, u"甲"_s, u"code\r\n"_s);
    library.close();
    const QString folder = BackupFolder::of(library.path());
    // The library was written just now, so yesterday's copy is older than it unless the file time
    // is set back below.
    if (earlier == Earlier::Yesterday || earlier == Earlier::YesterdayButUnchanged)
        QVERIFY(addOldCopy(folder, library.path(), 1));
    if (earlier == Earlier::TodayAlready || earlier == Earlier::TodayAndChangedSince)
        QVERIFY(addOldCopy(folder, library.path(), 0));
    if (earlier == Earlier::TodayAndChangedSince) {
        QFile file(library.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
    }
    // Two days back puts the library's last change before yesterday's copy, which makes that copy
    // still current.
    if (earlier == Earlier::YesterdayButUnchanged) {
        QFile file(library.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    const QStringList before = copies(folder);
    const QByteArray bytes = library.bytes();
    // Hidden files are listed too, so that anything left beside the library shows up in the
    // comparison.
    const QStringList beside = QDir(library.folder()).entryList(QDir::Files | QDir::Hidden);

    DailyBackup backup(library.path());
    backup.start(QDate::currentDate());
    // wait() gives true only when a copy was made; both a copy not due and a failed one give
    // false.
    QCOMPARE(backup.wait(), copied);
    QCOMPARE(library.bytes(), bytes);
    QCOMPARE(QDir(library.folder()).entryList(QDir::Files | QDir::Hidden), beside);
    const QStringList after = copies(folder);
    QCOMPARE(after.size(), before.size() + (copied ? 1 : 0));
    if (!copied)
        return;
    TestLibrary check(u"check.Mdb"_s);
    // The copy is attached to a second library, so the one under test is not opened for the check.
    QVERIFY(check.exec(u"ATTACH DATABASE :path AS copy"_s, {{u":path"_s, QDir(folder).filePath(after.last())}}));
    QCOMPARE(check.value(u"PRAGMA copy.integrity_check"_s).toString(), u"ok"_s);
    // The bytes of "code" followed by CR LF: hex shows that the line ending came through
    // unchanged.
    QCOMPARE(check.value(u"SELECT hex(代码区域) FROM copy.源码数据库"_s).toString(), u"636F64650D0A"_s);
    // The next start on the same day makes none.
    DailyBackup again(library.path());
    again.start(QDate::currentDate());
    QCOMPARE(again.wait(), false);
}

void TestDailyBackup::keepsABoundedSet_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("existing");
    QTest::newRow("seven of ten") << 7 << 9;
    QTest::newRow("one: the new copy replaces the only old one") << 1 << 1;
    QTest::newRow("fewer than allowed") << 7 << 3;
}

void TestDailyBackup::keepsABoundedSet()
{
    QFETCH(int, kept);
    QFETCH(int, existing);
    TestLibrary library;
    library.addCategory(u"甲"_s);
    library.close();
    const QString folder = BackupFolder::of(library.path());
    // Ages run from existing + 1 days down to 2, oldest first; 9 gives copies 10 to 2 days old,
    // each with its own stamp.
    for (int day = existing; day >= 1; --day)
        QVERIFY(addOldCopy(folder, library.path(), day + 1));
    const QStringList before = copies(folder);
    DailyBackup backup(library.path(), kept);
    backup.start(QDate::currentDate());
    QVERIFY(backup.wait());
    const QStringList after = copies(folder);
    // With 7 kept and 9 existing, the new copy makes ten and seven stay: the new one and the six
    // newest old ones, before.mid(3).
    QCOMPARE(after.size(), qMin(kept, existing + 1));
    // The newest stay, the new copy among them.
    QCOMPARE(after.mid(0, after.size() - 1), before.mid(before.size() - (after.size() - 1)));
    // With one copy kept, the comparison above is between two empty lists, and only this shows
    // that the survivor is the new copy.
    QVERIFY(!before.contains(after.last()));
}

void TestDailyBackup::aFailedCopyLeavesNothingAndIsTriedAgain()
{
    TestLibrary library;
    library.addCategory(u"甲"_s);
    library.close();
    const QString folder = BackupFolder::of(library.path());
    {
        // A plain file under the folder's name keeps the folder from being created. The block
        // closes it before it is removed below.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray bytes = library.bytes();
    DailyBackup failing(library.path());
    // The expected warning must be registered before start(), and the test fails if it never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no daily backup"_s));
    failing.start(QDate::currentDate());
    QVERIFY(!failing.wait());
    QCOMPARE(library.bytes(), bytes);
    QVERIFY(QFile::remove(folder));
    DailyBackup retried(library.path());
    retried.start(QDate::currentDate());
    QVERIFY(retried.wait());
    QCOMPARE(copies(folder).size(), 1);
}

void TestDailyBackup::aDamagedLibraryPushesNoCopyOut()
{
    TestLibrary library;
    QVERIFY(library.addBulkySnippets(400, u"n"_s));
    library.close();
    const QString folder = BackupFolder::of(library.path());
    // Both copies are taken before the damage, and they fill the limit of two used below, so a
    // third would push the oldest out.
    QVERIFY(addOldCopy(folder, library.path(), 2));
    QVERIFY(addOldCopy(folder, library.path(), 1));
    const QStringList before = copies(folder);
    // Damage inside the snippets' pages, which only a whole check sees.
    QFile file(library.path());
    // The size check keeps the overwritten block, bytes 122880 to 126975, inside the file, so the
    // write replaces content and does not extend it.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.size() > 40 * 4096 && file.seek(30 * 4096));
    QVERIFY(file.write(QByteArray(4096, char(0xA5))) == 4096);
    file.close();

    DailyBackup backup(library.path(), 2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"the copy is damaged: integrity_check"_s));
    backup.start(QDate::currentDate());
    QVERIFY(!backup.wait());
    // All files are listed, not just those named like copies, so a partial copy under another name
    // would show.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

void TestDailyBackup::onlyItsOwnCopiesAreRotated()
{
    TestLibrary library;
    library.addCategory(u"甲"_s);
    library.close();
    const QString folder = BackupFolder::of(library.path());
    for (int day = 3; day >= 1; --day)
        QVERIFY(addOldCopy(folder, library.path(), day));
    // Both names match the pattern in copies() and sort before the current stamps, which fixes
    // their places in the result.
    const QStringList users{u"daily-0-mine.Mdb"_s, u"daily-20200101-000000-000 kept.Mdb"_s};
    for (const QString &name : users)
        QVERIFY(QFile::copy(library.path(), QDir(folder).filePath(name)));
    const QStringList before = copies(folder);

    DailyBackup backup(library.path(), 2);
    backup.start(QDate::currentDate());
    QVERIFY(backup.wait());
    // Two copies of its own are kept, yesterday's and the new one; the user's files are no copies.
    const QStringList after = copies(folder);
    // Five files were there and one is added; of the four stamped copies two go, leaving two and
    // the user's two.
    QCOMPARE(after.size(), 4);
    QCOMPARE(after.first(3), (QStringList{users.at(0), users.at(1), before.last()}));
}

void TestDailyBackup::aCopyUnderConstantWritesEnds()
{
    TestLibrary library;
    QVERIFY(library.addBulkySnippets(100, u"n"_s));
    library.close();
    QVERIFY(library.reopen());
    // Another connection writes between every two steps, each write starting the copy over.
    std::atomic_bool stop{false};
    int steps = 0;
    OnlineBackup::Options options;
    // One page per step gives the callback the most chances to write in the middle of the copy.
    options.pagesPerStep = 1;
    options.stop = &stop;
    options.progress = [&](int, int) {
        library.exec(u"INSERT INTO 分类名称 (名称分类) VALUES ('写')"_s);
        // Far more steps than the file has pages: the copy would never end.
        if (++steps > 5000)
            stop = true;
    };
    QTemporaryDir folder;
    const QString copy = folder.filePath(u"copy.Mdb"_s);
    QString error;
    QVERIFY2(OnlineBackup::toNewFile(library.path(), copy, options, &error), qPrintable(error));
    TestLibrary check(u"check.Mdb"_s);
    QVERIFY(check.exec(u"ATTACH DATABASE :path AS copy"_s, {{u":path"_s, copy}}));
    QCOMPARE(check.value(u"PRAGMA copy.integrity_check"_s).toString(), u"ok"_s);
    // The writes add only categories, so the count is 100 whichever moment the copy caught.
    QCOMPARE(check.value(u"SELECT count(*) FROM copy.源码数据库"_s).toInt(), 100);
}

QTEST_GUILESS_MAIN(TestDailyBackup)
#include "tst_dailybackup.moc"
