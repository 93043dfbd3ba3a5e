/*
 * Sends key and mouse events to the running main window and its dialogs and checks what they did:
 * which button was clicked, which dialog opened, where the focus went, what was saved. Each test
 * gets a fresh MainWindowFixture, fills its library as needed, starts the window and only then
 * sends events. The main window's tests begin with startWithSnippets, those of the dialogs work
 * inside whileDialogOpen. Answers to questions are queued in the fixture's scripted messages
 * before the key that brings the question up, and the messages shown are compared afterwards.
 */
#include "app/DialogLauncher.h"
#include "app/MainWindowControls.h"
#include "browser/OutputBox.h"
#include "dialogs/SearchControls.h"
#include "dialogs/SnippetEntryControls.h"
#include "support/DialogUser.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Entry = SnippetEntryControls;
namespace Finder = SearchControls;

using Messages = QList<ScriptedMessages::Shown>;

namespace {

// A key with its modifiers as one value, so that both fit in a single data column.
struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const QString kGiveUpQuestion = u"放弃已输入的内容吗？"_s;

} // namespace

Q_DECLARE_METATYPE(Keys)

// The keyboard: the main window's keys for its buttons and view modes, the entry dialog's keys
// and its question before typed text is thrown away, the search dialog's keyword boxes.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysPressTheirButtons_data();
    void keysPressTheirButtons();
    void launcherKeysOpenTheirDialogs_data();
    void launcherKeysOpenTheirDialogs();
    void deleteKeyWorksInTheTreeOnly();
    void copyKeyCopiesTheOutputBox();
    void entryCodeBoxesKeepTabAndLeaveByControlTab_data();
    void entryCodeBoxesKeepTabAndLeaveByControlTab();
    void controlEnterSavesFromEveryBox_data();
    void controlEnterSavesFromEveryBox();
    void typedTextIsThrownAwayOnlyWhenTheUserSaysSo_data();
    void typedTextIsThrownAwayOnlyWhenTheUserSaysSo();
    void typingIntoAKeywordBoxTicksItsType_data();
    void typingIntoAKeywordBoxTicksItsType();
    void enterSearches();

private:
    // Starts the window with two snippets in category 甲, opened, and makes it the active window.
    void startWithSnippets();
    // The title of the dialog that gesture opened (closed again at once), or empty when none did.
    QString dialogOpenedBy(const QString &launcher, const std::function<void()> &gesture);
    QWidget *control(const QString &name) const;

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestKeyboard::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestKeyboard::cleanup()
{
    // The fixture, and its window with it, goes first; a window still visible then was left behind
    // by the test.
    m_fixture.reset();
    verifyNoVisibleWindow();
}

// The library is filled before the start, so that the window finds it complete. The five fields of
// 快排 hold five different texts, which lets a test tell from the output box which view mode is on.
// In the end 快排 is the selected snippet and its code is shown.
void TestKeyboard::startWithSnippets()
{
    m_fixture->library().addCategory(u"甲"_s);
    m_fixture->library().addSnippet(u"快排"_s, u"甲"_s, u"sort code"_s, u"sort api"_s, u"sort types"_s,
                                    u"sort constants"_s, u"sort notes"_s);
    m_fixture->library().addSnippet(u"堆排"_s, u"甲"_s, u"heap code"_s);
    QVERIFY(m_fixture->start());
    m_fixture->window().activateWindow();
    // A widget gets the focus only in the active window, so the tests' setFocus calls depend on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&m_fixture->window()));
    m_fixture->doubleClick(m_fixture->itemNamed(u"甲"_s));
    m_fixture->click(m_fixture->itemNamed(u"快排"_s));
}

QWidget *TestKeyboard::control(const QString &name) const
{
    return m_fixture->control<QWidget>(name);
}

// Finds the launcher that belongs to the button, listens for its dialog while gesture runs, and
// has the dialog closed without the caller's help, so that a modal one can't hold up the test.
// Without a launcher for the button the gesture isn't run at all, and the empty title makes the
// caller's comparison fail.
QString TestKeyboard::dialogOpenedBy(const QString &launcher, const std::function<void()> &gesture)
{
    auto *button = m_fixture->control<QPushButton>(launcher);
    DialogLauncher *opener = nullptr;
    for (DialogLauncher *candidate : m_fixture->window().findChildren<DialogLauncher *>()) {
        if (candidate->button() == button)
            opener = candidate;
    }
    if (!opener)
        return {};
    QString title;
    const QMetaObject::Connection opened = connect(opener, &DialogLauncher::opened, this, [&title](QDialog *dialog) {
        title = dialog->windowTitle();
        // The close waits for the event loop's next pass, so it comes after the signal has been
        // handled and not in the middle of opening. The dialog is the timer's context, so nothing
        // is called if it is gone by then.
        QTimer::singleShot(0, dialog, [dialog] { dialog->done(QDialog::Rejected); });
    });
    gesture();
    // The slot writes to title by reference, so the connection must not outlive this call.
    disconnect(opened);
    return title;
}

void TestKeyboard::keysPressTheirButtons_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tooltip");

    QTest::newRow("F5") << Keys{Qt::Key_F5, {}} << Main::kReloadButton << u"初始化组件 (F5)"_s;
    QTest::newRow("Alt+1") << Keys{Qt::Key_1, Qt::AltModifier} << Main::kCodeRadio << u"子程序代码 (Alt+1)"_s;
    QTest::newRow("Alt+2") << Keys{Qt::Key_2, Qt::AltModifier} << Main::kDllDeclarationsRadio << u"Dll声明 (Alt+2)"_s;
    QTest::newRow("Alt+3") << Keys{Qt::Key_3, Qt::AltModifier} << Main::kDataTypesRadio << u"数据类型 (Alt+3)"_s;
    QTest::newRow("Alt+4") << Keys{Qt::Key_4, Qt::AltModifier} << Main::kConstantsRadio << u"常量 (Alt+4)"_s;
    QTest::newRow("Alt+5") << Keys{Qt::Key_5, Qt::AltModifier} << Main::kNotesRadio << u"备注 (Alt+5)"_s;
    QTest::newRow("Ctrl+Shift+C") << Keys{Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier} << Main::kCopyButton
                                  << u"复制输出框中的内容 (Ctrl+Shift+C)"_s;
}

// Each key runs its button's own handler, from wherever the focus is in the window.
void TestKeyboard::keysPressTheirButtons()
{
    QFETCH(Keys, keys);
    QFETCH(QString, button);
    QFETCH(QString, tooltip);
    startWithSnippets();
    auto *pressed = m_fixture->control<QAbstractButton>(button);
    QCOMPARE(pressed->toolTip(), tooltip);

    // Both lists follow the order of kModeRadios, whose index picks from them: for index 2 the box
    // must show "sort types" and the copy button 复制数据.
    const QStringList fields{u"sort code"_s, u"sort api"_s, u"sort types"_s, u"sort constants"_s, u"sort notes"_s};
    const QStringList captions{u"复制代码"_s, u"复制声明"_s, u"复制数据"_s, u"复制常量"_s, u"复制备注"_s};
    auto *output = m_fixture->control<OutputBox>(Main::kOutputBox);
    for (QWidget *focus : {static_cast<QWidget *>(m_fixture->tree()), static_cast<QWidget *>(output)}) {
        // Away from the code mode first, so that the mode keys have something to change.
        m_fixture->control<QRadioButton>(Main::kNotesRadio)->click();
        focus->setFocus();
        // Made after the click on the notes radio, which for Alt+5 is the very button under test
        // and would otherwise be counted.
        QSignalSpy clicks(pressed, &QAbstractButton::clicked);
        QTest::keyClick(focus, keys.key, keys.modifiers);
        QCOMPARE(clicks.size(), 1);
        // indexOf gives -1 for the reload and copy buttons, which set no view mode; for them the
        // click count is the check within this loop.
        if (const int mode = Main::kModeRadios.indexOf(button); mode >= 0) {
            QVERIFY(qobject_cast<QRadioButton *>(pressed)->isChecked());
            QCOMPARE(output->text(), fields.at(mode));
            QCOMPARE(m_fixture->control<QPushButton>(Main::kCopyButton)->text(), captions.at(mode));
        }
    }
    if (button == Main::kReloadButton) {
        // The category tree was loaded afresh: its categories are closed again.
        QCOMPARE(m_fixture->childTexts(m_fixture->itemNamed(u"甲"_s)), QStringList());
    }
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

void TestKeyboard::launcherKeysOpenTheirDialogs_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("Ctrl+N") << Keys{Qt::Key_N, Qt::ControlModifier} << Main::kAddSnippetButton << u"新增代码"_s
                            << u"新增代码 (Ctrl+N)"_s;
    QTest::newRow("Ctrl+F") << Keys{Qt::Key_F, Qt::ControlModifier} << Main::kSearchButton
                            << u"代码搜索 (支持叠加搜索)"_s << u"代码搜索 (Ctrl+F)"_s;
}

// The key is sent to the output box, which takes typed keys itself, so this also shows that the
// box doesn't swallow it. If no dialog opens, dialogOpenedBy returns an empty title and the
// comparison fails.
void TestKeyboard::launcherKeysOpenTheirDialogs()
{
    QFETCH(Keys, keys);
    QFETCH(QString, launcher);
    QFETCH(QString, title);
    QFETCH(QString, tooltip);
    startWithSnippets();
    QCOMPARE(m_fixture->control<QPushButton>(launcher)->toolTip(), tooltip);
    auto *output = m_fixture->control<QWidget>(Main::kOutputBox);
    output->setFocus();
    QCOMPARE(dialogOpenedBy(launcher, [&] { QTest::keyClick(output, keys.key, keys.modifiers); }), title);
}

// Whether Delete edits text or removes a snippet depends on the focus: 快排 is already selected in
// the tree while the output box takes the first press.
void TestKeyboard::deleteKeyWorksInTheTreeOnly()
{
    startWithSnippets();
    QCOMPARE(m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->toolTip(), u"删除树中选中的代码 (Del)"_s);
    auto *output = m_fixture->control<OutputBox>(Main::kOutputBox);
    // In the output box Delete deletes a character, as in any text box.
    output->setFocus();
    // The cursor stands at the start of the text, so the first letter goes: "sort code" becomes
    // "ort code".
    QTest::keyClick(output, Qt::Key_Delete);
    QCOMPARE(output->text(), u"ort code"_s);
    QVERIFY(m_fixture->messages().shown().isEmpty());

    // In the tree it deletes the selected snippet, after the usual question.
    m_fixture->messages().answerNext(MessageRoutine::kNoResult);
    // Queued after the No: the first press is refused and leaves both rows, the second is
    // confirmed and leaves one.
    m_fixture->messages().answerNext(MessageRoutine::kYesResult);
    m_fixture->tree()->setFocus();
    m_fixture->pressKey(Qt::Key_Delete);
    QCOMPARE(m_fixture->library().value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), 2);
    m_fixture->pressKey(Qt::Key_Delete);
    const ScriptedMessages::Shown question{u"是否要删除选中的： 快排 ？"_s, 68, u"提示"_s};
    QCOMPARE(m_fixture->messages().shown(), (Messages{question, question}));
    QCOMPARE(m_fixture->library().value(u"SELECT 源码名称 FROM 源码数据库"_s).toString(), u"堆排"_s);
}

void TestKeyboard::copyKeyCopiesTheOutputBox()
{
    startWithSnippets();
    auto *output = m_fixture->control<OutputBox>(Main::kOutputBox);
    // A known text first, so that a key that copies nothing can't pass on what was left in the
    // clipboard before.
    QGuiApplication::clipboard()->setText(u"before"_s);
    output->setFocus();
    QTest::keyClicks(output, u"// "_s);
    QTest::keyClick(output, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // What the box holds, the user's typing included, as the button copies it.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"// sort code"_s);
    QCOMPARE(output->text(), u"// sort code"_s);
}

// The rows follow the order in which the focus moves: category, code, declarations, data types,
// constants, notes. Each row's next is therefore the following row's box. The notes box is only a
// target here.
void TestKeyboard::entryCodeBoxesKeepTabAndLeaveByControlTab_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    QTest::newRow("code") << Entry::kCodeBox << Entry::kDllDeclarationsBox << Entry::kCategoryChoice;
    QTest::newRow("declarations") << Entry::kDllDeclarationsBox << Entry::kDataTypesBox << Entry::kCodeBox;
    QTest::newRow("data types") << Entry::kDataTypesBox << Entry::kConstantsBox << Entry::kDllDeclarationsBox;
    QTest::newRow("constants") << Entry::kConstantsBox << Entry::kNotesBox << Entry::kDataTypesBox;
}

// The box must keep a plain Tab as text and let go of the focus on Ctrl+Tab. The focus is set back
// to the box before each way out is tried, since the one before has moved it.
void TestKeyboard::entryCodeBoxesKeepTabAndLeaveByControlTab()
{
    QFETCH(QString, box);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    m_fixture->library().addCategory(u"甲"_s);
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kAddSnippetButton, [&](QDialog *dialog) {
        auto *edit = dialog->findChild<QPlainTextEdit *>(box);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::keyClicks(edit, u"x"_s);
        QCOMPARE(edit->toPlainText(), u"\tx"_s);
        QCOMPARE(QApplication::focusWidget(), edit);

        QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
        edit->setFocus();
        // Shift+Tab comes as Backtab from the window system; either way it goes back.
        QTest::keyClick(edit, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), previous);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), previous);
        // Moving on typed nothing.
        QCOMPARE(edit->toPlainText(), u"\tx"_s);
    }));
}

void TestKeyboard::controlEnterSavesFromEveryBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("code box, Return") << Entry::kCodeBox << Qt::Key_Return;
    // Return and the keypad's Enter are different keys in Qt, so the code box is tried with both.
    QTest::newRow("code box, keypad Enter") << Entry::kCodeBox << Qt::Key_Enter;
    QTest::newRow("constants box") << Entry::kConstantsBox << Qt::Key_Return;
    QTest::newRow("name box") << Entry::kNameBox << Qt::Key_Return;
    QTest::newRow("notes box") << Entry::kNotesBox << Qt::Key_Return;
    QTest::newRow("category list") << Entry::kCategoryChoice << Qt::Key_Return;
}

void TestKeyboard::controlEnterSavesFromEveryBox()
{
    QFETCH(QString, box);
    QFETCH(Qt::Key, key);
    m_fixture->library().addCategory(u"甲"_s);
    QVERIFY(m_fixture->start());
    // The code has a line break and a tab of its own, so the row read back shows both that they
    // were kept and that Ctrl+Enter added nothing.
    const Snippet entry{.name = u"名"_s,
                        .category = u"甲"_s,
                        .code = u"a\n\tb"_s,
                        .dllDeclarations = u"d"_s,
                        .dataTypes = u"t"_s,
                        .constants = u"c"_s,
                        .notes = u"n"_s};
    QVERIFY(m_fixture->whileDialogOpen(Main::kAddSnippetButton, [&](QDialog *dialog) {
        QVERIFY(DialogUser::fillInSnippet(dialog, entry));
        QWidget *focus = dialog->findChild<QWidget *>(box);
        focus->setFocus();
        QTest::keyClick(focus, key, Qt::ControlModifier);
        // Saved, and the boxes emptied for the next snippet, as after a click on 新增.
        QCOMPARE(DialogUser::snippetBoxes(dialog), (QStringList{u""_s, u"甲"_s, u""_s, u""_s, u""_s, u""_s, u""_s}));
    }));
    // Exactly one message: the key saved once, and the emptied boxes raised no question.
    QCOMPARE(m_fixture->messages().shown(), (Messages{{u"数据入库成功！"_s, 64, u"提示"_s}}));
    // The key typed no line break into the box it was pressed in.
    QCOMPARE(m_fixture->library().rows(u"SELECT 源码名称, 代码区域, \"引用Api\", 引用数据, 引用常量, 源码备注 "
                                       u"FROM 源码数据库"_s),
             (QList<QVariantList>{{u"名"_s, u"a\n\tb"_s, u"d"_s, u"t"_s, u"c"_s, u"n"_s}}));
}

void TestKeyboard::typedTextIsThrownAwayOnlyWhenTheUserSaysSo_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DialogUser::Closing>("closing");
    QTest::addColumn<bool>("asks");

    // A line is 17 characters, line break included. 5242880 / 17 rounds down to 308404 repeats,
    // which make 5242868 characters, just under 5 MB.
    const QString paste5mb = QString(u"0123456789abcdef\n"_s).repeated(5 * 1024 * 1024 / 17);
    // With an empty text pasted the boxes are as the dialog opened, so neither way of closing may
    // ask.
    QTest::newRow("nothing typed, Escape") << Entry::kCodeBox << QString() << DialogUser::Closing::Escape << false;
    QTest::newRow("nothing typed, window closed")
        << Entry::kCodeBox << QString() << DialogUser::Closing::Window << false;
    QTest::newRow("5 MB pasted into the code box")
        << Entry::kCodeBox << paste5mb << DialogUser::Closing::Escape << true;
    // A single blank already counts as typed text.
    QTest::newRow("a blank in the constants box")
        << Entry::kConstantsBox << u" "_s << DialogUser::Closing::Escape << true;
    QTest::newRow("name typed, window closed") << Entry::kNameBox << u"名"_s << DialogUser::Closing::Window << true;
    QTest::newRow("notes typed") << Entry::kNotesBox << u"n"_s << DialogUser::Closing::Escape << true;
}

// Where a question is expected, the same way of closing is tried twice: No must keep the dialog
// and its text, Yes must close it. Where none is expected, a single close must do.
void TestKeyboard::typedTextIsThrownAwayOnlyWhenTheUserSaysSo()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(DialogUser::Closing, closing);
    QFETCH(bool, asks);
    m_fixture->library().addCategory(u"甲"_s);
    QVERIFY(m_fixture->start());

    const ScriptedMessages::Shown question{kGiveUpQuestion, 68, u"提示"_s};
    QVERIFY(m_fixture->whileDialogOpen(Main::kAddSnippetButton, [&](QDialog *dialog) {
        DialogUser::paste(dialog->findChild<QWidget *>(box), text);
        if (asks) {
            // No: the dialog stays, with every character still in its box.
            m_fixture->messages().answerNext(MessageRoutine::kNoResult);
            DialogUser::close(dialog, closing, Entry::kBackButton);
            // takeShown empties the list as well, so the comparison at the end counts the second
            // question alone.
            QCOMPARE(m_fixture->messages().takeShown(), Messages{question});
            QVERIFY(dialog->isVisible());
            // contains compares whole box contents, so a text cut short would not be found.
            QCOMPARE(DialogUser::snippetBoxes(dialog).contains(text), true);
            m_fixture->messages().answerNext(MessageRoutine::kYesResult);
        }
        DialogUser::close(dialog, closing, Entry::kBackButton);
        QVERIFY(!dialog->isVisible());
    }));
    QCOMPARE(m_fixture->messages().shown(), asks ? Messages{question} : Messages{});
    QCOMPARE(m_fixture->library().value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), 0);
}

void TestKeyboard::typingIntoAKeywordBoxTicksItsType_data()
{
    QTest::addColumn<QString>("checkBox");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("name, clicked") << Finder::kByNameCheck << Finder::kNameBox << true;
    QTest::newRow("notes, clicked") << Finder::kByNotesCheck << Finder::kNotesBox << true;
    QTest::newRow("name, typed on its type") << Finder::kByNameCheck << Finder::kNameBox << false;
    QTest::newRow("notes, typed on its type") << Finder::kByNotesCheck << Finder::kNotesBox << false;
}

// A keyword box starts disabled and its type unticked. A click into the box or a letter typed on
// the check box must tick the type, enable the box and move the focus into it.
void TestKeyboard::typingIntoAKeywordBoxTicksItsType()
{
    QFETCH(QString, checkBox);
    QFETCH(QString, box);
    QFETCH(bool, byMouse);
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kSearchButton, [&](QDialog *dialog) {
        auto *check = dialog->findChild<QCheckBox *>(checkBox);
        auto *edit = dialog->findChild<QLineEdit *>(box);
        QVERIFY(!check->isChecked());
        QVERIFY(!edit->isEnabled());
        if (byMouse) {
            QTest::mouseClick(edit, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), edit);
            QTest::keyClicks(QApplication::focusWidget(), u"sort"_s);
        } else {
            check->setFocus();
            // This first letter is typed on the check box yet must land in the keyword box: "s"
            // here and "ort" below make "sort".
            QTest::keyClick(check, 's');
            // The rest goes where the focus now is, as a user's keys do.
            QCOMPARE(QApplication::focusWidget(), edit);
            QTest::keyClicks(QApplication::focusWidget(), u"ort"_s);
        }
        QVERIFY(check->isChecked());
        QVERIFY(edit->isEnabled());
        QCOMPARE(edit->text(), u"sort"_s);
        // Space still toggles the type; unticked, its keyword is gone, as the pair requires.
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Space);
        QVERIFY(!check->isChecked());
        QVERIFY(!edit->isEnabled());
        QVERIFY(edit->text().isEmpty());
    }));
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

// Enter must search while the dialog stays open, from the keyword box as well as from the type's
// check box.
void TestKeyboard::enterSearches()
{
    m_fixture->library().addCategory(u"甲"_s);
    m_fixture->library().addSnippet(u"快速排序"_s, u"甲"_s);
    m_fixture->library().addSnippet(u"二分查找"_s, u"甲"_s);
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kSearchButton, [&](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(Finder::kNameBox);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, u"sort"_s);
        // Cleared so that only the committed text is searched for; neither snippet has "sort" in
        // its name.
        edit->clear();
        // 排序 is committed as one string, the way an input method delivers it, not key by key. It
        // occurs in 快速排序 but not in 二分查找.
        QInputMethodEvent typed;
        typed.setCommitString(u"排序"_s);
        QApplication::sendEvent(edit, &typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(m_fixture->items().ItemText(0), u"搜索结果"_s);
        QCOMPARE(m_fixture->childTexts(0), QStringList{u"快速排序"_s});
        // From the type's check box too.
        auto *check = dialog->findChild<QCheckBox *>(Finder::kByNameCheck);
        // Added after the first search, so the results show it only if the second one really ran.
        m_fixture->library().addSnippet(u"归并排序"_s, u"甲"_s);
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_fixture->childTexts(0), (QStringList{u"归并排序"_s, u"快速排序"_s}));
    }));
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
