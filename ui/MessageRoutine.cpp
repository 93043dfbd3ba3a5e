/*
 * Asks the user a question described by a style word and answers with the number of the button
 * pressed. A responder, when one is given, answers in place of the box. Otherwise the style is
 * split into three fields, for the buttons, the icon and the default button, and a modal box is
 * built from them.
 */
#include "ui/MessageRoutine.h"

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
struct ButtonKind {
    QString text;
    QMessageBox::ButtonRole role;
    MessageRoutine::Result result;
};

QList<ButtonKind> buttonsFor(int style)
{
    const ButtonKind ok{u"确定"_s, QMessageBox::AcceptRole, MessageRoutine::kOkResult};
    const ButtonKind cancel{u"取消"_s, QMessageBox::RejectRole, MessageRoutine::kCancelResult};
    const ButtonKind abort{u"中止(&A)"_s, QMessageBox::RejectRole, MessageRoutine::kAbortResult};
    const ButtonKind retry{u"重试(&R)"_s, QMessageBox::AcceptRole, MessageRoutine::kRetryResult};
    const ButtonKind ignore{u"忽略(&I)"_s, QMessageBox::AcceptRole, MessageRoutine::kIgnoreResult};
    const ButtonKind yes{u"是(&Y)"_s, QMessageBox::YesRole, MessageRoutine::kYesResult};
    const ButtonKind no{u"否(&N)"_s, QMessageBox::NoRole, MessageRoutine::kNoResult};
    const ButtonKind tryAgain{u"重试(&T)"_s, QMessageBox::AcceptRole, MessageRoutine::kTryAgainResult};
    const ButtonKind cont{u"继续(&C)"_s, QMessageBox::AcceptRole, MessageRoutine::kContinueResult};

    // Zero and the values 7 to 15 fall to the default, so the list is never empty and showBox can
    // always pick a default button from it.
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
    // Widgets need a QApplication; under a plain QCoreApplication, or none at all, the answer is
    // kNoBoxResult and no box is built.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return kNoBoxResult;

    QMessageBox box(iconFor(style), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    // Names and texts from the library are shown as they stand, never interpreted as markup.
    box.setTextFormat(Qt::PlainText);

    // kinds and buttons stay in step, index for index; the default, the Escape button and the
    // final answer all rely on that.
    const QList<ButtonKind> kinds = buttonsFor(style);
    QList<QPushButton *> buttons;
    for (const ButtonKind &kind : kinds) {
        QPushButton *button = box.addButton(kind.text, kind.role);
        button->setAccessibleName(kind.text);
        buttons.append(button);
    }
    // Style 0x124 gives Yes and No, the question icon and index 1, so No is the default. An index
    // past the end is held to the last button: 0x304 asks for index 3 of two and also gets No.
    const qsizetype defaultIndex = qMin<qsizetype>((style & kDefaultButtonMask) >> 8, buttons.size() - 1);
    box.setDefaultButton(buttons.at(defaultIndex));
    // Escape answers like the Windows box: Cancel where there is one, No for Yes/No, OK alone.
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        // With Yes, No and Cancel both of the last two match. The loop does not stop at the first
        // and a later call replaces an earlier one, so Cancel wins because it stands after No.
        if (kinds.at(i).result == kCancelResult || kinds.at(i).result == kNoResult || kinds.size() == 1)
            box.setEscapeButton(buttons.at(i));
    }

    box.exec();
    // When no button of the list was clicked the index is -1, and the answer is kNoBoxResult.
    const qsizetype pressed = buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return pressed < 0 ? kNoBoxResult : kinds.at(pressed).result;
}
