#include "browser/OutputBox.h"
#include "support/HelperProcess.h"
#include "support/LibraryModel.h"
#include "support/MainWindowFixture.h"
#include "app/MainWindowControls.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <optional>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;

namespace {

// A rollback journal whose header has been written in full: the file holds pages of an unfinished
// change, and whoever opens the library next must put them back. A journal that was killed before
// its header was synced starts with zeros instead, and SQLite rightly ignores it.
bool isHotJournal(const QString &path)
{
    QFile journal(path);
    return journal.open(QIODevice::ReadOnly) && journal.read(8) == QByteArray::fromHex("d9d505f920a163d7");
}

// Every random choice of a run comes from this seed: the clicks before each kill, the wait before
// it and what the program's user does. A failing run prints it; set the variable to replay it.
constexpr char kSeedVariable[] = "VANTREL_CRASH_SEED";

quint32 runSeed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable(kSeedVariable).toUInt(&given);
    return given ? seed : QRandomGenerator::system()->generate();
}

} // namespace

// Crashes: the program is killed with SIGKILL at random moments while a user adds snippets and
// adds, renames and deletes categories, round after round on one library. After every kill the
// file is intact, holds every change the program had acknowledged and no half of any change, and
// the next start of the program opens it, hot journal and all, and shows that data.
class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void killedProgramLosesNothingAcknowledged();

private:
    // The program as started on the file after a kill: its tree shows the expected categories,
    // each category opens to its snippets, and a snippet shows its code.
    void checkShownByNextStart(const LibraryModel &expected);

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestCrashSafety::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestCrashSafety::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

void TestCrashSafety::killedProgramLosesNothingAcknowledged()
{
    // Enough to land kills inside saves of every kind, few enough to run in a minute or two.
    constexpr int kRounds = 200;
    // At most this many clicks before a kill: the library keeps growing from round to round.
    constexpr int kMaxClicksBeforeKill = 6;

    TestLibrary &library = m_fixture->library();
    const QString journal = library.path() + u"-journal"_s;
    library.close();

    const quint32 seed = runSeed();
    qInfo("random seed %u (%s=%u replays this run's choices)", seed, kSeedVariable, seed);
    QRandomGenerator random(seed);

    LibraryModel acknowledged;
    int acknowledgedChanges = 0;
    int hotJournals = 0;
    int unacknowledgedButMade = 0;
    int reportedFailures = 0;
    for (int round = 0; round < kRounds; ++round) {
        HelperProcess program;
        QVERIFY(program.start({u"churn"_s, library.folder(), u"r%1"_s.arg(round), QString::number(random.generate())}));
        QVERIFY(program.lineStartingWith(u"READY"_s));
        const int clicks = 1 + int(random.bounded(kMaxClicksBeforeKill));
        for (int click = 0; click < clicks; ++click)
            QVERIFY(program.lineStartingWith(u"TRY "_s));
        QThread::usleep(random.bounded(10000));
        program.kill();

        // The change under way at the kill may or may not have reached the file; nothing else may differ.
        std::optional<LibraryChange> underWay;
        for (const QString &line : program.lines()) {
            const std::optional<LibraryChange> change = LibraryChange::fromLine(line.section(u' ', 1));
            if (line.startsWith(u"TRY "_s)) {
                QVERIFY2(change, qPrintable(line));
                underWay = change;
            } else if (line.startsWith(u"DONE "_s)) {
                QVERIFY2(change && change == underWay, qPrintable(line));
                acknowledged.apply(*change);
                ++acknowledgedChanges;
                underWay.reset();
            } else if (line.startsWith(u"FAILED "_s)) {
                // Told it failed, the user knows the change was not made: it must not be in the file.
                QVERIFY2(underWay, qPrintable(line));
                ++reportedFailures;
                underWay.reset();
            }
        }
        if (isHotJournal(journal))
            ++hotJournals;

        // The next start comes first: it, not a test connection, finds the hot journal.
        QVERIFY2(m_fixture->start(), qPrintable(u"round %1, seed %2"_s.arg(round).arg(seed)));
        QVERIFY(library.reopen());
        QCOMPARE(library.value(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        const LibraryModel inFile = LibraryModel::read(library);
        library.close();
        if (inFile != acknowledged) {
            LibraryModel made = acknowledged;
            if (underWay)
                made.apply(*underWay);
            QVERIFY2(inFile == made, qPrintable(u"round %1, seed %2:\n%3"_s.arg(round).arg(seed).arg(
                                         inFile.differenceFrom(acknowledged))));
            acknowledged = made;
            ++unacknowledgedButMade;
        }
        checkShownByNextStart(acknowledged);
        if (QTest::currentTestFailed())
            return;
        m_fixture->destroyWindow();
        QVERIFY2(!isHotJournal(journal), "the program left a hot journal behind");
    }

    qInfo("%d rounds killed; %d acknowledged changes all found in the file; %d kills left a hot journal; "
          "%d changes under way at the kill had been made; %d failures reported; the library ended with "
          "%lld categories and %d snippets",
          kRounds, acknowledgedChanges, hotJournals, unacknowledgedButMade, reportedFailures,
          acknowledged.categories().size(), acknowledged.snippetCount());
    QCOMPARE(reportedFailures, 0);
    // Without a kill inside a save the rounds would not have tested the recovery at all.
    QVERIFY(hotJournals > 0);
}

void TestCrashSafety::checkShownByNextStart(const LibraryModel &expected)
{
    QCOMPARE(m_fixture->childTexts(0), expected.categories());
    const QList<int> categoryItems = m_fixture->items().childItems(0);
    for (const int item : categoryItems) {
        const QString category = m_fixture->items().ItemText(item);
        m_fixture->doubleClick(item);
        const QStringList snippets = expected.snippetsOf(category);
        QCOMPARE(m_fixture->childTexts(item), snippets);
        if (snippets.isEmpty())
            continue;
        m_fixture->click(m_fixture->items().childItems(item).first());
        QCOMPARE(m_fixture->control<OutputBox>(Main::kOutputBox)->text(),
                 LibraryChange::snippetTexts(snippets.first(), category).code);
    }
}

QTEST_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
