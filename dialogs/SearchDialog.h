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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnSearchDialogCreated();
    void ToggleKeywordBox(const QCheckBox *typeBox, QLineEdit *keywordBox);
    void RunSearch();
    void LeaveSearchDialog();
    // A type's check box and its keyword box.
    struct KeywordPair {
        QCheckBox *checkBox = nullptr;
        QLineEdit *keywordBox = nullptr;
    };
    // The pair that control, either half, belongs to; none for any other control.
    KeywordPair pairOf(const QObject *control) const;

    std::unique_ptr<Ui::SearchDialog> ui;
    const MessageRoutine &m_messages;
    TreeRequests &m_tree;
};
