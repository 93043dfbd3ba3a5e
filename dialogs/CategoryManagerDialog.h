#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CategoryManagerDialog;
}
struct Category;
class CategoryListModel;
class MessageRoutine;
class RecordSet;
class TreeRequests;

// Lists the categories with their IDs and adds, renames and deletes them, each change written at
// once; the main tree learns of the changes only when the user leaves through 返回.
class CategoryManagerDialog : public QDialog
{
    Q_OBJECT

public:
    CategoryManagerDialog(RecordSet &records, const MessageRoutine &messages, TreeRequests &tree,
                          QWidget *parent = nullptr);
    ~CategoryManagerDialog() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadCategoryList();
    void AddCategory();
    void PickCategory();
    void RenameCategory();
    void DeleteCategory();
    void LeaveCategoryManager();

    // The category on the row the user has marked in the list, or none.
    const Category *markedCategory() const;

    std::unique_ptr<Ui::CategoryManagerDialog> ui;
    CategoryListModel *m_categories;
    RecordSet &m_records;
    const MessageRoutine &m_messages;
    TreeRequests &m_tree;
};
