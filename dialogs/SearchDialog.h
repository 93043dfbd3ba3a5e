#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SearchDialog;
}
class MessageRoutine;
class QCheckBox;
class QLineEdit;
class TreeRequests;

// Finds snippets by a keyword in their name, their notes or both, and lists the hits in the main
// tree in place of the categories; the hits stay there after the dialog has gone.
class SearchDialog : public QDialog
{
    Q_OBJECT

public:
    SearchDialog(const MessageRoutine &messages, TreeRequests &tree, QWidget *parent = nullptr);
    ~SearchDialog() override;

private:
    void OnSearchDialogCreated();
    void ToggleKeywordBox(const QCheckBox *typeBox, QLineEdit *keywordBox);
    void RunSearch();
    void LeaveSearchDialog();

    std::unique_ptr<Ui::SearchDialog> ui;
    const MessageRoutine &m_messages;
    TreeRequests &m_tree;
};
