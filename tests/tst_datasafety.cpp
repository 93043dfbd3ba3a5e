/*
 * Drives the main window and its category manager with clicks, pasted text and queued answers,
 * then reads the tables through the fixture's TestLibrary to see what was really stored. A typical
 * test fills the library, calls start(), makes its change and compares three things: the messages
 * shown, the warnings logged and the rows left. The fixture is shared by all tests but built anew
 * for each run, so IDs start again at 1 wherever a test lets the library choose them. Tables,
 * triggers and rows that the program should find at startup must be in place before start(), while
 * changes by "another process" come after it, through the same TestLibrary. The last test works on
 * a DbConnection directly, with no window.
 */
#include "support/DialogUser.h"
#include "support/LibraryWarnings.h"
#include "support/MainWindowFixture.h"
#include "support/PendingChange.h"

#include "db/DbConnection.h"
#include "app/MainWindowControls.h"
#include "dialogs/CategoryManagerControls.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;

using Messages = QList<ScriptedMessages::Shown>;

namespace {

// Column declarations as files converted from older desktop databases have them: no TEXT in the
// names, so the columns have numeric affinity and the engine turns texts that look like numbers
// into numbers.
void useNumericColumns(TestLibrary &library)
{
    // Dropping the tables loses their rows, so this has to run before a test adds any.
    QVERIFY(library.exec(u"DROP TABLE 源码数据库"_s));
    QVERIFY(library.exec(u"DROP TABLE 分类名称"_s));
    QVERIFY(library.exec(u"CREATE TABLE 分类名称(\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, 名称分类 NUMERIC)"_s));
    // MEMO contains none of the words by which SQLite recognises a text column, so it falls
    // through to numeric affinity: the text 007 is stored as the number 7 and reads back as "7".
    QVERIFY(
        library.exec(u"CREATE TABLE 源码数据库(\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, 源码名称 MEMO, 源码分类 MEMO, "
                     u"代码区域 MEMO, \"引用Api\" MEMO, 引用数据 MEMO, 引用常量 MEMO, 源码备注 MEMO)"_s));
}

// A category column that compares without regard to case or to trailing blanks.
void useCategoryCollation(TestLibrary &library, const QString &collation)
{
    // The old table goes with its rows and triggers, so call this before adding snippets. The
    // category table keeps its own definition; only the snippets' category column gets the
    // collation.
    QVERIFY(library.exec(u"DROP TABLE 源码数据库"_s));
    // The collation is put into the text with arg() because SQL binds values, not names.
    QVERIFY(library.exec(
        u"CREATE TABLE 源码数据库(\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, 源码名称 TEXT, 源码分类 TEXT "
        u"COLLATE %1, 代码区域 TEXT, \"引用Api\" TEXT, 引用数据 TEXT, 引用常量 TEXT, 源码备注 TEXT)"_s.arg(collation)));
}

// Sets the ID itself instead of leaving it to AUTOINCREMENT, so a test can place a row at the far
// end of the 64-bit range or at a negative ID. An ID already taken breaks the primary key and
// makes the insert fail.
bool addCategoryWithId(TestLibrary &library, qint64 id, const QString &name)
{
    return library.exec(u"INSERT INTO 分类名称(\"ID\", 名称分类) VALUES (:id, :name)"_s,
                        {{u":id"_s, id}, {u":name"_s, name}});
}

// The category is stored as its name, not its ID; nothing here checks that such a category exists.
// The remaining columns get empty texts rather than NULL.
bool addSnippetWithId(TestLibrary &library, qint64 id, const QString &name, const QString &category)
{
    return library.exec(
        u"INSERT INTO 源码数据库(\"ID\", 源码名称, 源码分类, 代码区域, \"引用Api\", 引用数据, 引用常量, 源码备注) "
        u"VALUES (:id, :name, :category, '', '', '', '', '')"_s,
        {{u":id"_s, id}, {u":name"_s, name}, {u":category"_s, category}});
}

// Every category as "ID|name" and every snippet as "ID|name|category", by ID.
QStringList libraryRows(TestLibrary &library)
{
    // Both tables go into one list, categories first, so a single comparison also catches a row
    // that was changed in the table a test was not looking at.
    QStringList rows;
    for (const QVariantList &row : library.rows(u"SELECT \"ID\", 名称分类 FROM 分类名称 ORDER BY \"ID\""_s))
        rows << row.at(0).toString() + u'|' + row.at(1).toString();
    for (const QVariantList &row : library.rows(u"SELECT \"ID\", 源码名称, 源码分类 FROM 源码数据库 ORDER BY \"ID\""_s))
        rows << row.at(0).toString() + u'|' + row.at(1).toString() + u'|' + row.at(2).toString();
    return rows;
}

// Builds the entry a test expects among the shown messages. Comparing whole entries checks the
// style along with the text, so an error text shown as mere information would not pass.
ScriptedMessages::Shown error(const QString &text)
{
    return {text, MessageRoutine::kErrorStyle, u"提示"_s};
}

ScriptedMessages::Shown question(const QString &text)
{
    return {text, MessageRoutine::kQuestionStyle, u"提示"_s};
}

// A file that cannot be opened gives a marker instead of an empty array, so a log that is absent
// and a log of zero bytes remain different results.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// What the program tells the user about a change must be what the file holds: the rows meant, with
// the texts given, on files made by other tools, with triggers, other collations and 64-bit IDs;
// and opening a file leaves it as it is.
class TestDataSafety : public QObject
{
    Q_OBJECT

public:
    enum class Action { DeleteSnippet, RenameCategory, DeleteCategory };
    // Registers the names for QMetaEnum. The rows of bigIdsReachTheRowsMeant are made by walking
    // this enum, so a value added here becomes a row there at once and needs its own case in that
    // test's switch.
    Q_ENUM(Action)
    enum class Schema { Own, NumericColumns };
    Q_ENUM(Schema)
    enum class Collation { NoCase, RTrim };
    // The registered names are used to label the rows of categoryMatchedByteForByte.
    Q_ENUM(Collation)

private slots:
    // Qt Test calls init() and cleanup() around each data row, not just around each test function,
    // so no row sees what an earlier one stored.
    void init();
    void cleanup();
    void bigIdsReachTheRowsMeant_data();
    void bigIdsReachTheRowsMeant();
    void successOnlyWhenStoredExactly_data();
    void successOnlyWhenStoredExactly();
    void renameOfCategoryGoneMeanwhileFails();
    void repeatDroppedByATriggerIsNoSuccess();
    void deletingSnippetGoneMeanwhile_data();
    void deletingSnippetGoneMeanwhile();
    void categoryMatchedByteForByte_data();
    void categoryMatchedByteForByte();
    void renameTakesSnippetsAlong_data();
    void renameTakesSnippetsAlong();
    void walLibraryStaysInWalMode();
    void refusedWalLibraryKeepsItsLog_data();
    void refusedWalLibraryKeepsItsLog();

private:
    // Lives from init() to cleanup(). The library references the tests hold point into it and must
    // not be kept beyond the test.
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestDataSafety::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestDataSafety::cleanup()
{
    // The fixture is destroyed first, so the check that follows sees only windows that outlived
    // it.
    m_fixture.reset();
    verifyNoVisibleWindow();
}

void TestDataSafety::bigIdsReachTheRowsMeant_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<qint64>("id");
    const QMetaEnum actions = QMetaEnum::fromType<Action>();
    // Each ID is one that 32 bits cannot hold. Cut to its low 32 bits, 2147483648 becomes
    // -2147483648, 4294967297 becomes 1, and the largest 64-bit value becomes -1. With three
    // actions for each ID this gives nine rows.
    for (const qint64 id : {qint64(1) << 31, (qint64(1) << 32) + 1, std::numeric_limits<qint64>::max()}) {
        for (int i = 0; i < actions.keyCount(); ++i)
            QTest::addRow("%s, ID %lld", actions.key(i), id) << Action(actions.value(i)) << id;
    }
}

void TestDataSafety::bigIdsReachTheRowsMeant()
{
    QFETCH(Action, action);
    QFETCH(qint64, id);
    // The neighbour bears the ID that the low 32 bits of the big one name.
    const qint64 neighbour = qint32(id);
    TestLibrary &library = m_fixture->library();
    // Both tables get a row at the big ID and one at the neighbour, so an ID that is cut short
    // anywhere hits a real row and shows up as a wrong change, not just as a change that did
    // nothing.
    QVERIFY(addCategoryWithId(library, id, u"大"_s));
    QVERIFY(addCategoryWithId(library, neighbour, u"小"_s));
    QVERIFY(addSnippetWithId(library, id, u"大的"_s, u"大"_s));
    QVERIFY(addSnippetWithId(library, neighbour, u"小的"_s, u"小"_s));
    QVERIFY(m_fixture->start());
    const QString big = QString::number(id);
    const QString small = QString::number(neighbour);
    // The neighbour is the smaller number for all three IDs, so it comes first in each table's
    // part of the expected rows.
    QStringList expected;

    switch (action) {
    case Action::DeleteSnippet: {
        // The category is opened before its snippet is looked up in the tree, and the answer is
        // queued before the click that raises the question.
        m_fixture->doubleClick(m_fixture->itemNamed(u"大"_s));
        m_fixture->click(m_fixture->itemNamed(u"大的"_s));
        m_fixture->messages().answerNext(MessageRoutine::kYesResult);
        m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->click();
        // Only the big snippet is gone. Its category stays, now empty, and so does the neighbour's
        // pair.
        expected = QStringList{small + u"|小"_s, big + u"|大"_s, small + u"|小的|小"_s};
        break;
    }
    case Action::RenameCategory:
    case Action::DeleteCategory:
        QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
            // The manager has to list the ID in full. Read as a 32-bit number, 4294967297 would be
            // listed as 1, the neighbour's ID.
            QVERIFY(DialogUser::categoryRows(dialog).contains(big + u"|大"_s));
            const int row = DialogUser::rowNamed(dialog, u"大"_s);
            m_fixture->messages().answerNext(MessageRoutine::kYesResult);
            // Renaming acts on the picked row and deletion on the marked one, so the two need
            // different preparation before their button is pressed.
            if (action == Action::RenameCategory) {
                DialogUser::pickRow(dialog, row);
                DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kRenameToBox), u"新"_s);
                DialogUser::press(dialog, Manager::kRenameButton);
            } else {
                DialogUser::markRow(dialog, row);
                DialogUser::press(dialog, Manager::kDeleteButton);
            }
        }));
        // Snippets name their category by text, so a rename has to rewrite that text in the
        // snippet as well, and deleting a category takes its snippets with it. In both outcomes
        // the neighbour's two rows are untouched.
        expected = action == Action::RenameCategory
                       ? QStringList{small + u"|小"_s, big + u"|新"_s, small + u"|小的|小"_s, big + u"|大的|新"_s}
                       : QStringList{small + u"|小"_s, small + u"|小的|小"_s};
        break;
    }
    // Checked before the rows, so that a failure prints the error the program showed and not just
    // two lists that differ.
    for (const ScriptedMessages::Shown &shown : m_fixture->messages().shown())
        QVERIFY2(shown.style != MessageRoutine::kErrorStyle, qPrintable(shown.text));
    QCOMPARE(libraryRows(library), expected);
}

void TestDataSafety::successOnlyWhenStoredExactly_data()
{
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<PendingChange::Kind>("kind");
    // What the user enters: the new snippet's code, the new category's name, the new name.
    QTest::addColumn<QString>("text");
    // A trigger of the file, or of another process that adds it while the program runs.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("triggerWhileRunning");
    // Whether the change should end up stored. The test derives the message, the library's state
    // and the logging it expects from this one flag.
    QTest::addColumn<bool>("made");

    using Kind = PendingChange::Kind;
    // The kinds for which the user enters a text. Deletions enter none, so a column's conversion
    // of text has nothing to spoil there.
    const Kind enteredTexts[] = {Kind::AddSnippet, Kind::AddCategory, Kind::RenameCategory};
    for (const Kind kind : enteredTexts) {
        const QByteArray change = PendingChange::describe(kind).toUtf8();
        // Each of these reads as a number and comes back as a different text: 007 as 7, 1.50 as
        // 1.5, 1e3 as 1000, and the padded 42 without its blanks. The statement itself succeeds,
        // so the difference shows only when the stored value is compared with the entered one.
        for (const QString &number : {u"007"_s, u"1.50"_s, u"1e3"_s, u"  42  "_s}) {
            QTest::addRow("%s, numeric columns turn \"%s\" into a number", change.constData(), qPrintable(number))
                << Schema::NumericColumns << kind << number << QString() << false << false;
        }
        // What such a column keeps as it is.
        for (const QString &kept : {u"42"_s, u"abc"_s, u"代码"_s}) {
            // The text 42 is converted too, but the number reads back as the same two characters.
            // What counts is the text that comes back, not the type in which it is stored.
            QTest::addRow("%s, numeric columns keep \"%s\"", change.constData(), qPrintable(kept))
                << Schema::NumericColumns << kind << kept << QString() << false << true;
        }
    }

    struct Ignoring {
        Kind kind;
        const char *event;
        QString table;
    };
    // Renaming and deleting a category each appear twice because they touch two tables. When
    // either half is ignored the whole change has to be taken back, so a trigger on the snippets
    // must also leave the category as it was.
    const Ignoring ignoring[] = {
        {Kind::AddSnippet, "INSERT", u"源码数据库"_s},   {Kind::AddCategory, "INSERT", u"分类名称"_s},
        {Kind::RenameCategory, "UPDATE", u"分类名称"_s}, {Kind::RenameCategory, "UPDATE", u"源码数据库"_s},
        {Kind::DeleteCategory, "DELETE", u"分类名称"_s}, {Kind::DeleteCategory, "DELETE", u"源码数据库"_s},
    };
    for (const Ignoring &row : ignoring) {
        // RAISE(IGNORE) skips the row without raising an error: the statement reports success
        // although nothing was changed. The event and table are names, which cannot be bound as
        // values.
        const QString trigger = u"CREATE TRIGGER 忽略 BEFORE %1 ON %2 BEGIN SELECT RAISE(IGNORE); END"_s.arg(
            QString::fromLatin1(row.event), row.table);
        // A trigger present at startup could be noticed when the file is opened; one added while
        // the program runs can only be noticed when the change is made.
        for (const bool whileRunning : {false, true}) {
            // The program's own schema and a plain text that it stores unchanged, so the trigger
            // is the only reason for the change to fail.
            QTest::addRow("%s, BEFORE %s ON %s ignores it%s", qPrintable(PendingChange::describe(row.kind)), row.event,
                          qPrintable(row.table), whileRunning ? ", added while running" : "")
                << Schema::Own << row.kind << u"正常"_s << trigger << whileRunning << false;
        }
    }
}

void TestDataSafety::successOnlyWhenStoredExactly()
{
    QFETCH(Schema, schema);
    QFETCH(PendingChange::Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, trigger);
    QFETCH(bool, triggerWhileRunning);
    QFETCH(bool, made);

    if (TestLibrary::onServer())
        QSKIP("SQLite triggers and table definitions: a server library refuses through its role's rights instead");
    TestLibrary &library = m_fixture->library();
    // The tables are replaced before a trigger is created, since dropping a table drops its
    // triggers too.
    if (schema == Schema::NumericColumns)
        useNumericColumns(library);
    if (!trigger.isEmpty() && !triggerWhileRunning)
        QVERIFY(library.exec(trigger));
    // The callback runs when the change is ready but its button is not yet pressed. That is the
    // moment for the other process to add its trigger.
    QVERIFY(PendingChange::prepare(*m_fixture, kind, text, [&](PendingChange &change) {
        if (!trigger.isEmpty() && triggerWhileRunning)
            QVERIFY(m_fixture->library().exec(trigger));
        // Taken before the press, to be compared afterwards with what is left in the input.
        const QStringList input = change.input();
        // Created just before the press, so that the messages counted belong to this change.
        const LibraryWarnings warnings;
        // The message and the stored state are checked separately: the right message over a
        // half-made change fails on the next line.
        QCOMPARE(change.press(), made ? change.success() : change.refusal());
        QCOMPARE(change.libraryState(), made ? u"made"_s : u"as before"_s);
        if (!made) {
            // After a refusal the user's input has to be still there, so that nothing typed is
            // lost. A refusal also leaves a warning in the log, and a success leaves none.
            QCOMPARE(change.input(), input);
            QVERIFY(!warnings.messages().isEmpty());
        } else {
            QCOMPARE(warnings.messages(), QStringList());
        }
    }));
}

void TestDataSafety::renameOfCategoryGoneMeanwhileFails()
{
    TestLibrary &library = m_fixture->library();
    library.addCategory(u"甲"_s);
    library.addCategory(u"乙"_s);
    // The snippet belongs to the category that will vanish. It is what a half-done rename would
    // change.
    library.addSnippet(u"片"_s, u"乙"_s);
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        DialogUser::pickRow(dialog, DialogUser::rowNamed(dialog, u"乙"_s));
        DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kRenameToBox), u"丙"_s);
        // Kept from before the press, to show that a failed rename leaves the boxes filled as they
        // were.
        const QStringList boxes = DialogUser::renameBoxes(dialog);
        // Another process deletes the picked category.
        QVERIFY(library.exec(u"DELETE FROM 分类名称 WHERE 名称分类 = '乙'"_s));
        const LibraryWarnings warnings;
        m_fixture->messages().answerNext(MessageRoutine::kYesResult);
        DialogUser::press(dialog, Manager::kRenameButton);
        // The question still comes, because the dialog's list was read before the row vanished.
        // The failure is reported only after the user has agreed.
        QCOMPARE(m_fixture->messages().takeShown(),
                 (Messages{question(u"确认要将：乙 改成：丙 吗？"_s), error(u"严重错误！"_s)}));
        QCOMPARE(DialogUser::renameBoxes(dialog), boxes);
        QVERIFY(!warnings.messages().isEmpty());
    }));
    // The other process's deletion stands, and the snippet still names the old category. A rename
    // that carried on after finding no category row would have left it with the new name.
    QCOMPARE(libraryRows(library), (QStringList{u"1|甲"_s, u"1|片|乙"_s}));
}

// A trigger that drops a repeat of a row: the statement succeeds, and the connection's newest row
// is still the first one, which reads back exactly as typed. Only the count of rows the statement
// saved tells that the second one never was.
void TestDataSafety::repeatDroppedByATriggerIsNoSuccess()
{
    if (TestLibrary::onServer())
        QSKIP("SQLite triggers: a server library refuses through its role's rights instead");
    TestLibrary &library = m_fixture->library();
    // NEW is the row about to be inserted. The first insert finds no equal name and goes through;
    // the second finds the first one's row and is dropped without an error.
    QVERIFY(library.exec(u"CREATE TRIGGER 不重复 BEFORE INSERT ON 分类名称 "
                         u"WHEN EXISTS (SELECT 1 FROM 分类名称 WHERE 名称分类 = NEW.名称分类) "
                         u"BEGIN SELECT RAISE(IGNORE); END"_s));
    QVERIFY(m_fixture->start());
    const LibraryWarnings warnings;
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        // The name is pasted again for the second turn, so both presses submit the same text.
        for (int time = 0; time < 2; ++time) {
            DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kNewNameBox), u"甲"_s);
            DialogUser::press(dialog, Manager::kAddButton);
        }
    }));
    const ScriptedMessages::Shown added{u"新增成功！"_s, MessageRoutine::kInformationStyle, u"提示"_s};
    // One success and then one error, in that order: the repeat must not be announced as a second
    // success.
    QCOMPARE(m_fixture->messages().takeShown(), (Messages{added, error(u"严重错误！"_s)}));
    QCOMPARE(libraryRows(library), QStringList{u"1|甲"_s});
    QVERIFY(!warnings.messages().isEmpty());
}

// In both rows the program's own DELETE removes nothing, once because the snippet is already gone
// and once because the trigger holds it back. The count of deleted rows is 0 either way, so it
// cannot tell success from failure; whether the row still exists can.
void TestDataSafety::deletingSnippetGoneMeanwhile_data()
{
    // What another process did to the snippet after the user picked it.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("deleted");
    // The row the user wanted gone is gone.
    QTest::newRow("deleted it") << u"DELETE FROM 源码数据库"_s << true;
    QTest::newRow("keeps it by a trigger")
        << u"CREATE TRIGGER 保留 BEFORE DELETE ON 源码数据库 BEGIN SELECT RAISE(IGNORE); END"_s << false;
}

void TestDataSafety::deletingSnippetGoneMeanwhile()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, deleted);
    // Only the row with the trigger is skipped on a server. The plain DELETE of the other row runs
    // on both kinds of library.
    if (TestLibrary::onServer() && !deleted)
        QSKIP("SQLite triggers and table definitions: a server library refuses through its role's rights instead");
    TestLibrary &library = m_fixture->library();
    library.addCategory(u"甲"_s);
    library.addSnippet(u"片"_s, u"甲"_s);
    QVERIFY(m_fixture->start());
    // Item 0 is the root, whose children are the categories, so item 1 is the only category here.
    // It bears the same number when the tree is read again further down.
    m_fixture->doubleClick(1);
    m_fixture->click(m_fixture->itemNamed(u"片"_s));
    QVERIFY(library.exec(meanwhile));
    const LibraryWarnings warnings;
    m_fixture->messages().answerNext(MessageRoutine::kYesResult);
    m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->click();
    const Messages asked{question(u"是否要删除选中的： 片 ？"_s)};
    // A snippet that someone else already deleted is what the user asked for, so nothing follows
    // the question. One that is still there brings an error after it.
    QCOMPARE(m_fixture->messages().takeShown(), deleted ? asked : asked + Messages{error(u"删除失败！"_s)});
    // Rebuilt after a deletion: the category again, without its snippets.
    QCOMPARE(m_fixture->childTexts(1), deleted ? QStringList() : QStringList{u"片"_s});
    QCOMPARE(warnings.messages().isEmpty(), deleted);
    QCOMPARE(library.value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), deleted ? 0 : 1);
}

void TestDataSafety::categoryMatchedByteForByte_data()
{
    QTest::addColumn<Collation>("collation");
    QTest::addColumn<Action>("action");
    for (const Collation collation : {Collation::NoCase, Collation::RTrim}) {
        for (const Action action : {Action::DeleteCategory, Action::RenameCategory}) {
            QTest::addRow("%s, %s", QMetaEnum::fromType<Collation>().valueToKey(int(collation)),
                          QMetaEnum::fromType<Action>().valueToKey(int(action)))
                << collation << action;
        }
    }
}

void TestDataSafety::categoryMatchedByteForByte()
{
    QFETCH(Collation, collation);
    QFETCH(Action, action);
    if (TestLibrary::onServer())
        QSKIP("NOCASE and RTRIM are SQLite's collations; a server library's tables are made by the tool, with no "
              "collation of their own");
    TestLibrary &library = m_fixture->library();
    // The table is replaced before the snippets are added, as the replacement starts out empty.
    useCategoryCollation(library, collation == Collation::NoCase ? u"NOCASE"_s : u"RTRIM"_s);
    // A name that differs in its bytes but that the column's collation calls equal: NOCASE ignores
    // the case of NET, and RTRIM ignores the blank at the end.
    const QString twin = collation == Collation::NoCase ? u"NET"_s : u"Net "_s;
    library.addCategory(u"Net"_s);
    library.addCategory(twin);
    library.addSnippet(u"mine"_s, u"Net"_s);
    library.addSnippet(u"theirs"_s, twin);
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        const int row = DialogUser::rowNamed(dialog, u"Net"_s);
        m_fixture->messages().answerNext(MessageRoutine::kYesResult);
        if (action == Action::RenameCategory) {
            DialogUser::pickRow(dialog, row);
            DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kRenameToBox), u"Web"_s);
            DialogUser::press(dialog, Manager::kRenameButton);
        } else {
            DialogUser::markRow(dialog, row);
            DialogUser::press(dialog, Manager::kDeleteButton);
        }
    }));
    for (const ScriptedMessages::Shown &shown : m_fixture->messages().shown())
        QVERIFY2(shown.style != MessageRoutine::kErrorStyle, qPrintable(shown.text));
    // A plain comparison of the category column with "Net" would match both snippets, and "theirs"
    // would be deleted or renamed along with "mine". The twin's category and snippet must both
    // remain.
    const QStringList expected = action == Action::RenameCategory
                                     ? QStringList{u"1|Web"_s, u"2|"_s + twin, u"1|mine|Web"_s, u"2|theirs|"_s + twin}
                                     : QStringList{u"2|"_s + twin, u"2|theirs|"_s + twin};
    QCOMPARE(libraryRows(library), expected);
}

void TestDataSafety::renameTakesSnippetsAlong_data()
{
    QTest::addColumn<QString>("renamed");
    // The snippets listed beneath each category of the rebuilt tree, as "category: names".
    QTest::addColumn<QStringList>("tree");
    // The category with ID 3 is renamed and stays in third place, so the tree lists categories by
    // ID. Snippet b was added before a and still comes second, so snippets are listed by name.
    // Snippet c appears under both categories that share its name.
    QTest::newRow("its own name") << u"乙"_s << QStringList{u"甲: c"_s, u"甲: c"_s, u"丙: a, b"_s};
    // Another category still bears the old name, and the snippets stay with it.
    QTest::newRow("a shared name") << u"甲"_s << QStringList{u"丙: "_s, u"甲: c"_s, u"乙: a, b"_s};
}

void TestDataSafety::renameTakesSnippetsAlong()
{
    QFETCH(QString, renamed);
    QFETCH(QStringList, tree);
    TestLibrary &library = m_fixture->library();
    // Two categories with the same name, IDs 1 and 2. In the row that renames this name the first
    // of them is the one expected to change.
    library.addCategory(u"甲"_s);
    library.addCategory(u"甲"_s);
    library.addCategory(u"乙"_s);
    library.addSnippet(u"c"_s, u"甲"_s);
    library.addSnippet(u"b"_s, u"乙"_s);
    library.addSnippet(u"a"_s, u"乙"_s);
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        DialogUser::pickRow(dialog, DialogUser::rowNamed(dialog, renamed));
        DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kRenameToBox), u"丙"_s);
        m_fixture->messages().answerNext(MessageRoutine::kYesResult);
        DialogUser::press(dialog, Manager::kRenameButton);
        DialogUser::press(dialog, Manager::kBackButton);
    }));
    // The question and the success message. The count is checked first, so reading the second
    // entry cannot run past the end.
    QCOMPARE(m_fixture->messages().shown().size(), 2);
    QCOMPARE(m_fixture->messages().shown().at(1).text, u"修改成功！"_s);
    QStringList listed;
    const QStringList categories = m_fixture->childTexts(0);
    for (int i = 0; i < categories.size(); ++i) {
        // Looked up again on each turn, so that the item number does not come from a list taken
        // before the last double-click.
        const int item = m_fixture->items().childItems(0).at(i);
        // The category is opened before its snippets are read, as in the other tests that look
        // below a category.
        m_fixture->doubleClick(item);
        listed << categories.at(i) + u": "_s + m_fixture->childTexts(item).join(u", "_s);
    }
    QCOMPARE(listed, tree);
}

void TestDataSafety::walLibraryStaysInWalMode()
{
    if (TestLibrary::onServer())
        QSKIP("a server library has no journal file");
    TestLibrary &library = m_fixture->library();
    QCOMPARE(library.value(u"PRAGMA journal_mode=WAL"_s).toString(), u"wal"_s);
    library.addCategory(u"甲"_s);
    // Closing the last connection merges the log into the file, so the bytes read next are
    // complete.
    library.close();
    // Bytes 18 and 19 of an SQLite header are the write and read versions; 2 in both marks a file
    // in WAL mode, 1 a rollback journal.
    QCOMPARE(library.bytes().mid(18, 2), QByteArray("\x02\x02"));
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kNewNameBox), u"乙"_s);
        DialogUser::press(dialog, Manager::kAddButton);
    }));
    // Ends the program's use of the file, and with it the last connection, which is when SQLite
    // merges and removes the log.
    m_fixture->destroyWindow();
    // The header still says WAL to every tool, and the log was merged and removed at the end.
    QCOMPARE(library.bytes().mid(18, 2), QByteArray("\x02\x02"));
    QCOMPARE(QDir(library.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"db.Mdb"_s});
    // Reopened only after the folder was listed, because using a WAL library creates the side
    // files again.
    QVERIFY(library.reopen());
    QCOMPARE(library.rows(u"SELECT 名称分类 FROM 分类名称 ORDER BY \"ID\""_s),
             (QList<QVariantList>{{u"甲"_s}, {u"乙"_s}}));
}

void TestDataSafety::refusedWalLibraryKeepsItsLog_data()
{
    QTest::addColumn<bool>("logLeft");
    // As another tool leaves it while it still has it open: changes in the log, not yet in the file.
    QTest::newRow("changes in the log") << true;
    // Closed: the log merged and gone. SQLite makes an empty one for reading, and removes it again.
    QTest::newRow("no log") << false;
}

void TestDataSafety::refusedWalLibraryKeepsItsLog()
{
    QFETCH(bool, logLeft);
    if (TestLibrary::onServer())
        QSKIP("a server library has no journal file");
    // Among the changes, the loss of a column, for which the program refuses the file.
    TestLibrary &library = m_fixture->library();
    QCOMPARE(library.value(u"PRAGMA journal_mode=WAL"_s).toString(), u"wal"_s);
    // Stops SQLite from merging the log on its own as it grows, so the changes below stay in the
    // log until the connection is closed.
    QVERIFY(library.exec(u"PRAGMA wal_autocheckpoint=0"_s));
    library.addCategory(u"甲"_s);
    QVERIFY(library.exec(u"ALTER TABLE 源码数据库 DROP COLUMN 引用常量"_s));
    // The program gets a copy that no other connection has open. Used on the original, it would
    // not be the last to close, and SQLite would leave the log alone for that reason.
    const QString copy = library.folder() + u"/copy"_s;
    QVERIFY(QDir().mkdir(copy));
    // Merges the log and removes both side files, so only the database file itself is left to
    // copy.
    if (!logLeft)
        library.close();
    const QStringList sideFiles = logLeft ? QStringList{u"-wal"_s, u"-shm"_s} : QStringList();
    for (const QString &suffix : QStringList{u""_s} + sideFiles)
        QVERIFY(QFile::copy(library.path() + suffix, copy + u"/db.Mdb"_s + suffix));
    const QString path = copy + u"/db.Mdb"_s;
    const QByteArray file = fileBytes(path);
    const QByteArray log = fileBytes(path + u"-wal"_s);
    // Proves the setup before the real test: there is a log with content in exactly the row that
    // says so. In the other row the marker from fileBytes() stands for its absence.
    QCOMPARE(log.size() > 0 && log != "<missing>", logLeft);
    const QStringList filesBefore = QDir(copy).entryList(QDir::Files | QDir::Hidden);

    const LibraryWarnings warnings;
    {
        // The inner block ends the connection before the files are compared, since closing is the
        // moment at which SQLite would merge and delete the log.
        DbConnection connection;
        QVERIFY(!connection.ConnectAccess(path, QString()));
    }
    // The log is neither merged nor removed; the shared-memory index beside it is SQLite's scratch
    // space, which every reader writes to.
    QCOMPARE(fileBytes(path), file);
    QCOMPARE(fileBytes(path + u"-wal"_s), log);
    QCOMPARE(QDir(copy).entryList(QDir::Files | QDir::Hidden), filesBefore);
    QVERIFY(!warnings.messages().isEmpty());
}

// Creates the application object that the windows need. The generated moc code is included below
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDataSafety)
#include "tst_datasafety.moc"
