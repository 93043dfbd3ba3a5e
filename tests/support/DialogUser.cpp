/*
 * Drives modal dialogs from a test by sending their widgets key, mouse and input-method events,
 * and reads their boxes back. whileOpen() is the frame: it clicks the launcher, runs the caller's
 * work from inside the dialog's event loop and closes the dialog if work has not, while a timer
 * closes other modal windows that stay up. The remaining methods suit that work: they act on a
 * dialog already open and find its widgets by object name. Row numbers are positions in the list's
 * model, so they hold only until its rows change.
 */
#include "support/DialogUser.h"

#include "app/DialogLauncher.h"
#include "support/Patience.h"
#include "dialogs/CategoryManagerControls.h"
#include "dialogs/SnippetEntryControls.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;
namespace Entry = SnippetEntryControls;
namespace Manager = CategoryManagerControls;

namespace {

// How often the driver looks for modal dialogs left open; one found twice in a row fails the
// drive, so a test ends within two intervals instead of hanging. No correct test leaves another
// modal window up for long, but a loaded machine may make one take seconds.
constexpr int kWatchdogIntervalMs = 10'000;

// The search goes through the descendants of the button's top-level window, so a launcher parented
// elsewhere is not found. whileOpen() turns the null result into a warning and a failed drive.
DialogLauncher *launcherBehind(QAbstractButton *button)
{
    for (DialogLauncher *launcher : button->window()->findChildren<DialogLauncher *>()) {
        if (launcher->button() == button)
            return launcher;
    }
    return nullptr;
}

// topLevelWidgets() lists hidden windows too, hence the visibility test: a dialog that was closed
// but not destroyed must not count as left open.
QList<QWidget *> modalWindows()
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isModal())
            windows.append(window);
    }
    return windows;
}

QString nameOf(const QWidget *window)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside an object name is not
    // taken for a place. The result is never empty: with no name and no title it is still " ()",
    // which whileOpen() relies on.
    return u"%1 (%2)"_s.arg(window->objectName(), window->windowTitle());
}

QTreeView *categoryList(const QDialog *dialog)
{
    return dialog->findChild<QTreeView *>(Manager::kCategoryList);
}

// The list's text in the row and column.
QString cellText(const QTreeView *list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

// What a text box holds, exactly: line separators and no-break spaces as they are.
QString rawText(const QPlainTextEdit *box)
{
    // toPlainText() would turn no-break spaces into ordinary ones. The raw text has U+2029 between
    // paragraphs, so that character alone is swapped: "a", U+2029, "b" becomes "a\nb", while a
    // U+2028 inside a paragraph stays.
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// The middle of the whole row, across its columns.
QPoint rowCentre(QTreeView *list, int row)
{
    // Scrolling has to come before measuring, since visualRect() answers in viewport coordinates
    // for the current scroll position. The point is therefore one to click on the list's viewport,
    // not on the list itself.
    const QAbstractItemModel *model = list->model();
    const QModelIndex first = model->index(row, 0);
    list->scrollTo(first);
    return list->visualRect(first).united(list->visualRect(model->index(row, model->columnCount() - 1))).center();
}

} // namespace

bool DialogUser::whileOpen(QAbstractButton *launcher, const std::function<void(QDialog *)> &work)
{
    DialogLauncher *opener = launcherBehind(launcher);
    if (!opener) {
        qWarning("%s opens no dialog", qPrintable(launcher->objectName()));
        return false;
    }
    // Modal windows already up belong to whoever drives them; only what opens from here on is
    // watched.
    const QList<QWidget *> upBefore = modalWindows();
    // Becomes null when the dialog is destroyed. drivenName outlasts it, and so can still tell
    // after the click whether a dialog came up at all.
    QPointer<QDialog> driven;
    QString drivenName;
    bool worked = false;
    bool leftOpen = false;
    // Guarded pointers, so that a new window which happens to get the address of a destroyed one
    // is not taken for a window seen before.
    QList<QPointer<QWidget>> seenOpen;
    QTimer watchdog;
    watchdog.setInterval(kWatchdogIntervalMs);
    QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&] {
        for (QWidget *window : modalWindows()) {
            if (window == driven || upBefore.contains(window))
                continue;
            // Seen at two ticks in a row: nobody is going to close it, and the dialog being driven
            // cannot return while it is up.
            if (!seenOpen.contains(window)) {
                // The first sighting is only noted. With ticks every 10 s, a window that opens 12
                // s into the drive is noted at 20 s and closed at 30 s if it is still up.
                seenOpen.append(window);
                continue;
            }
            qWarning("the modal dialog %s was left open while %s was being driven; closing it",
                     qPrintable(nameOf(window)), qPrintable(drivenName));
            // Remembered apart from worked: once the window is closed, work may well run to its
            // end, and the drive must still count as failed.
            leftOpen = true;
            window->close();
        }
    });
    const QMetaObject::Connection whenOpened =
        QObject::connect(opener, &DialogLauncher::opened, &watchdog, [&](QDialog *dialog) {
            // Only the first dialog is driven; if the launcher opens another meanwhile, it is left
            // to the watchdog. The name serves as the mark because it is never empty once set,
            // whereas driven can become null again.
            if (!drivenName.isEmpty())
                return;
            driven = dialog;
            drivenName = nameOf(dialog);
            watchdog.start();
            // Runs once the dialog's own modal loop has started.
            QTimer::singleShot(0, dialog, [&, dialog] {
                // Input reaches the dialog the way it reaches it on screen only once it is active.
                if (QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }, kPatienceMs)) {
                    work(dialog);
                    worked = true;
                } else {
                    qWarning("the dialog %s never became active", qPrintable(nameOf(dialog)));
                }
                // The driver's own close, no user's: it asks nothing, not even about text typed.
                if (dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            });
        });
    // The slots above hold this function's locals by reference, so the click must not return
    // before the dialog has closed and the queued work has run.
    launcher->click();
    QObject::disconnect(whenOpened);
    watchdog.stop();
    if (drivenName.isEmpty())
        qWarning("%s opened no dialog", qPrintable(launcher->objectName()));
    return worked && !leftOpen;
}

void DialogUser::type(QWidget *box, const QString &text)
{
    // An index loop, because a character outside the basic plane takes two UTF-16 units: for such
    // a pair length is 2, i moves on by one here and by one more in the loop header, and the low
    // half is not sent again. A high surrogate at the very end goes out alone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character.unicode() < 0x80) {
            QTest::keyClick(box, char(character.unicode()));
            continue;
        }
        const qsizetype length = character.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, length));
        QApplication::sendEvent(box, &commit);
        i += length - 1;
    }
}

// Clearing first is what makes the paste replace the old text instead of adding to it. For an
// empty text the clearing is the whole job, and the clipboard is left alone; otherwise the
// clipboard still holds text afterwards.
void DialogUser::paste(QWidget *box, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->clear();
    else if (auto *edit = qobject_cast<QPlainTextEdit *>(box))
        edit->clear();
    else
        QTest::qFail("not a text box", __FILE__, __LINE__);
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// button is the object name of a QPushButton anywhere below the dialog, not its label. It has to
// exist, as the lookup's result is used unchecked.
void DialogUser::press(QDialog *dialog, const QString &button)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
}

// backButton is read for Closing::Back alone. Escape is sent to the dialog itself, not to
// whichever box has the focus.
void DialogUser::close(QDialog *dialog, Closing closing, const QString &backButton)
{
    switch (closing) {
    case Closing::Back: press(dialog, backButton); break;
    case Closing::Escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
    case Closing::Window: dialog->close(); break;
    }
}

bool DialogUser::fillInSnippet(QDialog *dialog, const Snippet &texts)
{
    auto *category = dialog->findChild<QComboBox *>(Entry::kCategoryChoice);
    // MatchFixedString by itself ignores case; with the second flag "api" does not pick a choice
    // named "API".
    const int choice = category->findText(texts.category, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (choice < 0)
        return false;
    // Set only after the choice is known to exist, so a false return leaves the dialog as it was.
    category->setCurrentIndex(choice);
    paste(dialog->findChild<QLineEdit *>(Entry::kNameBox), texts.name);
    paste(dialog->findChild<QPlainTextEdit *>(Entry::kCodeBox), texts.code);
    paste(dialog->findChild<QPlainTextEdit *>(Entry::kDllDeclarationsBox), texts.dllDeclarations);
    paste(dialog->findChild<QPlainTextEdit *>(Entry::kDataTypesBox), texts.dataTypes);
    paste(dialog->findChild<QPlainTextEdit *>(Entry::kConstantsBox), texts.constants);
    paste(dialog->findChild<QLineEdit *>(Entry::kNotesBox), texts.notes);
    return true;
}

QStringList DialogUser::snippetBoxes(const QDialog *dialog)
{
    QStringList texts{dialog->findChild<QLineEdit *>(Entry::kNameBox)->text(),
                      dialog->findChild<QComboBox *>(Entry::kCategoryChoice)->currentText()};
    // These four are multi-line boxes and go through rawText(), so that a comparison also notices
    // a changed no-break space.
    for (const QString &name :
         {Entry::kCodeBox, Entry::kDllDeclarationsBox, Entry::kDataTypesBox, Entry::kConstantsBox})
        texts << rawText(dialog->findChild<QPlainTextEdit *>(name));
    texts << dialog->findChild<QLineEdit *>(Entry::kNotesBox)->text();
    return texts;
}

QStringList DialogUser::categoryRows(const QDialog *dialog)
{
    const QTreeView *list = categoryList(dialog);
    QStringList rows;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        rows << cellText(list, i, 0) + u'|' + cellText(list, i, 1);
    return rows;
}

// Compares the name column exactly, case included. Check for -1 before handing the result to
// markRow() or pickRow(), which expect an existing row.
int DialogUser::rowNamed(const QDialog *dialog, const QString &name)
{
    const QTreeView *list = categoryList(dialog);
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        if (cellText(list, i, 1) == name)
            return i;
    }
    return -1;
}

void DialogUser::markRow(QDialog *dialog, int row)
{
    QTreeView *list = categoryList(dialog);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, row));
}

void DialogUser::pickRow(QDialog *dialog, int row)
{
    QTreeView *list = categoryList(dialog);
    const QPoint at = rowCentre(list, row);
    // The plain click comes first because an item view takes a double-click as such only on the
    // item pressed before it. Both use the one point measured above, so they land on the same row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList DialogUser::renameBoxes(const QDialog *dialog)
{
    return {dialog->findChild<QLineEdit *>(Manager::kPickedIdBox)->text(),
            dialog->findChild<QLineEdit *>(Manager::kPickedNameBox)->text(),
            dialog->findChild<QLineEdit *>(Manager::kRenameToBox)->text()};
}
