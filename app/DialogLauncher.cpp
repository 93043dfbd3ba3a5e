/*
 * Turns clicks on one button into a modal dialog that the factory builds and launch() owns until
 * exec() returns.
 */
#include "app/DialogLauncher.h"

#include "ui/ScreenFit.h"

#include <QAbstractButton>

#include <utility>

DialogLauncher::DialogLauncher(QAbstractButton *button, QWidget *owner, Factory factory)
    : QObject(owner)
    , m_button(button)
    , m_owner(owner)
    , m_factory(std::move(factory))
{
    connect(button, &QAbstractButton::clicked, this, &DialogLauncher::launch);
}

void DialogLauncher::launch()
{
    // exec() runs a nested event loop, so launch() can be entered again; the QPointer clears
    // itself once the dialog is destroyed.
    if (m_dialog)
        return;
    std::unique_ptr<QDialog> dialog = m_factory(m_owner);
    m_dialog = dialog.get();
    dialog->setModal(true);
    fitToScreen(dialog.get());
    emit opened(dialog.get());
    dialog->exec();
}

QAbstractButton *DialogLauncher::button() const
{
    return m_button;
}
