/*
 * Drives the snippet entry dialog as a user would and compares its messages with the rows that
 * reach the table. The tests prepare a fresh library, start the main window, then act inside a
 * callback that runs while the dialog is open; what was stored is compared after it has closed.
 * They cover the state at opening, refused and accepted entries, exact storage of the text,
 * several saves in one visit, saves the library refuses, and which ways of closing rebuild the
 * main window's tree.
 */
#include "support/DialogUser.h"
#include "support/MainWindowFixture.h"

#include "db/Statements.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

using Messages = QList<ScriptedMessages::Shown>;

namespace {

// The seven columns come in the order in which snippetBoxes() and textsOf() list the dialog's
// boxes, which the comparisons by position rely on; ordering by ID gives the rows in order of
// saving.
const QString kSnippetRows =
    u"SELECT 源码名称, 源码分类, 代码区域, \"引用Api\", 引用数据, 引用常量, 源码备注 FROM 源码数据库 ORDER BY \"ID\""_s;

} // namespace

Q_DECLARE_METATYPE(Snippet)

// The snippet entry dialog, opened from the main window's 新增代码 button.
class TestSnippetEntryDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingState();
    void validation_data();
    void validation();
    void storedRowReadsBackExactly_data();
    void storedRowReadsBackExactly();
    void severalSnippetsInOneVisit();
    void failedSaveKeepsEveryBox_data();
    void failedSaveKeepsEveryBox();
    void onlyBackRebuildsTheTree_data();
    void onlyBackRebuildsTheTree();

private:
    // Fills in the boxes and picks the category, failing the test when the category is no choice.
    static void fillIn(QDialog *dialog, const Snippet &entry);
    static void pressAdd(QDialog *dialog);
    QStringList storedRows();

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestSnippetEntryDialog::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

// The fixture goes first, so that a window still visible afterwards is one that outlived it.
void TestSnippetEntryDialog::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

// QVERIFY2 returns from this helper alone. The calling test goes on, marked as failed, and may
// still press the button with the boxes half filled.
void TestSnippetEntryDialog::fillIn(QDialog *dialog, const Snippet &entry)
{
    QVERIFY2(DialogUser::fillInSnippet(dialog, entry), qPrintable(entry.category));
}

// The name is looked up within the dialog; the main window uses 按钮1 too, for the button that opens
// it.
void TestSnippetEntryDialog::pressAdd(QDialog *dialog)
{
    DialogUser::press(dialog, u"按钮1"_s);
}

// One string a row, as in "二|乙|c2||||": empty fields stay visible as neighbouring bars, but NULL
// and empty text look alike.
QStringList TestSnippetEntryDialog::storedRows()
{
    QStringList rows;
    for (const QVariantList &row : m_fixture->library().rows(kSnippetRows)) {
        QStringList texts;
        for (const QVariant &value : row)
            texts << value.toString();
        rows << texts.join(u'|');
    }
    return rows;
}

void TestSnippetEntryDialog::openingState()
{
    for (const QString &name : {u"甲"_s, QString(), u"乙's"_s})
        m_fixture->library().addCategory(name);
    QVERIFY(m_fixture->start());

    // The second opening is the real test of the text typed at the end of the first: every box has
    // to be as at the start again.
    for (int opening = 0; opening < 2; ++opening) {
        QVERIFY(m_fixture->whileDialogOpen(u"按钮1"_s, [&](QDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), u"新增代码"_s);
            // It opens at its layout's size, the least it can be made by hand; larger it may be.
            QCOMPARE(dialog->size(), QSize(727, 399));
            QCOMPARE(dialog->minimumSize(), dialog->size());
            auto *category = dialog->findChild<QComboBox *>(u"组合框1"_s);
            QVERIFY(!category->isEditable());
            QStringList choices;
            for (int i = 0; i < category->count(); ++i)
                choices << category->itemText(i);
            // The row with an empty name is skipped; the rest come in the order of the table.
            QCOMPARE(choices, (QStringList{u"甲"_s, u"乙's"_s}));
            QCOMPARE(category->currentIndex(), 0);
            QCOMPARE(DialogUser::snippetBoxes(dialog),
                     (QStringList{u""_s, u"甲"_s, u""_s, u""_s, u""_s, u""_s, u""_s}));
            QCOMPARE(QApplication::focusWidget(), dialog->findChild<QLineEdit *>(u"编辑框6"_s));
            QVERIFY(dialog->findChild<QPushButton *>(u"按钮1"_s)->isDefault());
            QVERIFY(!dialog->findChild<QPushButton *>(u"按钮2"_s)->isDefault());
            // Typed text that is not added does not survive to the next opening.
            fillIn(dialog, {.name = u"未存"_s,
                            .category = u"乙's"_s,
                            .code = u"x"_s,
                            .dllDeclarations = u"x"_s,
                            .dataTypes = u"x"_s,
                            .constants = u"x"_s,
                            .notes = u"x"_s});
        }));
    }
    // Add was not pressed, so closing with text in the boxes must neither show a message nor store
    // a row.
    QVERIFY(m_fixture->messages().shown().isEmpty());
    QVERIFY(storedRows().isEmpty());
}

// Each row gives the categories, a snippet already there, the name typed, the messages expected
// and how many rows then carry that name. The category is not picked: the box stands at its first
// choice, or at none.
void TestSnippetEntryDialog::validation_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("existingName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Messages>("expected");
    QTest::addColumn<int>("rowsNamed");

    const Messages refused{{u"先填写源码名称与代码分类！"_s, 16, u"提示"_s}};
    const Messages stored{{u"数据入库成功！"_s, 64, u"提示"_s}};
    QTest::newRow("empty name") << QStringList{u"甲"_s} << QString() << QString() << refused << 0;
    QTest::newRow("no categories") << QStringList() << QString() << u"名"_s << refused << 0;
    // The nameless category is not offered, as openingState() shows, so this case ends like the
    // one without categories.
    QTest::newRow("only a nameless category") << QStringList{QString()} << QString() << u"名"_s << refused << 0;
    // Blanks count as a name and are stored untrimmed: the row count looks for exactly these
    // three.
    QTest::newRow("name of blanks") << QStringList{u"甲"_s} << QString() << u"   "_s << stored << 1;
    // Names need not be unique: the row there before and the new one make 2.
    QTest::newRow("repeated name") << QStringList{u"甲"_s} << u"名"_s << u"名"_s << stored << 2;
}

void TestSnippetEntryDialog::validation()
{
    QFETCH(QStringList, categories);
    QFETCH(QString, existingName);
    QFETCH(QString, name);
    QFETCH(Messages, expected);
    QFETCH(int, rowsNamed);

    for (const QString &category : categories)
        m_fixture->library().addCategory(category);
    if (!existingName.isEmpty())
        m_fixture->library().addSnippet(existingName, u"甲"_s);
    QVERIFY(m_fixture->start());

    QVERIFY(m_fixture->whileDialogOpen(u"按钮1"_s, [&](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(u"编辑框6"_s)->setText(name);
        pressAdd(dialog);
    }));
    QCOMPARE(m_fixture->messages().shown(), expected);
    QCOMPARE(m_fixture->library()
                 .value(u"SELECT count(*) FROM 源码数据库 WHERE 源码名称 = :name"_s, {{u":name"_s, name}})
                 .toInt(),
             rowsNamed);
}

void TestSnippetEntryDialog::storedRowReadsBackExactly_data()
{
    QTest::addColumn<Snippet>("entry");

    // Holds what a text box easily changes: a tab, quotes, trailing newlines, a no-break space and
    // U+2028. QPlainTextEdit::toPlainText() gives back the last two as a space and a newline, so a
    // save that read the box that way would fail this row.
    const QString code = u"Sub 甲()\n\tMsgBox \"它's\" ' 注释\n\u00a0\u2028\n  End Sub\n\n"_s;
    QTest::newRow("multi-line, quotes, no-break space, line separator")
        << Snippet{.name = u"名 'x' \"y\""_s,
                   .category = u"乙's"_s,
                   .code = code,
                   .dllDeclarations = u"Declare \"a\"\n"_s,
                   .dataTypes = u"Type T\n'\nEnd Type"_s,
                   .constants = u"Const C = \"'\""_s,
                   .notes = u"备注 'a' \"b\"  "_s};
    QTest::newRow("empty fields") << Snippet{.name = u"只有名"_s,
                                             .category = u"甲"_s,
                                             .code = {},
                                             .dllDeclarations = {},
                                             .dataTypes = {},
                                             .constants = {},
                                             .notes = {}};

    QString big;
    for (int line = 0; big.size() < 3'000'000; ++line)
        big += u"第%1行 \"引号\" 'quote'\t代码\n"_s.arg(line);
    // Longer than a line box holds by default.
    const QString longLine = QString(40'000, u'备') + u"尾"_s;
    // A QLineEdit takes 32767 characters by default; longLine has 40001 and serves as both name
    // and notes. The 尾 at its end shows whether the tail was cut off.
    QTest::newRow("megabytes") << Snippet{.name = longLine,
                                          .category = u"甲"_s,
                                          .code = big,
                                          .dllDeclarations = big,
                                          .dataTypes = big.left(100'000),
                                          .constants = big.right(1'000),
                                          .notes = longLine};
}

void TestSnippetEntryDialog::storedRowReadsBackExactly()
{
    QFETCH(Snippet, entry);
    m_fixture->library().addCategory(u"甲"_s);
    m_fixture->library().addCategory(u"乙's"_s);
    QVERIFY(m_fixture->start());

    QVERIFY(m_fixture->whileDialogOpen(u"按钮1"_s, [&](QDialog *dialog) {
        fillIn(dialog, entry);
        // Checks that name and category arrived whole in the boxes before they are saved, so a cut
        // made on entry is told apart from one made in storing.
        QCOMPARE(DialogUser::snippetBoxes(dialog).mid(0, 2), textsOf(entry).mid(0, 2));
        pressAdd(dialog);
    }));
    QCOMPARE(m_fixture->messages().shown(), (Messages{{u"数据入库成功！"_s, 64, u"提示"_s}}));
    const QList<QVariantList> rows = m_fixture->library().rows(kSnippetRows);
    QCOMPARE(rows.size(), 1);
    const QStringList expected = textsOf(entry);
    for (int column = 0; column < expected.size(); ++column) {
        // toString() would hide a value that came back as another type, a number for instance, so
        // the type is checked before the text.
        QCOMPARE(rows.first().at(column).typeId(), QMetaType::QString);
        // Names the column on failure and does not print texts of megabytes. snippetColumns() has
        // one entry ahead of these seven, hence column + 1.
        QVERIFY2(rows.first().at(column).toString() == expected.at(column),
                 qPrintable(Statements::snippetColumns().at(column + 1)));
    }
}

// Three presses in one visit: a save, a refusal because that save emptied the name box, and a
// second save. The messages are compared after closing, in that order.
void TestSnippetEntryDialog::severalSnippetsInOneVisit()
{
    m_fixture->library().addCategory(u"甲"_s);
    m_fixture->library().addCategory(u"乙"_s);
    QVERIFY(m_fixture->start());

    QVERIFY(m_fixture->whileDialogOpen(u"按钮1"_s, [&](QDialog *dialog) {
        fillIn(dialog, {.name = u"一"_s,
                        .category = u"乙"_s,
                        .code = u"c1"_s,
                        .dllDeclarations = u"d1"_s,
                        .dataTypes = u"t1"_s,
                        .constants = u"k1"_s,
                        .notes = u"n1"_s});
        pressAdd(dialog);
        // The texts go, the category stays, and the focus has not moved.
        QCOMPARE(DialogUser::snippetBoxes(dialog), (QStringList{u""_s, u"乙"_s, u""_s, u""_s, u""_s, u""_s, u""_s}));
        QCOMPARE(QApplication::focusWidget(), dialog->findChild<QPushButton *>(u"按钮1"_s));
        pressAdd(dialog);
        fillIn(dialog, {.name = u"二"_s,
                        .category = u"乙"_s,
                        .code = u"c2"_s,
                        .dllDeclarations = {},
                        .dataTypes = {},
                        .constants = {},
                        .notes = {}});
        pressAdd(dialog);
        QVERIFY(dialog->isVisible());
    }));
    QCOMPARE(m_fixture->messages().shown(), (Messages{{u"数据入库成功！"_s, 64, u"提示"_s},
                                                      {u"先填写源码名称与代码分类！"_s, 16, u"提示"_s},
                                                      {u"数据入库成功！"_s, 64, u"提示"_s}}));
    QCOMPARE(storedRows(), (QStringList{u"一|乙|c1|d1|t1|k1|n1"_s, u"二|乙|c2||||"_s}));
}

// beforeStart runs before the main window starts, whileOpen once the dialog is up. A non-empty
// correctedNotes asks for a second press with the notes replaced; with an empty one the failed
// save is the last.
void TestSnippetEntryDialog::failedSaveKeepsEveryBox_data()
{
    QTest::addColumn<QStringList>("beforeStart");
    QTest::addColumn<QStringList>("whileOpen");
    QTest::addColumn<QString>("correctedNotes");

    QTest::newRow("insert refused by a trigger")
        << QStringList{u"CREATE TRIGGER 拒绝 BEFORE INSERT ON 源码数据库 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s}
        << QStringList() << QString();
    // The row is refused for its notes alone: once they are corrected the same visit stores one
    // row, and nothing of the refused attempt comes along with it.
    QTest::newRow("row refused by a CHECK constraint")
        << QStringList{u"DROP TABLE 源码数据库"_s,
                       u"CREATE TABLE 源码数据库(\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, 源码名称 TEXT, 源码分类 "
                       u"TEXT, "
                       u"代码区域 TEXT, \"引用Api\" TEXT, 引用数据 TEXT, 引用常量 TEXT, 源码备注 TEXT CHECK(源码备注 <> '坏'))"_s}
        << QStringList() << u"好"_s;
    // The last column cannot be written: the chain of writes stops there and nothing is saved.
    QTest::newRow("a column gone") << QStringList()
                                   << QStringList{u"DROP INDEX 源码数据库_源码名称_ID_源码备注"_s,
                                                  u"ALTER TABLE 源码数据库 DROP COLUMN 源码备注"_s}
                                   << QString();
}

void TestSnippetEntryDialog::failedSaveKeepsEveryBox()
{
    QFETCH(QStringList, beforeStart);
    QFETCH(QStringList, whileOpen);
    QFETCH(QString, correctedNotes);

    if (TestLibrary::onServer())
        QSKIP("SQLite triggers and table definitions: a server library refuses through its role's rights instead");
    m_fixture->library().addCategory(u"甲"_s);
    for (const QString &sql : beforeStart)
        QVERIFY(m_fixture->library().exec(sql));
    QVERIFY(m_fixture->start());

    const Snippet entry{.name = u"名"_s,
                        .category = u"甲"_s,
                        .code = u"代码\n"_s,
                        .dllDeclarations = u"声明"_s,
                        .dataTypes = u"类型"_s,
                        .constants = u"常量"_s,
                        .notes = u"坏"_s};
    QVERIFY(m_fixture->whileDialogOpen(u"按钮1"_s, [&](QDialog *dialog) {
        // SQLite does not drop a column that an index still uses, which is why the case with the
        // missing column drops the index first.
        for (const QString &sql : whileOpen)
            QVERIFY(m_fixture->library().exec(sql));
        fillIn(dialog, entry);
        pressAdd(dialog);
        // All seven boxes have to hold what was typed, unlike after a successful save, which
        // empties the texts.
        QCOMPARE(DialogUser::snippetBoxes(dialog), textsOf(entry));
        if (!correctedNotes.isEmpty()) {
            // This is the notes box. Changing it alone also shows that the rest of the entry was
            // still there to be saved.
            dialog->findChild<QLineEdit *>(u"编辑框5"_s)->setText(correctedNotes);
            pressAdd(dialog);
        }
    }));
    // A QVERIFY that failed in the callback left only the callback; the comparisons below would
    // then add failures that follow from the first.
    if (QTest::currentTestFailed())
        return;
    Messages expected{{u"失败"_s, 16, u"提示"_s}};
    if (!correctedNotes.isEmpty())
        expected.append({u"数据入库成功！"_s, 64, u"提示"_s});
    QCOMPARE(m_fixture->messages().shown(), expected);
    QCOMPARE(m_fixture->library().value(u"SELECT count(*) FROM 源码数据库"_s).toInt(),
             correctedNotes.isEmpty() ? 0 : 1);
    if (!correctedNotes.isEmpty())
        QCOMPARE(storedRows(), QStringList{u"名|甲|代码\n|声明|类型|常量|好"_s});
}

// categoryLevel gives each category with its loaded children in brackets. A tree left alone still
// shows 旧 and lacks both the new category 乙 and the saved snippet 新; a rebuilt one has 乙, and its
// categories are empty until opened.
void TestSnippetEntryDialog::onlyBackRebuildsTheTree_data()
{
    QTest::addColumn<DialogUser::Closing>("closing");
    QTest::addColumn<QStringList>("categoryLevel");

    // Rebuilt, the tree holds the categories as the table has them now, none opened yet.
    QTest::newRow("返回") << DialogUser::Closing::Back << QStringList{u"甲="_s, u"乙="_s};
    QTest::newRow("Escape") << DialogUser::Closing::Escape << QStringList{u"甲=[旧]"_s};
    QTest::newRow("window closed") << DialogUser::Closing::Window << QStringList{u"甲=[旧]"_s};
}

void TestSnippetEntryDialog::onlyBackRebuildsTheTree()
{
    QFETCH(DialogUser::Closing, closing);
    QFETCH(QStringList, categoryLevel);

    m_fixture->library().addCategory(u"甲"_s);
    m_fixture->library().addSnippet(u"旧"_s, u"甲"_s);
    QVERIFY(m_fixture->start());
    // Loads 旧 into the tree, which gives a rebuild something visible to lose.
    m_fixture->doubleClick(m_fixture->itemNamed(u"甲"_s));
    QCOMPARE(m_fixture->childTexts(m_fixture->itemNamed(u"甲"_s)), QStringList{u"旧"_s});

    bool closed = false;
    QVERIFY(m_fixture->whileDialogOpen(u"按钮1"_s, [&](QDialog *dialog) {
        m_fixture->library().addCategory(u"乙"_s);
        fillIn(dialog, {.name = u"新"_s,
                        .category = u"甲"_s,
                        .code = {},
                        .dllDeclarations = {},
                        .dataTypes = {},
                        .constants = {},
                        .notes = {}});
        pressAdd(dialog);
        DialogUser::close(dialog, closing, u"按钮2"_s);
        closed = !dialog->isVisible();
    }));
    QVERIFY(closed);

    QStringList level;
    for (const int category : m_fixture->items().childItems(0)) {
        QString entry = m_fixture->items().ItemText(category) + u'=';
        for (const QString &child : m_fixture->childTexts(category))
            entry += u'[' + child + u']';
        level << entry;
    }
    QCOMPARE(level, categoryLevel);
    // 旧 and the newly saved 新 are in the table in all three cases; the way of closing decides
    // about the tree alone.
    QCOMPARE(m_fixture->library().value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), 2);
}

QTEST_MAIN(TestSnippetEntryDialog)
#include "tst_snippetentrydialog.moc"
