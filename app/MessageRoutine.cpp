/*
 * Shows a modal message box described by a style word and returns the number of the pressed
 * button. ShowMessage() hands the call to the responder if one was given, else to showBox(), which
 * decodes the word with buttonsFor() and iconFor(). For example, 68 is 0x44: the low digit 4 gives
 * Yes and No, and 0x40 the information icon.
 */
#include "app/MessageRoutine.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

using namespace Qt::Literals::StringLiterals;

const QString MessageRoutine::kDefaultTitle = u"提示"_s;

namespace {

// The button and icon fields of the style word.
constexpr int kButtonMask = 0x0F;
constexpr int kIconMask = 0xF0;
constexpr int kDefaultButtonMask = 0xF00;

// One button of a box: what it shows and the number it answers with.
struct ButtonSpec {
    QString text;
    QMessageBox::ButtonRole role;
    int result;
};

// Each number is the Windows button ID less one: IDOK 1 becomes 0 and IDTRYAGAIN 10 becomes 9,
// hence the gap after No.
enum Result { Ok = 0, Cancel = 1, Abort = 2, Retry = 3, Ignore = 4, Yes = 5, No = 6, TryAgain = 9, Continue = 10 };

// The list is never empty, and its order counts: the default button is chosen by its index.
QList<ButtonSpec> buttonsFor(int style)
{
    const ButtonSpec ok{u"确定"_s, QMessageBox::AcceptRole, Ok};
    const ButtonSpec cancel{u"取消"_s, QMessageBox::RejectRole, Cancel};
    const ButtonSpec abort{u"中止(&A)"_s, QMessageBox::RejectRole, Abort};
    const ButtonSpec retry{u"重试(&R)"_s, QMessageBox::AcceptRole, Retry};
    const ButtonSpec ignore{u"忽略(&I)"_s, QMessageBox::AcceptRole, Ignore};
    const ButtonSpec yes{u"是(&Y)"_s, QMessageBox::YesRole, Yes};
    const ButtonSpec no{u"否(&N)"_s, QMessageBox::NoRole, No};
    const ButtonSpec tryAgain{u"重试(&T)"_s, QMessageBox::AcceptRole, TryAgain};
    const ButtonSpec cont{u"继续(&C)"_s, QMessageBox::AcceptRole, Continue};

    switch (style & kButtonMask) {
    case 1: return {ok, cancel};
    case 2: return {abort, retry, ignore};
    case 3: return {yes, no, cancel};
    case 4: return {yes, no};
    case 5: return {retry, cancel};
    case 6: return {cancel, tryAgain, cont};
    default: return {ok};
    }
}

QMessageBox::Icon iconFor(int style)
{
    switch (style & kIconMask) {
    case 0x10: return QMessageBox::Critical;
    case 0x20: return QMessageBox::Question;
    case 0x30: return QMessageBox::Warning;
    case 0x40: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

MessageRoutine::MessageRoutine(Responder responder)
    : m_responder(std::move(responder))
{
}

int MessageRoutine::ShowMessage(const QString &text, int style, const QString &title) const
{
    if (m_responder)
        return m_responder(text, style, title);
    return showBox(text, style, title);
}

int MessageRoutine::showBox(const QString &text, int style, const QString &title)
{
    // A QMessageBox needs a QApplication; under a plain QCoreApplication, or none, the call
    // answers -1.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return -1;

    QMessageBox box(iconFor(style), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    // Names and texts from the library are shown as they stand, never interpreted as markup.
    box.setTextFormat(Qt::PlainText);

    const QList<ButtonSpec> specs = buttonsFor(style);
    QList<QPushButton *> buttons;
    for (const ButtonSpec &spec : specs) {
        QPushButton *button = box.addButton(spec.text, spec.role);
        button->setAccessibleName(spec.text);
        buttons.append(button);
    }
    // 0x100 makes the second button the default, so 0x104 preselects No. An index past the end
    // falls back to the last button.
    const qsizetype defaultIndex = qMin<qsizetype>((style & kDefaultButtonMask) >> 8, buttons.size() - 1);
    box.setDefaultButton(buttons.at(defaultIndex));
    // Escape answers like the Windows box: Cancel where there is one, No for Yes/No, OK alone.
    for (qsizetype i = 0; i < specs.size(); ++i) {
        // With Yes, No and Cancel two buttons match and the later call wins, so Cancel must stay
        // behind No in buttonsFor().
        if (specs.at(i).result == Cancel || specs.at(i).result == No || specs.size() == 1)
            box.setEscapeButton(buttons.at(i));
    }

    box.exec();
    // specs and buttons run in parallel, so one index serves both; a box closed without a clicked
    // button gives -1.
    const qsizetype pressed = buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return pressed < 0 ? -1 : specs.at(pressed).result;
}
