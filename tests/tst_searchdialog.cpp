/*
 * Runs searches through the real dialog with simulated mouse, keyboard and input method events,
 * then compares the main window's tree with a library of known content. A test fills the library,
 * starts the window and passes its steps to withDialog(), which runs them while the dialog is
 * modal. search() turns a SearchInput into clicks and typing; its hits replace the tree's content
 * under item 0, the root. Snippets go by labels here, because names may be empty or shared.
 */
#include "browser/OutputBox.h"
#include "support/ArrivalWatch.h"
#include "support/MainWindowFixture.h"
#include "support/WindowSystemInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

// What the user sets in the dialog before pressing 搜索.
struct SearchInput {
    // Test rows fill the fields by position, so their order matters. A keyword counts only with
    // its check box set, since the box is disabled otherwise and search() passes over it.
    bool byName = false;
    QString name;
    bool byNotes = false;
    QString notes;
    bool descending = false;
};
// Lets the struct travel in a QVariant, as addColumn and QFETCH need.
Q_DECLARE_METATYPE(SearchInput)

// The search dialog, opened with the main window's 代码搜索 button and driven while it is modal:
// its options and refusals, the search itself on a small library, and the hits it leaves in the
// main tree.
class TestSearchDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensInItsLayoutState();
    void keywordBoxFollowsItsCheckBox_data();
    void keywordBoxFollowsItsCheckBox();
    void refusals_data();
    void refusals();
    void searches_data();
    void searches();
    void secondSearchReplacesTheFirst();
    void hitsStayUntilTheCategoryTreeIsLoaded();
    void hitsAreSnippetItems();
    void clickDuringASearchWaitsForIt_data();
    void clickDuringASearchWaitsForIt();

private:
    // The snippets of the small library, by label: name and notes.
    void fillSmallLibrary();
    // Opens the dialog through 按钮2, runs steps on it while it is open, then leaves it through
    // its 返回 button if it is still open.
    void withDialog(const std::function<void(QDialog *)> &steps);
    // Sets the options as a user does and presses 搜索.
    void search(QDialog *dialog, const SearchInput &input);
    // The root's children as "name#id", sorted.
    QStringList hitsWithIds() const;
    // Types text as a user does: ASCII on the keys, everything else through the input method.
    static void type(QWidget *widget, const QString &text);

    // Finds a control by its object name and type. The result is null if either differs, and
    // callers use it unchecked, so a renamed control shows up as a crash here and not as a failed
    // check.
    template <typename T>
    static T *control(QDialog *dialog, const QString &name)
    {
        return dialog->findChild<T *>(name);
    }

    std::unique_ptr<MainWindowFixture> m_fixture;
    // Both maps go by the labels of fillSmallLibrary(): the ID given by the library, and the name,
    // which differs from the label for most snippets.
    QHash<QString, int> m_ids;
    QHash<QString, QString> m_names;
};

// One test object runs all functions and data rows, so the maps are emptied along with the new
// fixture; IDs of an earlier library would mislead.
void TestSearchDialog::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    m_ids.clear();
    m_names.clear();
}

void TestSearchDialog::cleanup()
{
    // The fixture's window has to be gone before the check for windows left open.
    m_fixture.reset();
    verifyNoVisibleWindow();
}

// Must run before the window starts, as the tests do, and fills m_ids and m_names for them. The
// rows are picked for the searches: names with a quote, % and _, one empty name, two equal names,
// and axb as the near match of a_b.
void TestSearchDialog::fillSmallLibrary()
{
    struct Row {
        QString label, name, notes;
    };
    const QList<Row> rows{
        {u"alpha"_s, u"Alpha"_s, u"快速排序的笔记"_s},   {u"beta"_s, u"beta"_s, u"it's fine"_s},
        {u"obrien"_s, u"O'Brien"_s, QString()},          {u"percent"_s, u"100%完成"_s, u"percent"_s},
        {u"underscore"_s, u"a_b"_s, u"underscore"_s},    {u"axb"_s, u"axb"_s, QString()},
        {u"nameless"_s, QString(), u"快速排序，无名"_s}, {u"same1"_s, u"同名"_s, u"dup one"_s},
        {u"same2"_s, u"同名"_s, u"dup two"_s},
    };
    m_fixture->library().addCategory(u"甲"_s);
    for (const Row &row : rows) {
        // The code is made from the label, so the text in the output box tells which snippet is
        // shown.
        m_ids.insert(row.label,
                     m_fixture->library().addSnippet(row.name, u"甲"_s, row.label + u" code"_s, {}, {}, {}, row.notes));
        m_names.insert(row.label, row.name);
    }
}

// A failed check inside steps leaves only the lambda. The code after withDialog() still runs, on a
// test already marked as failed.
void TestSearchDialog::withDialog(const std::function<void(QDialog *)> &steps)
{
    QVERIFY(m_fixture->whileDialogOpen(u"按钮2"_s, steps));
    QVERIFY(!QApplication::activeModalWidget());
}

// The check boxes come first because they enable the keyword boxes. By the time the click on 按钮1
// returns, the search has finished or been refused, so callers can check the tree or the messages
// at once.
void TestSearchDialog::search(QDialog *dialog, const SearchInput &input)
{
    const auto setType = [dialog](const QString &box, bool checked) {
        auto *checkBox = control<QCheckBox>(dialog, box);
        // A click toggles, so it is sent only if the state has to change. That lets a second
        // search in the same dialog start from the options of the first.
        if (checkBox->isChecked() != checked)
            QTest::mouseClick(checkBox, Qt::LeftButton);
    };
    const auto setKeyword = [dialog](const QString &box, const QString &text) {
        auto *edit = control<QLineEdit>(dialog, box);
        // A disabled box takes no input, and its text was cleared when its check box was unset.
        if (edit->isEnabled() && edit->text() != text) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            type(edit, text);
        }
    };
    setType(u"选择框1"_s, input.byName);
    setType(u"选择框2"_s, input.byNotes);
    setKeyword(u"编辑框1"_s, input.name);
    setKeyword(u"编辑框2"_s, input.notes);
    const QString order = input.descending ? u"单选框2"_s : u"单选框1"_s;
    QTest::mouseClick(control<QRadioButton>(dialog, order), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(dialog, u"按钮1"_s), Qt::LeftButton);
}

// The names are compared in order elsewhere. Here the order is given up on purpose: sorting lets
// two hits of one name come in either order while their IDs are still checked.
QStringList TestSearchDialog::hitsWithIds() const
{
    QStringList hits;
    const TreeItemModel &items = m_fixture->items();
    for (const int hit : items.childItems(0))
        hits.append(items.ItemText(hit) + u'#' + QString::number(items.ItemValue(hit)));
    hits.sort();
    return hits;
}

// Goes through the text one UTF-16 unit at a time, which suits the characters typed in these
// tests; one beyond the basic plane would arrive as two halves. Either way the text enters as user
// input, so the box's length limit applies to it.
void TestSearchDialog::type(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(widget, char(character.unicode()));
        } else {
            QInputMethodEvent event;
            event.setCommitString(character);
            QApplication::sendEvent(widget, &event);
        }
    }
}

void TestSearchDialog::opensInItsLayoutState()
{
    QVERIFY(m_fixture->start());
    withDialog([&](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), u"代码搜索 (支持叠加搜索)"_s);
        QCOMPARE(dialog->size(), QSize(246, 160));
        // It opens at its layout's size, the least it can be made by hand; larger it may be.
        QCOMPARE(dialog->minimumSize(), dialog->size());
        QVERIFY(control<QRadioButton>(dialog, u"单选框1"_s)->isChecked());
        QVERIFY(!control<QRadioButton>(dialog, u"单选框2"_s)->isChecked());
        // The default button is the one that Enter presses, which refusals() makes use of.
        QVERIFY(control<QPushButton>(dialog, u"按钮1"_s)->isDefault());
        QVERIFY(!control<QPushButton>(dialog, u"按钮2"_s)->isDefault());
        const QList<std::pair<QString, QString>> pairs{{u"选择框1"_s, u"编辑框1"_s}, {u"选择框2"_s, u"编辑框2"_s}};
        for (const auto &[checkName, boxName] : pairs) {
            auto *checkBox = control<QCheckBox>(dialog, checkName);
            auto *box = control<QLineEdit>(dialog, boxName);
            QVERIFY(!checkBox->isChecked());
            QVERIFY(!box->isEnabled());
            QVERIFY(box->text().isEmpty());

            // At most 22 characters, Chinese ones counting one each.
            QTest::mouseClick(checkBox, Qt::LeftButton);
            // Thirty characters are typed, four Chinese ones and 26 letters. The box keeps 22 of
            // them: the four and the letters A to R.
            type(box, u"代码片段ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s);
            QCOMPARE(box->text(), u"代码片段ABCDEFGHIJKLMNOPQR"_s);
        }
        QTest::mouseClick(control<QRadioButton>(dialog, u"单选框2"_s), Qt::LeftButton);
        QVERIFY(!control<QRadioButton>(dialog, u"单选框1"_s)->isChecked());
    });
    // A fresh opening starts from the layout again.
    withDialog([&](QDialog *dialog) {
        QVERIFY(control<QRadioButton>(dialog, u"单选框1"_s)->isChecked());
        QVERIFY(!control<QCheckBox>(dialog, u"选择框1"_s)->isChecked());
        QVERIFY(!control<QLineEdit>(dialog, u"编辑框1"_s)->isEnabled());
        QVERIFY(control<QLineEdit>(dialog, u"编辑框1"_s)->text().isEmpty());
    });
}

void TestSearchDialog::keywordBoxFollowsItsCheckBox_data()
{
    QTest::addColumn<QString>("checkBox");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("otherBox");
    QTest::newRow("name") << u"选择框1"_s << u"编辑框1"_s << u"编辑框2"_s;
    QTest::newRow("notes") << u"选择框2"_s << u"编辑框2"_s << u"编辑框1"_s;
}

void TestSearchDialog::keywordBoxFollowsItsCheckBox()
{
    QFETCH(QString, checkBox);
    QFETCH(QString, box);
    QFETCH(QString, otherBox);
    QVERIFY(m_fixture->start());
    withDialog([&](QDialog *dialog) {
        auto *check = control<QCheckBox>(dialog, checkBox);
        auto *edit = control<QLineEdit>(dialog, box);
        auto *other = control<QLineEdit>(dialog, otherBox);
        // Every call toggles the check box. The box must be empty straight after either change:
        // unsetting clears it, and setting does not bring the old keyword back.
        const auto clickAndType = [&](const QString &text) {
            QTest::mouseClick(check, Qt::LeftButton);
            QCOMPARE(edit->isEnabled(), check->isChecked());
            QVERIFY(edit->text().isEmpty());
            if (edit->isEnabled())
                type(edit, text);
        };
        clickAndType(u"第一"_s);
        QCOMPARE(edit->text(), u"第一"_s);
        // This click unsets the box, so there is nothing to type; the next one sets it again for
        // the second keyword.
        clickAndType(QString());
        clickAndType(u"第二"_s);
        QCOMPARE(edit->text(), u"第二"_s);
        // The keyboard's toggle keeps the pair in step too.
        QTest::keyClick(check, Qt::Key_Space);
        QVERIFY(!check->isChecked());
        QVERIFY(!edit->isEnabled());
        QVERIFY(edit->text().isEmpty());
        // Toggling one pair, by mouse or by key, must leave the other box disabled.
        QVERIFY(!other->isEnabled());
    });
}

void TestSearchDialog::refusals_data()
{
    QTest::addColumn<SearchInput>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString noType = u"请选择要搜索的类型！"_s;
    const QString noKeyword = u"请输入要搜索的关键词！"_s;
    // No keyword box is to blame here, so the focus stays on the button that was clicked.
    QTest::newRow("nothing checked") << SearchInput{} << noType << u"按钮1"_s;
    QTest::newRow("name checked, empty") << SearchInput{true, {}, false, {}} << noKeyword << u"编辑框1"_s;
    // 编辑框1 is disabled then and cannot take the focus; it stays where it was, not in 编辑框2.
    QTest::newRow("notes checked, empty") << SearchInput{false, {}, true, {}} << noKeyword << u"按钮1"_s;
    // Refused only because both are empty. With one keyword given the search runs, as two rows of
    // searches_data() show.
    QTest::newRow("both checked, both empty") << SearchInput{true, {}, true, {}} << noKeyword << u"编辑框1"_s;
    QTest::newRow("both checked, both empty, descending")
        << SearchInput{true, {}, true, {}, true} << noKeyword << u"编辑框1"_s;
}

void TestSearchDialog::refusals()
{
    QFETCH(SearchInput, input);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    fillSmallLibrary();
    QVERIFY(m_fixture->start());
    // Taken before the dialog opens, to show at the end that refused searches left the category
    // tree as it was.
    const QStringList categories = m_fixture->childTexts(0);

    withDialog([&](QDialog *dialog) {
        auto *searchButton = control<QPushButton>(dialog, u"按钮1"_s);
        search(dialog, input);
        // takeShown() also empties the list, so the check after the Enter key sees only the second
        // message.
        QCOMPARE(m_fixture->messages().takeShown(), (QList<ScriptedMessages::Shown>{{message, 16, u"提示"_s}}));
        QCOMPARE(dialog->focusWidget()->objectName(), focus);

        // Enter on the default button is refused the same way, and the focus is sent again.
        searchButton->setFocus();
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        QCOMPARE(m_fixture->messages().takeShown(), (QList<ScriptedMessages::Shown>{{message, 16, u"提示"_s}}));
        QCOMPARE(dialog->focusWidget()->objectName(), focus);
    });
    QCOMPARE(m_fixture->items().ItemText(0), u"分类查询"_s);
    QCOMPARE(m_fixture->childTexts(0), categories);
}

void TestSearchDialog::searches_data()
{
    QTest::addColumn<SearchInput>("input");
    QTest::addColumn<QStringList>("expected"); // labels of the hits, in order

    // The order ignores case: by character code Alpha would come before a_b, but as alpha it
    // follows, since _ sorts before l.
    QTest::newRow("name only") << SearchInput{true, u"a"_s, false, {}}
                               << QStringList{u"underscore"_s, u"alpha"_s, u"axb"_s, u"beta"_s};
    // The notes of alpha and of the nameless snippet both hold the keyword, so the missing name
    // alone decides.
    QTest::newRow("notes only, nameless snippet left out")
        << SearchInput{false, {}, true, u"快速排序"_s} << QStringList{u"alpha"_s};
    // The name keyword alone would find four snippets; only beta has "fine" in its notes too.
    QTest::newRow("both, joined by AND") << SearchInput{true, u"b"_s, true, u"fine"_s} << QStringList{u"beta"_s};
    // An empty box adds no condition, so this equals a search by name alone. O'Brien is found for
    // b, so matching ignores case as well.
    QTest::newRow("both checked, notes box empty")
        << SearchInput{true, u"b"_s, true, {}} << QStringList{u"underscore"_s, u"axb"_s, u"beta"_s, u"obrien"_s};
    // The two hits look alike in the list of names; only the comparison by ID tells whether both
    // are there.
    QTest::newRow("both checked, name box empty: one name, two IDs")
        << SearchInput{true, {}, true, u"dup"_s} << QStringList{u"same1"_s, u"same2"_s};
    QTest::newRow("quote in the name keyword") << SearchInput{true, u"'"_s, false, {}} << QStringList{u"obrien"_s};
    QTest::newRow("quote in the notes keyword") << SearchInput{false, {}, true, u"t's"_s} << QStringList{u"beta"_s};
    // The name is 100%完成, which does not contain 1%成 as written. It is found because % stands for
    // the 00%完 in between.
    QTest::newRow("% is a wildcard") << SearchInput{true, u"1%成"_s, false, {}} << QStringList{u"percent"_s};
    // The _ stands for any single character and so takes in axb.
    QTest::newRow("_ is a wildcard") << SearchInput{true, u"a_b"_s, false, {}}
                                     << QStringList{u"underscore"_s, u"axb"_s};
    // With the trailing space cut off, the keyword would find alpha.
    QTest::newRow("keyword not trimmed") << SearchInput{true, u"Alpha "_s, false, {}} << QStringList{};
    // The same four hits as for b in ascending order, exactly reversed.
    QTest::newRow("descending") << SearchInput{true, u"b"_s, false, {}, true}
                                << QStringList{u"obrien"_s, u"beta"_s, u"axb"_s, u"underscore"_s};
    QTest::newRow("no hits") << SearchInput{true, u"zzz"_s, true, u"zzz"_s} << QStringList{};
}

// Translates the expected labels into names, compared in order, and into name#ID pairs, compared
// as a sorted list.
void TestSearchDialog::searches()
{
    QFETCH(SearchInput, input);
    QFETCH(QStringList, expected);
    fillSmallLibrary();
    QVERIFY(m_fixture->start());

    withDialog([&](QDialog *dialog) { search(dialog, input); });

    QStringList names;
    QStringList withIds;
    for (const QString &label : std::as_const(expected)) {
        names.append(m_names.value(label));
        withIds.append(m_names.value(label) + u'#' + QString::number(m_ids.value(label)));
    }
    withIds.sort();

    const TreeItemModel &items = m_fixture->items();
    QVERIFY(m_fixture->messages().shown().isEmpty());
    QCOMPARE(items.ItemText(0), u"搜索结果"_s);
    QCOMPARE(items.itemImage(0), TreeItemModel::kRootImage);
    // The root counts as an item, so four hits make five. A larger number would mean leftovers of
    // the category tree.
    QCOMPARE(items.ItemCount(), 1 + expected.size());
    QCOMPARE(m_fixture->childTexts(0), names);
    QCOMPARE(hitsWithIds(), withIds);
    for (const int hit : items.childItems(0))
        QCOMPARE(items.itemImage(hit), TreeItemModel::kSnippetImage);
    // The first hit, item 1, becomes the current one. Without hits nothing is current and itemAt()
    // gives -1. No message appears in that case either.
    QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), expected.isEmpty() ? -1 : 1);
}

void TestSearchDialog::secondSearchReplacesTheFirst()
{
    fillSmallLibrary();
    QVERIFY(m_fixture->start());
    withDialog([&](QDialog *dialog) {
        search(dialog, {true, u"a"_s, false, {}});
        QCOMPARE(m_fixture->childTexts(0).size(), 4);
        // search() unsets the name box by a click and sets the notes box, all in the same open
        // dialog.
        search(dialog, {false, {}, true, u"dup"_s});
        // The root and the two new hits; the four of the first search must be gone, not added to.
        QCOMPARE(m_fixture->items().ItemCount(), 3);
        QCOMPARE(m_fixture->items().ItemText(0), u"搜索结果"_s);
        QCOMPARE(m_fixture->childTexts(0), (QStringList{u"同名"_s, u"同名"_s}));
        QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 1);
        // A search leaves the options as the user set them.
        QVERIFY(!control<QCheckBox>(dialog, u"选择框1"_s)->isChecked());
        QVERIFY(control<QCheckBox>(dialog, u"选择框2"_s)->isChecked());
        QCOMPARE(control<QLineEdit>(dialog, u"编辑框2"_s)->text(), u"dup"_s);
    });
}

void TestSearchDialog::hitsStayUntilTheCategoryTreeIsLoaded()
{
    fillSmallLibrary();
    m_fixture->library().addCategory(u"乙"_s);
    QVERIFY(m_fixture->start());
    withDialog([&](QDialog *dialog) { search(dialog, {true, u"beta"_s, false, {}}); });
    QCOMPARE(m_fixture->items().ItemText(0), u"搜索结果"_s);
    QCOMPARE(m_fixture->childTexts(0), QStringList{u"beta"_s});

    // Loading the categories through this button is what ends the display of hits. Closing the
    // dialog, as just checked, does not.
    QTest::mouseClick(m_fixture->control<QPushButton>(u"按钮_初始"_s), Qt::LeftButton);
    QCOMPARE(m_fixture->items().ItemText(0), u"分类查询"_s);
    QCOMPARE(m_fixture->childTexts(0), (QStringList{u"甲"_s, u"乙"_s}));
    // The root and the two categories, with no hit left among them.
    QCOMPARE(m_fixture->items().ItemCount(), 3);
    QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 1);
}

void TestSearchDialog::hitsAreSnippetItems()
{
    fillSmallLibrary();
    QVERIFY(m_fixture->start());
    withDialog([&](QDialog *dialog) { search(dialog, {true, u"a"_s, false, {}}); });
    // The first hit is current already; the first click on it shows it all the same.
    m_fixture->click(1);
    // Item 1 is a_b, the first of the names in order, and its code was made from its label.
    QCOMPARE(m_fixture->control<OutputBox>(u"编辑框1"_s)->text(), u"underscore code"_s);

    // 删除代码 deletes the very row of a hit, by its ID, even beside a namesake.
    withDialog([&](QDialog *dialog) { search(dialog, {true, u"同名"_s, false, {}}); });
    m_fixture->click(2);
    // Which of the two namesakes comes second is not assumed. The ID is read from the tree, and
    // taking it out of the set of both leaves the one that must survive.
    const int deleted = m_fixture->items().ItemValue(2);
    const QSet<int> namesakes{m_ids.value(u"same1"_s), m_ids.value(u"same2"_s)};
    QVERIFY(namesakes.contains(deleted));
    const int kept = *(namesakes - QSet<int>{deleted}).cbegin();
    // The answer is queued beforehand, because the question comes up while the click below is
    // still being handled.
    m_fixture->messages().answerNext(5);
    QTest::mouseClick(m_fixture->control<QPushButton>(u"按钮3"_s), Qt::LeftButton);
    const auto count = [this](int id) {
        return m_fixture->library()
            .value(u"SELECT COUNT(*) FROM 源码数据库 WHERE \"ID\" = :id"_s, {{u":id"_s, id}})
            .toInt();
    };
    QCOMPARE(count(deleted), 0);
    QCOMPARE(count(kept), 1);
}

// The click under test goes to either button: 搜索 must run a second search in the open dialog, 返回
// must close it.
void TestSearchDialog::clickDuringASearchWaitsForIt_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("搜索") << u"按钮1"_s << true;
    QTest::newRow("返回") << u"按钮2"_s << false;
}

void TestSearchDialog::clickDuringASearchWaitsForIt()
{
    QFETCH(QString, button);
    QFETCH(bool, staysOpen);
    // Enough hits that the search hands control back to the event loop while the tree is filling,
    // which the test depends on.
    constexpr int kSnippets = 100000;
    m_fixture->library().addCategory(u"大"_s);
    // Generates the numbers from 1 to kSnippets and pads them to six digits: 1 becomes 1000001
    // and, with its first digit cut off, 000001. The padding makes the order of names that of the
    // numbers, so 片段000001 is the first hit.
    QVERIFY(
        m_fixture->library().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
                                  u"INSERT INTO 源码数据库 (源码名称, 源码分类, 源码备注) "
                                  u"SELECT '片段' || substr(CAST(1000000 + i AS TEXT), 2), '大', '' FROM n"_s,
                                  {{u":count"_s, kSnippets}}));
    QVERIFY(m_fixture->start());

    // Start values that a press cannot record: a count is at least 0, and -1 already means that no
    // item is current.
    int hitsWhenPressed = -1;
    int currentWhenPressed = -2;
    int searches = 0;
    bool uiRanDuringSearch = false;
    withDialog([&](QDialog *dialog) {
        auto *target = control<QPushButton>(dialog, button);
        auto *searchButton = control<QPushButton>(dialog, u"按钮1"_s);
        // Connected after the dialog's own handler, so it counts finished searches.
        connect(searchButton, &QPushButton::clicked, this, [&] { ++searches; });

        QTest::mouseClick(control<QCheckBox>(dialog, u"选择框1"_s), Qt::LeftButton);
        type(control<QLineEdit>(dialog, u"编辑框1"_s), u"片段"_s);
        // Runs during the first yield of the search below: the user clicks while the tree fills.
        QTimer::singleShot(0, this, [&] {
            // Connected only now, with the search under way. In the 搜索 row the target is the same
            // button that starts the first search, and an earlier connection would record that
            // press too.
            connect(target, &QPushButton::pressed, this, [&] {
                hitsWhenPressed = int(m_fixture->items().childItems(0).size());
                currentWhenPressed = m_fixture->items().itemAt(m_fixture->tree()->currentIndex());
            });
            // Posted to arrive through the event loop. A click sent directly would be handled on
            // the spot, in the middle of the search, and prove nothing about waiting.
            postClick(target);
        });
        // The first function starts the search and returns when it is over; the second reports how
        // many hits the tree holds so far.
        uiRanDuringSearch = uiRanWhileArriving([&] { QTest::mouseClick(searchButton, Qt::LeftButton); },
                                               [&] { return qint64(m_fixture->items().childItems(0).size()); });
        // Right after the first search the click is still waiting: one search has finished, no
        // press has been recorded, and the dialog is open whichever button was clicked.
        QCOMPARE(searches, 1);
        QCOMPARE(hitsWhenPressed, -1);
        QVERIFY(dialog->isVisible());

        // The QTRY macros run the event loop, which is what finally delivers the waiting click.
        if (staysOpen)
            QTRY_COMPARE(searches, 2);
        else
            QTRY_VERIFY(!dialog->isVisible());
    });
    // The hits showed as they came, and the click waited for the running search, which it did not
    // cut short.
    QVERIFY(uiRanDuringSearch);
    // The press found the complete tree with its first hit current.
    QCOMPARE(hitsWhenPressed, kSnippets);
    QCOMPARE(currentWhenPressed, 1);
    QCOMPARE(searches, staysOpen ? 2 : 1);
    // After a second search the number is still the same, so its hits replaced the earlier ones.
    QCOMPARE(m_fixture->items().childItems(0).size(), kSnippets);
    QCOMPARE(m_fixture->items().ItemText(1), u"片段000001"_s);
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

// The tests need widgets, and so a full application object.
QTEST_MAIN(TestSearchDialog)
#include "tst_searchdialog.moc"
