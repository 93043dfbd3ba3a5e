#pragma once

#include "support/SnippetTexts.h"

#include <QString>
#include <QMetaType>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QDialog;
class QWidget;

// A user at the program's modal dialogs. Texts go into the boxes the way long texts reach them,
// through the clipboard and a paste; buttons and rows are clicked with the mouse.
class DialogUser
{
public:
    // The three ways a user leaves a dialog: its back button, Escape, the window's close button.
    enum class Closing { Back, Escape, Window };

    // Presses a DialogLauncher's button and runs work on the dialog it opens, once that is modal
    // and active; closes it afterwards unless work did. False, with a warning naming the dialog,
    // when no dialog came up or became active, or when another modal dialog was left open
    // meanwhile: that one is closed so that the caller fails instead of hanging.
    static bool whileOpen(QAbstractButton *launcher, const std::function<void(QDialog *)> &work);

    // Types text into a box one character at a time: ASCII as key presses, any other character
    // (a surrogate pair as one) as an input method's commit, as Chinese reaches a box.
    static void type(QWidget *box, const QString &text);
    // Replaces what a line or text box holds with text, pasted from the clipboard.
    static void paste(QWidget *box, const QString &text);
    static void press(QDialog *dialog, const QString &button);
    static void close(QDialog *dialog, Closing closing, const QString &backButton);

    // The entry dialog: fills in the six boxes and picks the category among the choices; false
    // when no choice bears the category's exact name.
    static bool fillInSnippet(QDialog *dialog, const Snippet &texts);
    // The entry dialog's six boxes and chosen category, in the order of textsOf().
    static QStringList snippetBoxes(const QDialog *dialog);

    // The category manager's list, each row as "ID|name".
    static QStringList categoryRows(const QDialog *dialog);
    // The first row of the list bearing name, or -1.
    static int rowNamed(const QDialog *dialog, const QString &name);
    // A click on the row, which marks it.
    static void markRow(QDialog *dialog, int row);
    // A double-click on the row, which picks it for renaming.
    static void pickRow(QDialog *dialog, int row);
    // The picked ID, the picked name and the new name.
    static QStringList renameBoxes(const QDialog *dialog);
};

Q_DECLARE_METATYPE(DialogUser::Closing)
