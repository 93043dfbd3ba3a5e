#include "support/MainWindowFixture.h"

#include "app/MainWindowControls.h"
#include "db/SnippetsByName.h"
#include "dialogs/SearchControls.h"

#include <QCollator>
#include <QRandomGenerator>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace Qt::Literals::StringLiterals;
namespace Finder = SearchControls;
namespace Main = MainWindowControls;

namespace {

// Where the names are listed.
enum class Listing { Expansion, SearchAscending, SearchDescending };

// What another program does to the rows between two listings, and whether the names left are still
// those listed before, under the same IDs.
struct RowsChange {
    const char *name;
    QString sql;
    bool namesKept;
};

// Long enough for its order to be remembered; stored in a scrambled order, names alike but for the
// case of their letter among them.
constexpr int kRelistedCount = 5003;

bool storeScrambledNames(TestLibrary &library)
{
    return library.addCategory(u"甲"_s) > 0 &&
           library.exec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < :count) "
                        u"INSERT INTO 源码数据库 (源码名称, 源码分类) "
                        u"SELECT printf('%s%04d', CASE (i * 7919) % :count % 3 WHEN 0 THEN 'a' WHEN 1 THEN 'A' "
                        u"ELSE '数' END, (i * 7919) % :count / 2), '甲' FROM n"_s,
                        {{u":count"_s, kRelistedCount}});
}

QList<RowsChange> rowsChanges()
{
    return {
        {"rows unchanged", {}, true},
        {"a rename that moves a name to the front",
         u"UPDATE 源码数据库 SET 源码名称 = '阿' || 源码名称 WHERE ID = (SELECT MAX(ID) FROM 源码数据库) - 7"_s, false},
        {"a rename that only changes the case", u"UPDATE 源码数据库 SET 源码名称 = 'a0101' WHERE 源码名称 = 'A0101'"_s,
         false},
        // The index on the names keeps the row where it was; the reading order moves it to the end.
        {"a rename that keeps the row's place in the index",
         u"UPDATE 源码数据库 SET 源码名称 = 'B' WHERE 源码名称 = 'A2501'"_s, false},
        {"an insert", u"INSERT INTO 源码数据库 (源码名称, 源码分类) VALUES ('a0100', '甲')"_s, false},
        {"a delete", u"DELETE FROM 源码数据库 WHERE ID % 10 = 3"_s, true},
        {"a snippet under a new ID", u"UPDATE 源码数据库 SET ID = (SELECT MAX(ID) FROM 源码数据库) + 1 WHERE ID = 20"_s,
         false},
        {"an ID given another listed name",
         u"UPDATE 源码数据库 SET 源码名称 = (SELECT 源码名称 FROM 源码数据库 WHERE ID = 30) WHERE ID = 20"_s, false},
    };
}

// The rows of the category as the plain statement reads them, in the plain order: QCollator
// compares each pair afresh, then the code points, then the ID.
QList<std::pair<qint64, QString>> plainOrder(TestLibrary &library)
{
    QList<std::pair<qint64, QString>> rows;
    for (const QVariantList &row : library.rows(u"SELECT ID, 源码名称 FROM 源码数据库 WHERE 源码分类 = '甲'"_s))
        rows.append({row.at(0).toLongLong(), row.at(1).toString()});
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        if (const int byCollator = collator.compare(a.second, b.second))
            return byCollator < 0;
        if (a.second.toUcs4() != b.second.toUcs4())
            return a.second.toUcs4() < b.second.toUcs4();
        return a.first < b.first;
    });
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Listing)

// The order in which the main tree lists snippet names, beneath a category and among search hits:
// as a reader of Chinese looks for them, whatever order the library file keeps them in.
class TestNameOrder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void namesInReadingOrder_data();
    void namesInReadingOrder();
    void longListsInOrder();
    void sortAgreesWithTheCollator_data();
    void sortAgreesWithTheCollator();
    void longSortHandsBackBetweenShortSteps();
    void relistedAsThePlainStatementGivesThem_data();
    void relistedAsThePlainStatementGivesThem();
    void rememberedOrderServesOnlyUnchangedNames_data();
    void rememberedOrderServesOnlyUnchangedNames();

private:
    void list(Listing listing);

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestNameOrder::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestNameOrder::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

void TestNameOrder::list(Listing listing)
{
    if (listing == Listing::Expansion) {
        m_fixture->doubleClick(1);
        return;
    }
    // A lone % matches every name.
    QVERIFY(m_fixture->whileDialogOpen(Main::kSearchButton, [listing](QDialog *dialog) {
        QTest::mouseClick(dialog->findChild<QCheckBox *>(Finder::kByNameCheck), Qt::LeftButton);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(Finder::kNameBox), u"%"_s);
        const QString order = listing == Listing::SearchDescending ? Finder::kDescendingRadio : Finder::kAscendingRadio;
        QTest::mouseClick(dialog->findChild<QRadioButton *>(order), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(Finder::kSearchButton), Qt::LeftButton);
    }));
}

void TestNameOrder::namesInReadingOrder_data()
{
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<Listing>("listing");

    const QList<std::pair<const char *, QStringList>> cases{
        {"Chinese by pinyin", {u"阿"_s, u"爱"_s, u"安全"_s, u"北京"_s, u"代码"_s, u"文件"_s, u"中文"_s}},
        {"Latin letters regardless of case",
         {u"APPLE"_s, u"Apple"_s, u"apple"_s, u"apples"_s, u"Banana"_s, u"cherry"_s, u"Zebra"_s}},
        {"blanks and digits", {u" z"_s, u"1"_s, u"10"_s, u"2"_s, u"a b"_s, u"A1"_s, u"ab"_s}},
        {"digits, Chinese, Latin", {u"2号"_s, u"安全"_s, u"文件"_s, u"Apple"_s, u"zebra"_s}},
        {"Chinese and Latin within a name", {u"数据a"_s, u"数据B"_s, u"数据c"_s, u"数组"_s}},
        {"twins by age, the empty name first", {QString(), u"同名"_s, u"同名"_s, u"同名a"_s}},
    };
    const QList<std::pair<const char *, Listing>> listings{
        {"expansion", Listing::Expansion},
        {"search ascending", Listing::SearchAscending},
        {"search descending", Listing::SearchDescending},
    };
    for (const auto &[name, ascending] : cases) {
        for (const auto &[where, listing] : listings)
            QTest::addRow("%s, %s", name, where) << ascending << listing;
    }
}

void TestNameOrder::namesInReadingOrder()
{
    QFETCH(QStringList, ascending);
    QFETCH(Listing, listing);

    // Stored last first, so that neither the IDs nor the file's own order give the order sought.
    m_fixture->library().addCategory(u"甲"_s);
    QMap<QString, QList<int>> ids;
    for (auto name = ascending.crbegin(); name != ascending.crend(); ++name)
        ids[*name].append(m_fixture->library().addSnippet(*name, u"甲"_s));
    QVERIFY(m_fixture->start());
    list(listing);

    // Of two snippets alike in name, the one stored first.
    QStringList expected;
    for (const QString &name : std::as_const(ascending)) {
        const int id = ids[name].takeFirst();
        if (listing == Listing::Expansion || !name.isEmpty())
            expected.append(name + u'#' + QString::number(id));
    }
    if (listing == Listing::SearchDescending)
        std::reverse(expected.begin(), expected.end());

    const TreeItemModel &items = m_fixture->items();
    const int parent = listing == Listing::Expansion ? 1 : 0;
    QStringList listed;
    for (const int item : items.childItems(parent))
        listed.append(items.ItemText(item) + u'#' + QString::number(items.ItemValue(item)));
    QCOMPARE(listed, expected);
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

void TestNameOrder::longListsInOrder()
{
    // Enough names to be sorted in several runs and merged, the last run a short one; stored in a
    // scrambled order. Odd numbers bear a small a, even ones a capital B, so that the order of the
    // code points, which the library's index keeps, puts every B before every a.
    constexpr int kCount = 10007;
    m_fixture->library().addCategory(u"甲"_s);
    QVERIFY(m_fixture->library().exec(
        u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < :count) "
        u"INSERT INTO 源码数据库 (源码名称, 源码分类) "
        u"SELECT printf('%s%05d', CASE (i * 7919) % :count % 2 WHEN 1 THEN 'a' ELSE 'B' END, (i * 7919) % :count), "
        u"'甲' FROM n"_s,
        {{u":count"_s, kCount}}));
    QVERIFY(m_fixture->start());
    list(Listing::Expansion);

    QStringList expected;
    for (const int parity : {1, 0}) {
        for (int i = parity; i < kCount; i += 2)
            expected.append((parity ? u"a"_s : u"B"_s) + u"%1"_s.arg(i, 5, 10, QChar(u'0')));
    }
    QCOMPARE(m_fixture->childTexts(1), expected);
}

void TestNameOrder::sortAgreesWithTheCollator_data()
{
    QTest::addColumn<QStringList>("names");

    // Pieces that collate alike but differ in their code points, or that differ only in case, in
    // accents, beyond the first eight bytes of their keys, or above U+FFFF.
    const QStringList pieces{u"数据"_s,   u"数组"_s, u"A"_s,        u"a"_s,          u"é"_s,          u"e\u0301"_s,
                             u"1"_s,      u"10"_s,   u" "_s,        u"-"_s,          u"\U00020000"_s, u"\U0001F600"_s,
                             u"\uFF21"_s, u"中文"_s, u"zhongwen"_s, u"ABCDEFGHIJ"_s, u"abcdefghij"_s, u"\uE000"_s};
    QRandomGenerator random(24);
    const auto randomNames = [&](int count, int longest) {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            QString name;
            for (int length = random.bounded(longest + 1); length > 0; --length)
                name += pieces.at(random.bounded(int(pieces.size())));
            names.append(name);
        }
        return names;
    };
    QTest::newRow("every piece alone, twice") << pieces + pieces + QStringList{QString(), QString()};
    QTest::newRow("short names, many alike") << randomNames(3000, 2);
    // Several runs and merges, the last run a short one.
    QTest::newRow("ten thousand names") << randomNames(10007, 6);
    // A key longer than the blocks the keys are packed in, between ordinary ones.
    QTest::newRow("a huge name among others")
        << randomNames(50, 4) + QStringList{u"数"_s.repeated(600000)} + randomNames(50, 4);
}

void TestNameOrder::sortAgreesWithTheCollator()
{
    QFETCH(QStringList, names);

    // The plain order: QCollator compares each pair afresh, then the code points, then the ID.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<qint64> expected(names.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::sort(expected.begin(), expected.end(), [&](qint64 a, qint64 b) {
        const QString &first = names.at(a);
        const QString &second = names.at(b);
        if (const int byCollator = collator.compare(first, second))
            return byCollator < 0;
        if (first.toUcs4() != second.toUcs4())
            return first.toUcs4() < second.toUcs4();
        return a < b;
    });

    SnippetsByName sorted;
    // Added last first, so that the order of adding does not give the order sought.
    for (qint64 id = names.size() - 1; id >= 0; --id)
        sorted.add(id, names.at(id));
    int steps = 0;
    sorted.sort([&steps] { ++steps; });
    QList<qint64> listed;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        QCOMPARE(sorted.at(i).name, names.at(sorted.at(i).id));
        listed.append(sorted.at(i).id);
    }
    QCOMPARE(listed, expected);
    QVERIFY(steps > 0);
}

// The sort of a long listing gives the window its turns all the way through: while the collation
// keys are written, before any name is moved, then once a small part of the names has been put in
// order, others while the sorted runs are merged, the last one once all of them are, so that the
// window waits neither for the keys, nor for the first sorting of every name, nor for the merges,
// nor for the end.
void TestNameOrder::longSortHandsBackBetweenShortSteps()
{
    constexpr int kCount = 100000;
    SnippetsByName names;
    // Scrambled, so that a name sorted is almost always a name moved: the ID is where it was added.
    for (int i = 0; i < kCount; ++i)
        names.add(i, u"名%1"_s.arg((qint64(i) * 7919) % kCount, 6, 10, QChar(u'0')));
    const auto order = [&names] {
        QList<qint64> ids;
        ids.reserve(names.size());
        for (qsizetype i = 0; i < names.size(); ++i)
            ids.append(names.at(i).id);
        return ids;
    };
    // The longest stretch already in order: a run's length while runs are sorted, longer while they
    // are merged, every name at the end. The names compare in code point order as in reading order.
    const auto longestOrderedStretch = [&names] {
        qsizetype longest = 1;
        qsizetype current = 1;
        for (qsizetype i = 1; i < names.size(); ++i) {
            current = names.at(i - 1).name < names.at(i).name ? current + 1 : 1;
            longest = std::max(longest, current);
        }
        return longest;
    };
    int turns = 0;
    int turnsBeforeAnyMoved = 0;
    qsizetype movedAtFirstTurn = -1;
    qsizetype stretchAtFirstTurn = 0;
    bool turnWhileMerging = false;
    QList<qint64> orderAtLastTurn;
    names.sort([&] {
        ++turns;
        orderAtLastTurn = order();
        qsizetype moved = 0;
        for (qsizetype i = 0; i < orderAtLastTurn.size(); ++i)
            moved += orderAtLastTurn.at(i) == i ? 0 : 1;
        const qsizetype stretch = longestOrderedStretch();
        if (movedAtFirstTurn < 0) {
            if (moved == 0) {
                ++turnsBeforeAnyMoved;
                return;
            }
            movedAtFirstTurn = moved;
            stretchAtFirstTurn = stretch;
        } else if (stretch > stretchAtFirstTurn * 3 / 2 && stretch < kCount) {
            turnWhileMerging = true;
        }
    });
    QVERIFY2(turns > 0, "the sort never handed control back");
    QVERIFY2(turnsBeforeAnyMoved > 0, "the sort never handed control back while it wrote the collation keys");
    QVERIFY2(movedAtFirstTurn <= kCount / 10,
             qPrintable(u"%1 of %2 names had been put in order at the first turn"_s.arg(movedAtFirstTurn).arg(kCount)));
    QVERIFY2(turnWhileMerging, "the sort never handed control back while it merged its runs");
    QVERIFY2(orderAtLastTurn == order(), "the sort went on after its last turn");
    for (qsizetype i = 1; i < names.size(); ++i)
        QVERIFY(names.at(i - 1).name < names.at(i).name);
}

// A category listed a second time, or searched, after another program changed its rows, lists them
// as the plain statement reads them, in the plain order, whether the order of the listing before
// could serve or not.
void TestNameOrder::relistedAsThePlainStatementGivesThem_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<Listing>("listing");
    const QList<std::pair<const char *, Listing>> listings{
        {"expansion", Listing::Expansion},
        {"search ascending", Listing::SearchAscending},
        {"search descending", Listing::SearchDescending},
    };
    for (const RowsChange &change : rowsChanges()) {
        for (const auto &[where, listing] : listings)
            QTest::addRow("%s, %s", change.name, where) << change.sql << listing;
    }
}

void TestNameOrder::relistedAsThePlainStatementGivesThem()
{
    QFETCH(QString, change);
    QFETCH(Listing, listing);

    QVERIFY(storeScrambledNames(m_fixture->library()));
    QVERIFY(m_fixture->start());
    const auto listed = [this, listing] {
        QList<std::pair<qint64, QString>> rows;
        const TreeItemModel &items = m_fixture->items();
        for (const int item : items.childItems(listing == Listing::Expansion ? 1 : 0))
            rows.append({items.ItemValue(item), items.ItemText(item)});
        return rows;
    };
    const auto expected = [this, listing] {
        QList<std::pair<qint64, QString>> rows = plainOrder(m_fixture->library());
        if (listing == Listing::SearchDescending)
            std::reverse(rows.begin(), rows.end());
        return rows;
    };
    // Listed once, so that the program knows this order.
    list(listing);
    QCOMPARE(listed(), expected());

    if (!change.isEmpty())
        QVERIFY(m_fixture->library().exec(change));
    QTest::mouseClick(m_fixture->control<QPushButton>(Main::kReloadButton), Qt::LeftButton);
    list(listing);
    QCOMPARE(listed(), expected());
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

// The listing before serves the next one only where every name is one it listed under the same
// ID; whichever way the order is found, it is the plain one.
void TestNameOrder::rememberedOrderServesOnlyUnchangedNames_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("namesKept");
    for (const RowsChange &change : rowsChanges())
        QTest::newRow(change.name) << change.sql << change.namesKept;
}

void TestNameOrder::rememberedOrderServesOnlyUnchangedNames()
{
    QFETCH(QString, change);
    QFETCH(bool, namesKept);

    TestLibrary &library = m_fixture->library();
    QVERIFY(storeScrambledNames(library));
    SnippetsByName::Remembered remembered;
    const auto listing = [&](bool *reused) {
        SnippetsByName names(&remembered);
        for (const QVariantList &row : library.rows(u"SELECT ID, 源码名称 FROM 源码数据库 WHERE 源码分类 = '甲'"_s))
            names.add(row.at(0).toLongLong(), row.at(1).toString());
        names.sort();
        *reused = names.orderReused();
        QList<std::pair<qint64, QString>> rows;
        for (qsizetype i = 0; i < names.size(); ++i)
            rows.append({names.at(i).id, names.at(i).name});
        return rows;
    };
    bool reused = true;
    QCOMPARE(listing(&reused), plainOrder(library));
    QVERIFY(!reused);
    QCOMPARE(remembered.size(), kRelistedCount);

    if (!change.isEmpty())
        QVERIFY(library.exec(change));
    QCOMPARE(listing(&reused), plainOrder(library));
    QCOMPARE(reused, namesKept);
}

QTEST_MAIN(TestNameOrder)
#include "tst_nameorder.moc"
