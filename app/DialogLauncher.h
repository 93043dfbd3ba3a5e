#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;

// Opens one dialog for one launcher button: created afresh from its layout on every opening,
// shown modally, destroyed when closed. A click while the dialog exists does nothing.
class DialogLauncher : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<QDialog>(QWidget *owner)>;

    DialogLauncher(QAbstractButton *button, QWidget *owner, Factory factory);

    void launch();
    // The dialog while it is open, for whoever needs to reach it (tests, a screenshot).
    QDialog *openDialog() const;

private:
    QWidget *m_owner;
    Factory m_factory;
    QPointer<QDialog> m_dialog;
};
