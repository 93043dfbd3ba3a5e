/*
 * Drives the main window the way a user would and compares what its snippet view ends up showing.
 * Each test gets a fresh fixture, fills its library under one category through startWith, then
 * replays gestures through perform or clicks on the fixture directly. The results are read back
 * from the radios, copy button, indicators, output box and clipboard. A table of cases covers the
 * plain combinations, and separate tests cover sequences that need checks in between, such as
 * undo, deleted rows, rebuilt trees and long texts. Rows must be stored before the window starts,
 * and the clipboard outlives a single test, so events() resets it.
 */
#include "browser/OutputBox.h"
#include "support/ArrivalWatch.h"
#include "support/MainWindowFixture.h"
#include "dialogs/SearchControls.h"
#include "app/MainWindowControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace Finder = SearchControls;
namespace Main = MainWindowControls;

namespace {

// One snippet row; an absent field (a null QString) is stored as no value at all.
struct Row {
    QString name;
    // The order matters twice: rows are built by position, and field n is the one radio n shows
    // and indicator n reports. A row with only code, data and notes therefore reads 10101.
    QString code, api, data, constants, notes;
};

const QStringList kRadios = Main::kModeRadios;
const QStringList kIndicators = Main::kModeIndicators;

// What the user does: clicks the first item bearing a text, clicks radio 1 to 5, types into the
// output box, presses the copy button.
enum class Gesture { Select, Radio, Type, Copy };

// The gesture decides which other member counts: text for Select and Type, radio for Radio,
// neither for Copy.
struct Action {
    Gesture gesture;
    QString text;
    int radio = 0;
};

Action select(const QString &item)
{
    return {Gesture::Select, item};
}

Action radio(int number)
{
    return {Gesture::Radio, {}, number};
}

Action type(const QString &text)
{
    return {Gesture::Type, text};
}

Action copy()
{
    return {Gesture::Copy, {}};
}

// The library, what the user does, and what the window then shows: the checked radio, the copy
// caption, the indicators (five characters, 1 for a lit one, 0 for a clear one), the output box
// and the clipboard.
struct ViewerCase {
    QList<Row> rows;
    QList<Action> actions;
    // Compared with checkedRadio(), so 1 to 5 is a real expectation, while 0 (none checked) or -1
    // (several checked) makes the case fail.
    int radio;
    QString caption;
    QString lit;
    QString shown;
    // What the clipboard holds at the end. Cases that never copy expect the marker that events()
    // put there beforehand.
    QString clipboard;
};

} // namespace

// Lets a whole ViewerCase travel through a QTest data column as a QVariant. The macro has to stand
// at global scope, outside the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(ViewerCase)

// The viewer: what a selection, a radio click and the copy button leave in the view mode, the
// copy caption, the five indicators, the output box and the clipboard.
class TestSnippetViewer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void events_data();
    void events();
    void caretReturnsToTheStart();
    void twinsShowTheirOwnRows();
    void aRowGoneMeanwhileMatchesNothing();
    void clickOnTheShownSnippetKeepsTheEditAndTheMode();
    void firstItemOfARebuildOpensOnItsFirstClick();
    void editsCanBeUndoneAndRedone();
    void eachShownTextStartsAnEmptyHistory();
    void aLongFieldArrivesWhileTheWindowPaints();

private:
    void startWith(const QList<Row> &rows);
    void perform(const Action &action);
    int checkedRadio() const;
    // Five characters, 1 for a lit indicator ("有" in red), 0 for a clear one (no caption).
    QString indicators() const;
    OutputBox *output() const;

    // Made in init() and dropped in cleanup(), so controls obtained from it, output() included,
    // are valid only within one test or data row.
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestSnippetViewer::init()
{
    // QTest calls this before each data row as well as each plain test, so no case sees a library
    // or window left by another.
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestSnippetViewer::cleanup()
{
    m_fixture.reset();
}

OutputBox *TestSnippetViewer::output() const
{
    return m_fixture->control<OutputBox>(Main::kOutputBox);
}

void TestSnippetViewer::startWith(const QList<Row> &rows)
{
    // The library is filled before the window starts and the category is opened, because the tree
    // does not follow later changes to the table by itself; aRowGoneMeanwhileMatchesNothing relies
    // on that.
    TestLibrary &library = m_fixture->library();
    library.addCategory(u"甲"_s);
    for (const Row &row : rows) {
        QVERIFY(library.exec(
            u"INSERT INTO 源码数据库 (源码名称, 源码分类, 代码区域, \"引用Api\", 引用数据, 引用常量, 源码备注) "
            u"VALUES (:n, '甲', :c, :a, :d, :k, :o)"_s,
            {{u":n"_s, row.name},
             {u":c"_s, row.code},
             {u":a"_s, row.api},
             {u":d"_s, row.data},
             {u":k"_s, row.constants},
             {u":o"_s, row.notes}}));
    }
    QVERIFY(m_fixture->start());
    // The only category is item 1. Double-clicking it brings in its snippets, and the count below
    // makes sure that all rows are listed before a test goes on.
    m_fixture->doubleClick(1);
    QCOMPARE(m_fixture->items().childItems(1).size(), rows.size());
}

void TestSnippetViewer::perform(const Action &action)
{
    switch (action.gesture) {
    case Gesture::Select: {
        // Finds the first item with this text only, so tests with two snippets of one name go
        // through childItems instead.
        const int item = m_fixture->itemNamed(action.text);
        QVERIFY(item != TreeItemModel::kNoItem);
        m_fixture->click(item);
        // Makes sure the click really landed on the item; otherwise a missed click would look like
        // a viewer that ignored the selection.
        QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), item);
        break;
    }
    case Gesture::Radio: {
        auto *radio = m_fixture->control<QRadioButton>(kRadios.at(action.radio - 1));
        // Clicks near the left edge at half height, over the round mark. The default is the
        // centre, which can miss in a wide button with a short caption, since a radio button
        // reacts only over its mark and caption.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(4, radio->height() / 2));
        break;
    }
    // The keys go in at the caret, which stands at the start after a text is shown: typing >> over
    // code gives >>code.
    case Gesture::Type: QTest::keyClicks(output(), action.text); break;
    case Gesture::Copy: m_fixture->control<QPushButton>(Main::kCopyButton)->click(); break;
    }
}

int TestSnippetViewer::checkedRadio() const
{
    int checked = 0;
    for (int i = 0; i < kRadios.size(); ++i) {
        // The first checked radio gives its number from 1 up, and a further one turns the result
        // into -1 for good. With radios 2 and 4 checked, the value goes 0, 2, -1.
        if (m_fixture->control<QRadioButton>(kRadios.at(i))->isChecked())
            checked = checked ? -1 : i + 1;
    }
    return checked;
}

QString TestSnippetViewer::indicators() const
{
    QString lit;
    for (const QString &name : kIndicators) {
        const QLabel *label = m_fixture->control<QLabel>(name);
        if (label->text() == u"有"_s && label->palette().color(QPalette::WindowText) == QColor(255, 0, 0))
            lit += u'1';
        else
            lit += label->text().isEmpty() ? u'0' : u'?';
    }
    return lit;
}

void TestSnippetViewer::events_data()
{
    QTest::addColumn<ViewerCase>("viewerCase");

    const Row full{u"全"_s, u"code"_s, u"api"_s, u"data"_s, u"const"_s, u"notes"_s};
    const Row some{u"部分"_s, u"c\nd"_s, QString(), u"types"_s, QString(), u"n"_s};
    const Row apiOnly{u"声明"_s, u""_s, u"api only"_s, u""_s, u""_s, u""_s};
    const Row dataOnly{u"数据"_s, u""_s, u""_s, u"data only"_s, u""_s, u""_s};
    const Row absent{u"空"_s, {}, {}, {}, {}, {}};
    // Mixes CR LF, a lone CR, a lone LF, a tab and a no-break space. The box's plain text turns
    // each line end into LF and the no-break space into a plain space, while an unedited copy must
    // still give the stored characters.
    const Row exact{u"换行"_s, u"a\r\nb\rc\n\td\u00a0e"_s, {}, {}, {}, {}};
    // Must equal the text events() places on the clipboard before the actions run.
    const QString untouched = u"<clipboard untouched>"_s;

    QTest::newRow("selection shows the code and lights present fields") << ViewerCase{
        QList<Row>{some}, QList<Action>{select(u"部分"_s)}, 1, u"复制代码"_s, u"10101"_s, u"c\nd"_s, untouched};
    QTest::newRow("declarations alone light their indicator alone") << ViewerCase{
        QList<Row>{apiOnly}, QList<Action>{select(u"声明"_s)}, 1, u"复制代码"_s, u"01000"_s, u""_s, untouched};
    QTest::newRow("data types alone light their indicator alone") << ViewerCase{
        QList<Row>{dataOnly}, QList<Action>{select(u"数据"_s)}, 1, u"复制代码"_s, u"00100"_s, u""_s, untouched};
    QTest::newRow("absent fields read as empty") << ViewerCase{
        QList<Row>{absent}, QList<Action>{select(u"空"_s)}, 1, u"复制代码"_s, u"00000"_s, u""_s, untouched};
    QTest::newRow("each radio shows its field") << ViewerCase{
        QList<Row>{full}, QList<Action>{select(u"全"_s), radio(2)}, 2, u"复制声明"_s, u"11111"_s, u"api"_s, untouched};
    QTest::newRow("constants") << ViewerCase{
        QList<Row>{full}, QList<Action>{select(u"全"_s), radio(4)}, 4, u"复制常量"_s, u"11111"_s, u"const"_s,
        untouched};
    QTest::newRow("notes") << ViewerCase{
        QList<Row>{full}, QList<Action>{select(u"全"_s), radio(5)}, 5, u"复制备注"_s, u"11111"_s, u"notes"_s,
        untouched};
    QTest::newRow("an empty field empties the box") << ViewerCase{
        QList<Row>{some}, QList<Action>{select(u"部分"_s), radio(2)}, 2, u"复制声明"_s, u"10101"_s, u""_s, untouched};
    QTest::newRow("selection returns to the code view")
        << ViewerCase{QList<Row>{full, some},
                      QList<Action>{select(u"全"_s), radio(3), select(u"部分"_s)},
                      1,
                      u"复制代码"_s,
                      u"10101"_s,
                      u"c\nd"_s,
                      untouched};
    // Selecting a category resets the radio and caption and clears the indicators, yet the box
    // keeps the last text. Here that is the data field chosen by radio 3, not the code the reset
    // radio stands for.
    QTest::newRow("a category item matches no snippet")
        << ViewerCase{QList<Row>{full},
                      QList<Action>{select(u"全"_s), radio(3), select(u"甲"_s)},
                      1,
                      u"复制代码"_s,
                      u"00000"_s,
                      u"data"_s,
                      untouched};
    // With no snippet current, a radio still changes the mode and caption but has no field to
    // show, so the code stays in the box.
    QTest::newRow("a radio with a category current keeps the text")
        << ViewerCase{QList<Row>{full},
                      QList<Action>{select(u"全"_s), select(u"甲"_s), radio(5)},
                      5,
                      u"复制备注"_s,
                      u"00000"_s,
                      u"code"_s,
                      untouched};
    QTest::newRow("copy takes the text exactly") << ViewerCase{
        QList<Row>{exact}, QList<Action>{select(u"换行"_s), copy()}, 1, u"复制代码"_s, u"10000"_s, u"a\nb\nc\n\td e"_s,
        exact.code};
    QTest::newRow("copy takes the user's edits") << ViewerCase{QList<Row>{full},
                                                               QList<Action>{select(u"全"_s), type(u">>"_s), copy()},
                                                               1,
                                                               u"复制代码"_s,
                                                               u"11111"_s,
                                                               u">>code"_s,
                                                               u">>code"_s};
    // The marker must be replaced by an empty text, which tells a copy of nothing from a copy that
    // did not happen.
    QTest::newRow("copy of an empty box") << ViewerCase{
        QList<Row>{dataOnly}, QList<Action>{select(u"数据"_s), copy()}, 1, u"复制代码"_s, u"00100"_s, u""_s, u""_s};
}

void TestSnippetViewer::events()
{
    QFETCH(ViewerCase, viewerCase);

    // The clipboard is shared by the whole process, so it gets a known text before each case.
    QGuiApplication::clipboard()->setText(u"<clipboard untouched>"_s);
    startWith(viewerCase.rows);
    for (const Action &action : std::as_const(viewerCase.actions))
        perform(action);

    QCOMPARE(checkedRadio(), viewerCase.radio);
    QCOMPARE(m_fixture->control<QPushButton>(Main::kCopyButton)->text(), viewerCase.caption);
    QCOMPARE(indicators(), viewerCase.lit);
    QCOMPARE(output()->toPlainText(), viewerCase.shown);
    QCOMPARE(QGuiApplication::clipboard()->text(), viewerCase.clipboard);
    // None of these gestures may bring up a message box.
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

void TestSnippetViewer::caretReturnsToTheStart()
{
    QString longCode;
    for (int line = 0; line < 2000; ++line)
        longCode += u"line %1 of a long snippet, wide enough to scroll sideways as well ............\n"_s.arg(line);
    // Code and notes hold the same text, so the size check in the loop holds whichever of the two
    // is on view.
    startWith({{u"长"_s, longCode, {}, {}, {}, longCode}});
    m_fixture->click(m_fixture->itemNamed(u"长"_s));

    for (const Action &action : {radio(5), select(u"甲"_s), radio(1)}) {
        // Moves the caret and the view away from the start before each action; without this, the
        // zero positions checked afterwards would prove nothing.
        output()->moveCursor(QTextCursor::End);
        QVERIFY(output()->verticalScrollBar()->value() > 0);
        perform(action);
        QCOMPARE(output()->textCursor().position(), 0);
        QCOMPARE(output()->verticalScrollBar()->value(), 0);
        QCOMPARE(output()->toPlainText().size(), longCode.size());
    }
}

void TestSnippetViewer::twinsShowTheirOwnRows()
{
    startWith({{u"同"_s, u"first"_s, u"api"_s, {}, {}, {}}, {u"同"_s, u"second"_s, {}, {}, {}, u"n"_s}});
    // Both items bear the same name, so only their item numbers tell them apart.
    const QList<int> twins = m_fixture->items().childItems(1);
    auto *copy = m_fixture->control<QPushButton>(Main::kCopyButton);

    m_fixture->click(twins.at(1));
    QCOMPARE(output()->text(), u"second"_s);
    QCOMPARE(indicators(), u"10001"_s);
    perform(radio(5));
    QCOMPARE(output()->text(), u"n"_s);
    m_fixture->click(twins.at(0));
    QCOMPARE(checkedRadio(), 1);
    QCOMPARE(output()->text(), u"first"_s);
    QCOMPARE(indicators(), u"11000"_s);
    perform(radio(5));
    // The first twin has no notes, so the box must be empty. A lookup by name could have brought
    // up the n of the other twin.
    QCOMPARE(output()->text(), QString());
    perform(radio(2));
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"api"_s);

    // 删除代码 on the first twin takes the row whose texts were on view; the second stays itself.
    m_fixture->messages().answerNext(5);
    m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->click();
    m_fixture->doubleClick(1);
    QCOMPARE(m_fixture->childTexts(1), QStringList{u"同"_s});
    m_fixture->click(m_fixture->items().childItems(1).at(0));
    QCOMPARE(output()->text(), u"second"_s);
    QCOMPARE(indicators(), u"10001"_s);
    QCOMPARE(m_fixture->library().rows(u"SELECT 代码区域 FROM 源码数据库"_s), QList<QVariantList>{{u"second"_s}});
}

void TestSnippetViewer::aRowGoneMeanwhileMatchesNothing()
{
    startWith({{u"甲一"_s, u"one"_s, u"api"_s, {}, {}, {}}, {u"甲二"_s, u"two"_s, u"api"_s, {}, {}, u"n"_s}});
    perform(select(u"甲一"_s));
    perform(radio(2));
    // Another program deletes the second snippet while the tree still lists it.
    QVERIFY(m_fixture->library().exec(u"DELETE FROM 源码数据库 WHERE 源码名称 = '甲二'"_s));
    // The snippet still has a tree item but no row, so it is treated like a category: mode and
    // indicators reset, text kept. Seeing two here, or n after radio 5, would mean that texts of
    // the deleted row were still used.
    perform(select(u"甲二"_s));
    QCOMPARE(checkedRadio(), 1);
    QCOMPARE(m_fixture->control<QPushButton>(Main::kCopyButton)->text(), u"复制代码"_s);
    QCOMPARE(indicators(), u"00000"_s);
    QCOMPARE(output()->text(), u"api"_s);
    perform(radio(5));
    QCOMPARE(output()->text(), u"api"_s);
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

void TestSnippetViewer::clickOnTheShownSnippetKeepsTheEditAndTheMode()
{
    startWith({{u"全"_s, u"code"_s, u"api"_s, {}, {}, {}}});
    perform(select(u"全"_s));
    perform(radio(2));
    perform(type(u">>"_s));
    // A second click on the snippet already on view must not load it again, since that would drop
    // the typed >> and return to the code.
    perform(select(u"全"_s));
    QCOMPARE(checkedRadio(), 2);
    QCOMPARE(m_fixture->control<QPushButton>(Main::kCopyButton)->text(), u"复制声明"_s);
    QCOMPARE(indicators(), u"11000"_s);
    QCOMPARE(output()->text(), u">>api"_s);
    perform(copy());
    QCOMPARE(QGuiApplication::clipboard()->text(), u">>api"_s);
}

void TestSnippetViewer::firstItemOfARebuildOpensOnItsFirstClick()
{
    startWith({{u"全"_s, u"whole"_s, u"api"_s, {}, {}, {}}, {u"半"_s, u"half"_s, {}, {}, {}, {}}});
    perform(select(u"全"_s));
    perform(radio(2));
    // The rebuild makes the category current, without showing it.
    m_fixture->control<QPushButton>(Main::kReloadButton)->click();
    // The category is current after the rebuild although no click has shown it, so being current
    // must not count as being on view. The click that follows has to reset the mode.
    QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 1);
    QCOMPARE(checkedRadio(), 2);
    m_fixture->click(1);
    QCOMPARE(checkedRadio(), 1);
    QCOMPARE(indicators(), u"00000"_s);
    QCOMPARE(output()->text(), u"api"_s);

    // So does the first hit of each search, though the item shown last had the same number.
    for (const auto &[keyword, shown] : {std::pair{u"%"_s, u"half"_s}, std::pair{u"全"_s, u"whole"_s}}) {
        // A structured binding cannot be captured by its plain name before C++20, hence the init
        // capture that makes a reference to it.
        QVERIFY(m_fixture->whileDialogOpen(Main::kSearchButton, [&keyword = keyword](QDialog *dialog) {
            QTest::mouseClick(dialog->findChild<QCheckBox *>(Finder::kByNameCheck), Qt::LeftButton);
            QInputMethodEvent typed;
            // The keyword arrives as text committed by an input method, the way Chinese characters
            // reach a line edit, not as single key presses.
            typed.setCommitString(keyword);
            QApplication::sendEvent(dialog->findChild<QLineEdit *>(Finder::kNameBox), &typed);
            QTest::mouseClick(dialog->findChild<QPushButton *>(Finder::kSearchButton), Qt::LeftButton);
        }));
        QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 1);
        m_fixture->click(1);
        // The box goes from api to half to whole. A click wrongly taken as one on the item already
        // shown would leave the previous text standing.
        QCOMPARE(output()->text(), shown);
    }
    QCOMPARE(indicators(), u"11000"_s);
}

void TestSnippetViewer::editsCanBeUndoneAndRedone()
{
    const QString code = u"a\r\nb"_s;
    startWith({{u"全"_s, code, {}, {}, {}, {}}});
    perform(select(u"全"_s));
    // Putting a text into the box must not itself count as an edit that can be undone.
    QVERIFY(!output()->document()->isUndoAvailable());
    output()->moveCursor(QTextCursor::End);
    perform(type(u"xy"_s));
    // After an edit, text() gives the box's own content with LF line ends; the stored CR LF comes
    // back only when undo returns to the unedited state.
    QCOMPARE(output()->text(), u"a\nbxy"_s);

    QTest::keyClick(output(), Qt::Key_Z, Qt::ControlModifier);
    // Back to the stored text exactly, its CR LF included.
    QCOMPARE(output()->text(), code);
    QTest::keyClick(output(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(output()->text(), u"a\nbxy"_s);
    // Undoes once more so that Ctrl+Y has something to redo; both redo shortcuts must work.
    QTest::keyClick(output(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(output(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(output()->text(), u"a\nbxy"_s);
}

void TestSnippetViewer::eachShownTextStartsAnEmptyHistory()
{
    // Long enough to go into the box in several parts.
    QString longCode;
    for (int line = 0; line < 20000; ++line)
        longCode += u"line %1 of a long snippet\n"_s.arg(line);
    startWith({{u"长"_s, longCode, {}, {}, {}, u"notes"_s}, {u"短"_s, u"short"_s, {}, {}, {}, {}}});

    perform(select(u"短"_s));
    // Leaves an undo step behind, so the next selection has a history to clear.
    perform(type(u"edit"_s));
    QVERIFY(output()->document()->isUndoAvailable());
    perform(select(u"长"_s));
    QCOMPARE(output()->text(), longCode);
    QCOMPARE(output()->document()->availableUndoSteps(), 0);
    // With no steps left, Ctrl+Z must neither bring back the short snippet nor take away the last
    // part of the long one.
    QTest::keyClick(output(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(output()->text(), longCode);

    perform(type(u"edit"_s));
    // Switching the field within one snippet has to clear the history just as switching snippets
    // does.
    perform(radio(5));
    QCOMPARE(output()->document()->availableUndoSteps(), 0);
    QTest::keyClick(output(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(output()->text(), u"notes"_s);
}

void TestSnippetViewer::aLongFieldArrivesWhileTheWindowPaints()
{
    // Enough lines that the box takes them in many parts and yield intervals, also in a fast build.
    QString notes;
    for (int line = 0; line < 40000; ++line)
        notes += u"备注 %1 "_s.arg(line) + QString(80, u'x') + u'\n';
    startWith({{u"长"_s, u"code"_s, {}, {}, {}, notes}});
    perform(select(u"长"_s));
    // The second callable reports how many characters the document holds, a number that grows
    // while the notes go in part by part.
    const bool uiRanWhileShowing =
        uiRanWhileArriving([&] { perform(radio(5)); }, [&] { return qint64(output()->document()->characterCount()); });
    // A plain QVERIFY keeps a mismatch from formatting two texts of about 3.6 million characters
    // each.
    QVERIFY(output()->text() == notes);
    QVERIFY2(uiRanWhileShowing, "the window had no turn while the notes were put in the box");
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestSnippetViewer)
#include "tst_snippetviewer.moc"
