#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SnippetEntryDialog;
}
class MessageRoutine;
class QPlainTextEdit;
class RecordSet;
class TreeRequests;
class UiYield;

// Files new snippets under one of the existing categories, as many as the user likes in one
// visit; the main tree learns of them only when the user leaves through 返回.
class SnippetEntryDialog : public QDialog
{
    Q_OBJECT

public:
    SnippetEntryDialog(RecordSet &records, const MessageRoutine &messages, UiYield &yield, TreeRequests &tree,
                       QWidget *parent = nullptr);
    ~SnippetEntryDialog() override;

    // Esc and the window's close button: text the user typed is thrown away only once the user
    // has said so.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillCategoryChoices();
    void AddSnippet();
    void LeaveEntryDialog();
    // True only when the row is in the library; a row that was refused is not left pending.
    bool storeSnippet();
    // The four boxes of code texts, in which Tab is a character.
    QList<QPlainTextEdit *> codeBoxes() const;
    bool holdsTypedText() const;

    std::unique_ptr<Ui::SnippetEntryDialog> ui;
    RecordSet &m_records;
    const MessageRoutine &m_messages;
    UiYield &m_yield;
    TreeRequests &m_tree;
};
