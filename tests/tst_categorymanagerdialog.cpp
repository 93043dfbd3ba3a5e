/*
 * Drives the category manager dialog as a user would and checks three places after each step: the
 * dialog's own boxes and list, the message boxes shown, and the rows in the library's tables. A
 * test files its categories and snippets first, then starts the main window, queues answers for
 * the questions to come, and does its work in a lambda that runs while the dialog is open. The
 * queue is used in the order the messages appear, so an answer has to be in place before the
 * button that raises its question is pressed. Data-driven tests describe a case as a row holding
 * the input and the expected state afterwards. The fixture is built anew for each test row, which
 * is why expected IDs start at 1.
 */
#include "support/DialogUser.h"
#include "support/MainWindowFixture.h"
#include "support/Patience.h"
#include "app/MainWindowControls.h"
#include "dialogs/CategoryManagerControls.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <functional>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;

using Messages = QList<ScriptedMessages::Shown>;

namespace {

// Rows count from 0, so -1 cannot be mistaken for one.
const int kNoRow = -1;
// Not 0, because 0 is itself an answer: it acknowledges a plain message in the tests below.
const int kNoAnswer = -1;

// Builds the expected record of a refusal or failure message. Text, number and title are all
// compared, so a right text shown with the number of a success message (64) or of a question (68)
// still fails.
ScriptedMessages::Shown error(const QString &text)
{
    return {text, 16, u"提示"_s};
}

ScriptedMessages::Shown information(const QString &text)
{
    return {text, 64, u"提示"_s};
}

ScriptedMessages::Shown renameQuestion(const QString &from, const QString &to)
{
    // The old name comes first, the new one second; both go in unaltered, so blanks around a name
    // show up in the expected text too.
    return {u"确认要将："_s + from + u" 改成："_s + to + u" 吗？"_s, 68, u"提示"_s};
}

ScriptedMessages::Shown deleteQuestion(const QString &name)
{
    // A nameless category leaves nothing between the two fixed parts, so the question then has two
    // blanks in a row there. The empty line in the middle is CR LF twice and has to match exactly.
    return {u"是否要删除选中的： "_s + name +
                u" 分类？\r\n\r\n删除指定分类名称会连同删除该分类下与该分类名称相符的所有的代码！"_s,
            68, u"提示"_s};
}

// A row picked (or kNoRow), the new name typed, the answer to the question (or kNoAnswer), SQL
// that makes the library refuse the change; then the messages, the list rows ("ID|name") and the
// picked ID, picked name and new name boxes afterwards.
struct Rename {
    int pickRow;
    QString newName;
    // Queued before the dialog opens. In these rows 5 accepts the question and 6 declines it.
    int answer;
    // Empty when the library is to accept the change.
    QString refusal;
    Messages expected;
    QStringList categories;
    QStringList boxesAfter;
    // The snippets afterwards, "name|category": a rename takes its category's snippets along.
    QStringList snippets;
};

// The library ("name|category" for a snippet), the row marked (or kNoRow) and the answer to the
// question (or kNoAnswer); then the messages and the rows left ("ID|name", "name|category").
struct Deletion {
    QStringList categories;
    QStringList snippets;
    // The row marked for deletion, counted from 0 in the list; it is not the ID. Row 2 of a fresh
    // list is the category with ID 3.
    int row;
    int answer;
    Messages expected;
    QStringList categoriesLeft;
    QStringList snippetsLeft;
};

// After a double-click on the first row: nothing more, a double-click on another row, or one
// beside the rows, of the list as it was or reloaded by an addition.
enum class Pick { OneRow, AnotherRow, BesideTheRows, BesideAReloadedList };

} // namespace

// QTest stores the columns of a data row as QVariant, so each type used in addColumn() and
// QFETCH() has to be known to the meta-type system. The macro specializes a Qt template and
// therefore stands outside the unnamed namespace, after the types are complete.
Q_DECLARE_METATYPE(Rename)
Q_DECLARE_METATYPE(Deletion)
Q_DECLARE_METATYPE(Pick)

// The category manager, opened from the main window's 分类管理 button.
class TestCategoryManagerDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingState();
    void addCategory_data();
    void addCategory();
    void pickCategory_data();
    void pickCategory();
    void renameCategory_data();
    void renameCategory();
    void deleteCategory_data();
    void deleteCategory();
    void failedDeleteLeavesBothTablesUntouched_data();
    void failedDeleteLeavesBothTablesUntouched();
    void onlyBackRebuildsTheTree_data();
    void onlyBackRebuildsTheTree();
    void longNamesShowInFullAsTooltips();
    void renameBoxStartsWithThePickedName();
    void longListShowsAndPicksEveryRow();

private:
    void fill(const QStringList &categories, const QStringList &snippets);
    // Each row as "ID|name".
    QStringList categoryRows();
    // Each row as "name|category".
    QStringList snippetRows();

    static QTreeView *list(QDialog *dialog);
    static QLineEdit *box(QDialog *dialog, const QString &name);
    // A place in the list below its last row.
    static QPoint besideTheRows(QDialog *dialog);

    // Owned here and replaced for each test row, so no library rows, messages or queued answers
    // pass from one row to the next.
    std::unique_ptr<MainWindowFixture> m_fixture;
};

// QTest calls this before each test function and, for data-driven ones, before each row.
void TestCategoryManagerDialog::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

// The fixture goes first, so that the check after it finds just those windows that outlived it.
void TestCategoryManagerDialog::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

// Categories get their IDs in the order given, which the expected "ID|name" rows rely on. A
// snippet is split at its first bar: "c|甲 " gives the name "c" and the category "甲 " with its
// trailing blank, and "x|" gives an empty category. A snippet name therefore cannot hold a bar
// itself, while a category could.
void TestCategoryManagerDialog::fill(const QStringList &categories, const QStringList &snippets)
{
    for (const QString &name : categories)
        m_fixture->library().addCategory(name);
    for (const QString &snippet : snippets)
        m_fixture->library().addSnippet(snippet.section(u'|', 0, 0), snippet.section(u'|', 1));
}

// Reads the table itself, past the dialog, so that a list which merely looks right does not pass
// for a stored change. The order by ID makes the result comparable as a plain list.
QStringList TestCategoryManagerDialog::categoryRows()
{
    QStringList rows;
    for (const QVariantList &row :
         m_fixture->library().rows(u"SELECT \"ID\", 名称分类 FROM 分类名称 ORDER BY \"ID\""_s))
        rows << row.at(0).toString() + u'|' + row.at(1).toString();
    return rows;
}

QStringList TestCategoryManagerDialog::snippetRows()
{
    QStringList rows;
    for (const QVariantList &row :
         m_fixture->library().rows(u"SELECT 源码名称, 源码分类 FROM 源码数据库 ORDER BY \"ID\""_s))
        rows << row.at(0).toString() + u'|' + row.at(1).toString();
    return rows;
}

QTreeView *TestCategoryManagerDialog::list(QDialog *dialog)
{
    return dialog->findChild<QTreeView *>(Manager::kCategoryList);
}

QLineEdit *TestCategoryManagerDialog::box(QDialog *dialog, const QString &name)
{
    return dialog->findChild<QLineEdit *>(name);
}

// Takes the point halfway across and 4 pixels above the lower edge of the viewport. A null point
// says that a row reaches down that far, as happens once the list is long enough to fill the view.
QPoint TestCategoryManagerDialog::besideTheRows(QDialog *dialog)
{
    QTreeView *view = list(dialog);
    const QPoint at(view->viewport()->width() / 2, view->viewport()->height() - 4);
    return view->indexAt(at).isValid() ? QPoint() : at;
}

void TestCategoryManagerDialog::openingState()
{
    fill({u"甲"_s, QString(), u"it's"_s}, {});
    QVERIFY(m_fixture->start());

    // A check that fails in here leaves the lambda, not the test function: the rest of the lambda
    // is skipped, the failure is recorded, and the checks after the dialog still run.
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), u"分类管理"_s);
        // It opens at its layout's size, the least it can be made by hand; larger it may be.
        QCOMPARE(dialog->size(), QSize(333, 271));
        QCOMPARE(dialog->minimumSize(), dialog->size());
        // A nameless category is listed like any other.
        QCOMPARE(DialogUser::categoryRows(dialog), (QStringList{u"1|甲"_s, u"2|"_s, u"3|it's"_s}));
        // No row is current at first, so a delete has nothing to work on until the user marks a
        // row.
        QVERIFY(!list(dialog)->currentIndex().isValid());
        const QAbstractItemModel *rows = list(dialog)->model();
        QCOMPARE(rows->columnCount(), 2);
        QCOMPARE((QStringList{rows->headerData(0, Qt::Horizontal).toString(),
                              rows->headerData(1, Qt::Horizontal).toString()}),
                 (QStringList{u"ID"_s, u"分类名称"_s}));
        QCOMPARE(list(dialog)->columnWidth(0), 50);
        QCOMPARE(list(dialog)->columnWidth(1), 95);
        for (const QString &name :
             {Manager::kNewNameBox, Manager::kPickedNameBox, Manager::kPickedIdBox, Manager::kRenameToBox})
            QVERIFY2(box(dialog, name)->text().isEmpty(), qPrintable(name));
        // Hidden, but in use: it holds the ID of the picked category, which the other tests read
        // as the first entry of renameBoxes().
        QVERIFY(!box(dialog, Manager::kPickedIdBox)->isVisible());
        QVERIFY(box(dialog, Manager::kPickedNameBox)->isReadOnly());
        // Exactly the add button is the default one, so Enter in a text box of the dialog adds a
        // category instead of renaming or deleting one.
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            QCOMPARE(button->isDefault(), button->objectName() == Manager::kAddButton);
    }));
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

void TestCategoryManagerDialog::addCategory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<Messages>("expected");
    QTest::addColumn<bool>("added");

    const Messages added{information(u"新增成功！"_s)};
    const Messages serious{error(u"严重错误！"_s)};
    QTest::newRow("empty") << QString() << QString() << Messages{error(u"请输入完整信息！"_s)} << false;
    // Only an empty name is refused. Two blanks are a name, and they are stored untrimmed as "3|
    // ".
    QTest::newRow("blanks") << u"  "_s << QString() << added << true;
    // Names need not be unique: the second 甲 becomes a row of its own with ID 3.
    QTest::newRow("existing name") << u"甲"_s << QString() << added << true;
    QTest::newRow("quote") << u"it's"_s << QString() << added << true;
    QTest::newRow("row refused on saving")
        << u"丙"_s << u"CREATE TRIGGER 拒绝 BEFORE INSERT ON 分类名称 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s
        << serious << false;
    // Here the statement itself cannot run, whereas the trigger above lets it start and then
    // aborts it. The names cannot be read back from this table afterwards, so addCategory()
    // compares the stored names only where the addition succeeds and otherwise just counts the
    // rows.
    QTest::newRow("name column gone") << u"丙"_s << u"ALTER TABLE 分类名称 DROP COLUMN 名称分类"_s << serious << false;
}

void TestCategoryManagerDialog::addCategory()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QFETCH(Messages, expected);
    QFETCH(bool, added);
    if (TestLibrary::onServer() && !refusal.isEmpty())
        QSKIP("SQLite triggers and table definitions: a server library refuses through its role's rights instead");

    fill({u"甲"_s, u"乙"_s}, {});
    QVERIFY(m_fixture->start());
    const QStringList before{u"1|甲"_s, u"2|乙"_s};

    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        // Done with the dialog already open: had the name column gone earlier, there would have
        // been no names to load into the list, and the comparison with the two rows from before
        // would fail.
        if (!refusal.isEmpty())
            QVERIFY(m_fixture->library().exec(refusal));
        box(dialog, Manager::kNewNameBox)->setText(name);
        DialogUser::press(dialog, Manager::kAddButton);
        QCOMPARE(DialogUser::categoryRows(dialog), added ? before + QStringList{u"3|"_s + name} : before);
        // A successful addition empties the box for the next name; a refused one keeps what was
        // typed, so the user can try again.
        QCOMPARE(box(dialog, Manager::kNewNameBox)->text(), added ? QString() : name);
    }));
    QCOMPARE(m_fixture->messages().shown(), expected);
    // Counts rows without touching the name column, so it works in the row that drops that column
    // as well.
    QCOMPARE(m_fixture->library().value(u"SELECT count(*) FROM 分类名称"_s).toInt(), added ? 3 : 2);
    if (added)
        QCOMPARE(categoryRows(), before + QStringList{u"3|"_s + name});
}

void TestCategoryManagerDialog::pickCategory_data()
{
    QTest::addColumn<Pick>("gesture");
    QTest::addColumn<QStringList>("picked");

    // The new name box starts with the picked name, whatever it held before.
    const QStringList first{u"1"_s, u"甲"_s, u"甲"_s};
    QTest::newRow("a row") << Pick::OneRow << first;
    QTest::newRow("another row") << Pick::AnotherRow << QStringList{u"3"_s, u"it's"_s, u"it's"_s};
    // Both gestures beside the rows must leave the first pick standing.
    QTest::newRow("beside the rows, mark taken away") << Pick::BesideTheRows << first;
    QTest::newRow("beside the rows of a reloaded list") << Pick::BesideAReloadedList << first;
}

void TestCategoryManagerDialog::pickCategory()
{
    QFETCH(Pick, gesture);
    QFETCH(QStringList, picked);

    fill({u"甲"_s, u"乙"_s, u"it's"_s}, {});
    QVERIFY(m_fixture->start());

    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        // A leftover text, so that finding the picked name in this box later proves that the pick
        // replaced it.
        box(dialog, Manager::kRenameToBox)->setText(u"新名"_s);
        DialogUser::pickRow(dialog, 0);
        QTreeView *view = list(dialog);
        // Row 0 is picked by now, and each gesture comes on top of that.
        switch (gesture) {
        case Pick::OneRow: break;
        case Pick::AnotherRow: DialogUser::pickRow(dialog, 2); break;
        case Pick::BesideTheRows: {
            // The view keeps row 1 as its current item, unmarked.
            DialogUser::markRow(dialog, 1);
            const QPoint beside = besideTheRows(dialog);
            // QTest takes a null point to mean the middle of the widget, where the click could
            // land on a row and make the test pass or fail for the wrong reason.
            QVERIFY(!beside.isNull());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, beside);
            // Makes sure of the trap: row 1 is still current though the click took its mark away.
            // Code that went by the current row instead of the place clicked would now pick "2|乙",
            // and the boxes would no longer show 1 and 甲.
            QCOMPARE(view->currentIndex().row(), 1);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, beside);
            break;
        }
        case Pick::BesideAReloadedList: {
            box(dialog, Manager::kNewNameBox)->setText(u"丁"_s);
            DialogUser::press(dialog, Manager::kAddButton);
            // Worked out after the addition, since the reloaded list is one row longer.
            const QPoint beside = besideTheRows(dialog);
            QVERIFY(!beside.isNull());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, beside);
            break;
        }
        }
        QCOMPARE(DialogUser::renameBoxes(dialog), picked);
    }));
}

void TestCategoryManagerDialog::renameCategory_data()
{
    QTest::addColumn<Rename>("rename");

    // One message serves both cases: no category picked, and no new name given. Neither gets as
    // far as the question, so those rows queue no answer.
    const Messages hint{error(u"在左边列表框中双击你要修改的分类名称！"_s)};
    const QStringList unchanged{u"1|甲"_s, u"2|乙"_s};
    const QStringList filedAsBefore{u"片|甲"_s, u"段|乙"_s};
    // Aborts the update of the category row. The snippets must then keep their old category too,
    // or they would be filed under a name that no category has.
    const QString refuse = u"CREATE TRIGGER 拒绝 BEFORE UPDATE ON 分类名称 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s;
    QTest::newRow("nothing picked") << Rename{
        kNoRow, u"新"_s, kNoAnswer, QString(), hint, unchanged, QStringList{u""_s, u""_s, u"新"_s}, filedAsBefore};
    QTest::newRow("no new name") << Rename{
        0, QString(), kNoAnswer, QString(), hint, unchanged, QStringList{u"1"_s, u"甲"_s, u""_s}, filedAsBefore};
    // Declining changes nothing, and the boxes keep the pick and the typed name.
    QTest::newRow("answered No") << Rename{0,
                                           u"新"_s,
                                           6,
                                           QString(),
                                           Messages{renameQuestion(u"甲"_s, u"新"_s)},
                                           unchanged,
                                           QStringList{u"1"_s, u"甲"_s, u"新"_s},
                                           filedAsBefore};
    // The renamed category's snippets go along with it.
    QTest::newRow("answered Yes") << Rename{0,
                                            u"新"_s,
                                            5,
                                            QString(),
                                            Messages{renameQuestion(u"甲"_s, u"新"_s), information(u"修改成功！"_s)},
                                            QStringList{u"1|新"_s, u"2|乙"_s},
                                            QStringList{u""_s, u""_s, u""_s},
                                            QStringList{u"片|新"_s, u"段|乙"_s}};
    // The blanks around the name and the quote in it are stored as typed, in the category row and
    // in its snippet alike.
    QTest::newRow("quote and blanks") << Rename{
        1,
        u" it's "_s,
        5,
        QString(),
        Messages{renameQuestion(u"乙"_s, u" it's "_s), information(u"修改成功！"_s)},
        QStringList{u"1|甲"_s, u"2| it's "_s},
        QStringList{u""_s, u""_s, u""_s},
        QStringList{u"片|甲"_s, u"段| it's "_s}};
    QTest::newRow("refused") << Rename{0,
                                       u"新"_s,
                                       5,
                                       refuse,
                                       Messages{renameQuestion(u"甲"_s, u"新"_s), error(u"严重错误！"_s)},
                                       unchanged,
                                       QStringList{u"1"_s, u"甲"_s, u"新"_s},
                                       filedAsBefore};
}

void TestCategoryManagerDialog::renameCategory()
{
    QFETCH(Rename, rename);

    fill({u"甲"_s, u"乙"_s}, {u"片|甲"_s, u"段|乙"_s});
    if (TestLibrary::onServer() && !rename.refusal.isEmpty())
        QSKIP("SQLite triggers and table definitions: a server library refuses through its role's rights instead");
    // This can run before the window starts, unlike in addCategory(): the trigger acts on updates
    // alone and leaves the loading of the list undisturbed.
    if (!rename.refusal.isEmpty())
        QVERIFY(m_fixture->library().exec(rename.refusal));
    QVERIFY(m_fixture->start());
    if (rename.answer != kNoAnswer)
        m_fixture->messages().answerNext(rename.answer);

    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        if (rename.pickRow != kNoRow)
            DialogUser::pickRow(dialog, rename.pickRow);
        // Has to follow the pick, which fills this box with the picked name. In the other order
        // the typed name would be lost, and the row without a new name would find 甲 in the box.
        box(dialog, Manager::kRenameToBox)->setText(rename.newName);
        DialogUser::press(dialog, Manager::kRenameButton);
        QCOMPARE(DialogUser::renameBoxes(dialog), rename.boxesAfter);
        QCOMPARE(DialogUser::categoryRows(dialog), rename.categories);
    }));
    QCOMPARE(m_fixture->messages().shown(), rename.expected);
    // The list in the dialog was compared above; this compares the table, so both must agree with
    // the expected rows.
    QCOMPARE(categoryRows(), rename.categories);
    QCOMPARE(snippetRows(), rename.snippets);
}

void TestCategoryManagerDialog::deleteCategory_data()
{
    QTest::addColumn<Deletion>("deletion");

    const QStringList two{u"甲"_s, u"乙"_s};
    // Snippets a and d belong to 甲. The category of c has a trailing blank, so c must survive the
    // deletion of 甲, which a comparison that trims would get wrong.
    const QStringList filed{u"a|甲"_s, u"b|乙"_s, u"c|甲 "_s, u"d|甲"_s};
    QTest::newRow("no row marked") << Deletion{
        two,  filed, kNoRow, kNoAnswer, Messages{error(u"请选择要删除的分类名称"_s)}, QStringList{u"1|甲"_s, u"2|乙"_s},
        filed};
    QTest::newRow("answered No") << Deletion{
        two, filed, 0, 6, Messages{deleteQuestion(u"甲"_s)}, QStringList{u"1|甲"_s, u"2|乙"_s}, filed};
    // Only snippets filed under exactly that name go with it.
    QTest::newRow("answered Yes") << Deletion{two,
                                              filed,
                                              0,
                                              5,
                                              Messages{deleteQuestion(u"甲"_s)},
                                              QStringList{u"2|乙"_s},
                                              QStringList{u"b|乙"_s, u"c|甲 "_s}};
    // The category row goes by its ID, the snippets by their category name. Deleting ID 3 leaves
    // the other 甲 with ID 1 in place, but a and d are gone, since nothing ties a snippet to one of
    // the two.
    QTest::newRow("second of two categories of one name") << Deletion{QStringList{u"甲"_s, u"乙"_s, u"甲"_s},
                                                                      filed,
                                                                      2,
                                                                      5,
                                                                      Messages{deleteQuestion(u"甲"_s)},
                                                                      QStringList{u"1|甲"_s, u"2|乙"_s},
                                                                      QStringList{u"b|乙"_s, u"c|甲 "_s}};
    QTest::newRow("name with a quote") << Deletion{QStringList{u"it's"_s, u"乙"_s},
                                                   QStringList{u"x|it's"_s, u"y|乙"_s},
                                                   0,
                                                   5,
                                                   Messages{deleteQuestion(u"it's"_s)},
                                                   QStringList{u"2|乙"_s},
                                                   QStringList{u"y|乙"_s}};
    // An empty name is matched like any other: snippet x, filed under no name, goes along and y
    // stays.
    QTest::newRow("nameless category") << Deletion{
        QStringList{QString(), u"乙"_s}, QStringList{u"x|"_s, u"y|乙"_s}, 0, 5, Messages{deleteQuestion(QString())},
        QStringList{u"2|乙"_s},          QStringList{u"y|乙"_s}};
    // Finding no snippets to delete is no failure, and the category row still goes.
    QTest::newRow("category without snippets") << Deletion{two,
                                                           QStringList{u"y|乙"_s},
                                                           0,
                                                           5,
                                                           Messages{deleteQuestion(u"甲"_s)},
                                                           QStringList{u"2|乙"_s},
                                                           QStringList{u"y|乙"_s}};
}

void TestCategoryManagerDialog::deleteCategory()
{
    QFETCH(Deletion, deletion);
    const int row = deletion.row;

    fill(deletion.categories, deletion.snippets);
    QVERIFY(m_fixture->start());
    if (deletion.answer != kNoAnswer)
        m_fixture->messages().answerNext(deletion.answer);

    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        // A picked category is not what the delete works on, and the delete leaves it alone.
        DialogUser::pickRow(dialog, 1);
        const QStringList picked = DialogUser::renameBoxes(dialog);
        // The click beside the rows takes the mark away while row 1 stays the current one. The
        // delete must therefore go by the mark, or it would ask about 乙 instead of telling the
        // user to choose a category.
        if (row == kNoRow)
            QTest::mouseClick(list(dialog)->viewport(), Qt::LeftButton, {}, besideTheRows(dialog));
        else
            DialogUser::markRow(dialog, row);
        DialogUser::press(dialog, Manager::kDeleteButton);
        QCOMPARE(DialogUser::categoryRows(dialog), deletion.categoriesLeft);
        QCOMPARE(DialogUser::renameBoxes(dialog), picked);
    }));
    QCOMPARE(m_fixture->messages().shown(), deletion.expected);
    QCOMPARE(categoryRows(), deletion.categoriesLeft);
    QCOMPARE(snippetRows(), deletion.snippetsLeft);
}

void TestCategoryManagerDialog::failedDeleteLeavesBothTablesUntouched_data()
{
    QTest::addColumn<QString>("trigger");

    // Fails the first half of the delete, the next row its second half.
    QTest::newRow("category row refused")
        << u"CREATE TRIGGER 拒绝 BEFORE DELETE ON 分类名称 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s;
    // The category row is already gone inside the transaction when its snippets are refused.
    QTest::newRow("snippets refused after the category row")
        << u"CREATE TRIGGER 拒绝 BEFORE DELETE ON 源码数据库 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s;
}

void TestCategoryManagerDialog::failedDeleteLeavesBothTablesUntouched()
{
    QFETCH(QString, trigger);
    if (TestLibrary::onServer())
        QSKIP("SQLite triggers and table definitions: a server library refuses through its role's rights instead");

    fill({u"甲"_s, u"乙"_s}, {u"a|甲"_s, u"b|乙"_s});
    QVERIFY(m_fixture->library().exec(trigger));
    QVERIFY(m_fixture->start());
    // Taken before the dialog opens, for comparison after the failed attempt.
    const QStringList categories = categoryRows();
    const QStringList snippets = snippetRows();
    // Yes to the question, OK to the failure, Yes to the question of the second attempt.
    for (const int answer : {5, 0, 5})
        m_fixture->messages().answerNext(answer);

    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        DialogUser::markRow(dialog, 0);
        DialogUser::press(dialog, Manager::kDeleteButton);
        // Taking the messages also clears them, so the check after the second attempt sees that
        // attempt's question alone.
        QCOMPARE(m_fixture->messages().takeShown(), (Messages{deleteQuestion(u"甲"_s), error(u"删除失败！"_s)}));
        QCOMPARE(categoryRows(), categories);
        QCOMPARE(snippetRows(), snippets);
        // Not reloaded: the row is still there and still marked.
        QCOMPARE(DialogUser::categoryRows(dialog), (QStringList{u"1|甲"_s, u"2|乙"_s}));
        QCOMPARE(list(dialog)->currentIndex().row(), 0);
        QVERIFY(list(dialog)->selectionModel()->isSelected(list(dialog)->currentIndex()));

        // Nothing of the failed attempt holds the library: another writer gets in at once, and
        // the same delete goes through once the refusal is gone.
        QVERIFY(m_fixture->library().exec(u"DROP TRIGGER 拒绝"_s));
        // Row 0 is not marked again: the mark left from the failed attempt has to be enough.
        DialogUser::press(dialog, Manager::kDeleteButton);
        QCOMPARE(m_fixture->messages().takeShown(), Messages{deleteQuestion(u"甲"_s)});
        QCOMPARE(DialogUser::categoryRows(dialog), QStringList{u"2|乙"_s});
    }));
    QCOMPARE(categoryRows(), QStringList{u"2|乙"_s});
    QCOMPARE(snippetRows(), QStringList{u"b|乙"_s});
}

void TestCategoryManagerDialog::onlyBackRebuildsTheTree_data()
{
    QTest::addColumn<DialogUser::Closing>("closing");
    QTest::addColumn<QStringList>("tree");

    QTest::newRow("返回") << DialogUser::Closing::Back << QStringList{u"乙"_s, u"丙"_s};
    // Closing this way keeps the old tree even though the library has changed: 甲 is deleted and 丙
    // added in each of the three rows.
    QTest::newRow("Escape") << DialogUser::Closing::Escape << QStringList{u"甲"_s, u"乙"_s};
    QTest::newRow("window closed") << DialogUser::Closing::Window << QStringList{u"甲"_s, u"乙"_s};
}

void TestCategoryManagerDialog::onlyBackRebuildsTheTree()
{
    QFETCH(DialogUser::Closing, closing);
    QFETCH(QStringList, tree);

    fill({u"甲"_s, u"乙"_s}, {});
    QVERIFY(m_fixture->start());
    // 0 acknowledges the message about the addition, 5 then accepts the deletion. The order
    // matches the steps below.
    m_fixture->messages().answerNext(0);
    m_fixture->messages().answerNext(5);

    // Starts as false, so a check that fails before the dialog is closed cannot leave it looking
    // closed.
    bool closed = false;
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        box(dialog, Manager::kNewNameBox)->setText(u"丙"_s);
        DialogUser::press(dialog, Manager::kAddButton);
        DialogUser::markRow(dialog, 0);
        DialogUser::press(dialog, Manager::kDeleteButton);
        QCOMPARE(DialogUser::categoryRows(dialog), (QStringList{u"2|乙"_s, u"3|丙"_s}));
        DialogUser::close(dialog, closing, Manager::kBackButton);
        // Noted while the dialog can still be asked, because it may be gone once whileDialogOpen()
        // returns.
        closed = !dialog->isVisible();
    }));
    QVERIFY(closed);
    // Reads the tree of the main window, not the library.
    QCOMPARE(m_fixture->childTexts(0), tree);
}

void TestCategoryManagerDialog::longNamesShowInFullAsTooltips()
{
    const QString longName = u"网络通信与套接字编程：TCP、UDP 与异步 I/O 的完整示例集合"_s;
    fill({u"甲"_s, longName, QString()}, {});
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        // Without this the tooltip would prove little, as the whole name could be read in the list
        // anyway.
        QTreeView *view = list(dialog);
        // Far wider than its column.
        QVERIFY(view->fontMetrics().horizontalAdvance(longName) > view->columnWidth(1));
        // Sends the tooltip event straight to the viewport instead of resting the mouse there. The
        // tooltip of the previous call has to vanish first, otherwise its text could be taken for
        // this row's. If it does not, the returned text matches no name and so fails the
        // comparison with a readable reason.
        const auto tooltipAt = [view](int row) {
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kPatienceMs))
                return u"(a tooltip that stays)"_s;
            const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
            QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &rest);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tooltipAt(1), longName);
        QCOMPARE(tooltipAt(0), u"甲"_s);
        // A nameless category has nothing to show.
        QCOMPARE(tooltipAt(2), QString());
        // A tooltip is a window of its own, and cleanup() checks that none is left visible.
        QToolTip::hideText();
    }));
}

void TestCategoryManagerDialog::renameBoxStartsWithThePickedName()
{
    fill({u"甲"_s, u"乙"_s}, {});
    QVERIFY(m_fixture->start());
    // Declines the question: its text is all this test needs, and nothing gets renamed.
    m_fixture->messages().answerNext(MessageRoutine::kNoResult);
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        DialogUser::pickRow(dialog, 1);
        QLineEdit *newName = box(dialog, Manager::kRenameToBox);
        QCOMPARE(newName->text(), u"乙"_s);
        // Selected and in focus, so that what the user types replaces it, or an edit changes it.
        QCOMPARE(newName->selectedText(), u"乙"_s);
        QCOMPARE(QApplication::focusWidget(), newName);
        // End drops the selection and puts the cursor behind the name, so typing 2 makes 乙2. Typed
        // straight away, it would have replaced 乙.
        QTest::keyClick(newName, Qt::Key_End);
        QTest::keyClicks(newName, u"2"_s);
        DialogUser::press(dialog, Manager::kRenameButton);
    }));
    QCOMPARE(m_fixture->messages().shown(),
             (QList<ScriptedMessages::Shown>{{u"确认要将：乙 改成：乙2 吗？"_s, 68, u"提示"_s}}));
}

void TestCategoryManagerDialog::longListShowsAndPicksEveryRow()
{
    // Far more rows than the list shows at once, with gaps in the IDs: the rows scrolled to are
    // the rows of the table, and the one picked or deleted there is the one the user saw.
    QVERIFY(m_fixture->library().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                                      u"INSERT INTO 分类名称 (名称分类) SELECT '类' || i FROM n"_s));
    // Removes 600 / 7 = 85 rows and leaves 515. ID 600 is no multiple of 7, so 类600 remains as the
    // last row.
    QVERIFY(m_fixture->library().exec(u"DELETE FROM 分类名称 WHERE \"ID\" % 7 = 0"_s));
    QVERIFY(m_fixture->start());
    m_fixture->messages().answerNext(MessageRoutine::kYesResult);

    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        QCOMPARE(DialogUser::categoryRows(dialog), categoryRows());
        // Row 514 of 515, counted from 0.
        const int last = int(categoryRows().size()) - 1;
        // Because of the gaps, row 437 holds ID 510: 72 of the IDs up to 510 are gone, and 510 -
        // 72 = 438 rows end there. Code that took the row number plus one for the ID would pick
        // 438 instead.
        DialogUser::pickRow(dialog, 437);
        const QString picked = categoryRows().at(437);
        QCOMPARE(DialogUser::renameBoxes(dialog),
                 (QStringList{picked.section(u'|', 0, 0), picked.section(u'|', 1), picked.section(u'|', 1)}));
        // Read before the deletion, since the same index has no row afterwards.
        const QString deleted = categoryRows().at(last);
        DialogUser::markRow(dialog, last);
        DialogUser::press(dialog, Manager::kDeleteButton);
        QVERIFY(!categoryRows().contains(deleted));
        QCOMPARE(DialogUser::categoryRows(dialog), categoryRows());
    }));
    QCOMPARE(m_fixture->messages().shown(), Messages{deleteQuestion(u"类600"_s)});
    // 600 - 85 - 1 = 514 rows: the gaps and the one deletion, nothing more.
    QCOMPARE(categoryRows().size(), 600 - 600 / 7 - 1);
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestCategoryManagerDialog)
#include "tst_categorymanagerdialog.moc"
