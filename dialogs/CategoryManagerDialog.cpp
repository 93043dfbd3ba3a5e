#include "dialogs/CategoryManagerDialog.h"

#include "ui_CategoryManagerDialog.h"

#include "dialogs/CategoryListModel.h"
#include "ui/EdgeLayout.h"
#include "ui/MessageRoutine.h"
#include "archive/BackedUpDeletion.h"
#include "db/LibraryChanges.h"
#include "db/LibraryReads.h"
#include "ui/TreeRequests.h"

#include <QMouseEvent>

using namespace Qt::Literals::StringLiterals;

CategoryManagerDialog::CategoryManagerDialog(RecordSet &records, const MessageRoutine &messages, TreeRequests &tree,
                                             QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CategoryManagerDialog>())
    , m_categories(new CategoryListModel(this))
    , m_records(records)
    , m_messages(messages)
    , m_tree(tree)
{
    ui->setupUi(this);
    EdgeLayout::install(this);
    ui->超级列表框->setModel(m_categories);
    ui->超级列表框->setColumnWidth(CategoryListModel::IdColumn, 50);
    ui->超级列表框->setColumnWidth(CategoryListModel::NameColumn, 95);
    // A double-click counts wherever it lands in the list, on a row or beside the rows.
    ui->超级列表框->viewport()->installEventFilter(this);
    connect(ui->按钮1, &QPushButton::clicked, this, &CategoryManagerDialog::AddCategory);
    connect(ui->按钮2, &QPushButton::clicked, this, &CategoryManagerDialog::RenameCategory);
    connect(ui->按钮4, &QPushButton::clicked, this, &CategoryManagerDialog::DeleteCategory);
    connect(ui->按钮3, &QPushButton::clicked, this, &CategoryManagerDialog::LeaveCategoryManager);
    LoadCategoryList();
}

CategoryManagerDialog::~CategoryManagerDialog() = default;

bool CategoryManagerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == ui->超级列表框->viewport() &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        PickCategory();
    return QDialog::eventFilter(watched, event);
}

void CategoryManagerDialog::LoadCategoryList()
{
    QList<Category> categories;
    LibraryReads(m_records).categoryList([&categories](const Category &category) { categories.append(category); });
    m_categories->replace(std::move(categories));
}

void CategoryManagerDialog::AddCategory()
{
    const QString name = ui->编辑框1->text();
    if (name.isEmpty()) {
        m_messages.ShowMessage(u"请输入完整信息！"_s, MessageRoutine::kErrorStyle);
        return;
    }
    if (!LibraryChanges(m_records).addCategory(name)) {
        m_messages.ShowMessage(u"严重错误！"_s, MessageRoutine::kErrorStyle);
        return;
    }
    m_messages.ShowMessage(u"新增成功！"_s, MessageRoutine::kInformationStyle);
    LoadCategoryList();
    ui->编辑框1->clear();
}

void CategoryManagerDialog::PickCategory()
{
    // A double-click beside the rows, or after the mark was taken away, picks nothing and keeps
    // the category picked before.
    const Category *picked = markedCategory();
    if (!picked)
        return;
    ui->编辑框3->setText(QString::number(picked->id));
    ui->编辑框2->setText(picked->name);
    // The new name starts as the old one, ready to be edited or typed over.
    ui->编辑框4->setText(picked->name);
    ui->编辑框4->selectAll();
    ui->编辑框4->setFocus(Qt::OtherFocusReason);
}

void CategoryManagerDialog::RenameCategory()
{
    const QString oldName = ui->编辑框2->text();
    const QString newName = ui->编辑框4->text();
    if (oldName.isEmpty() || newName.isEmpty()) {
        m_messages.ShowMessage(u"在左边列表框中双击你要修改的分类名称！"_s, MessageRoutine::kErrorStyle);
        return;
    }
    const QString question = u"确认要将："_s + oldName + u" 改成："_s + newName + u" 吗？"_s;
    if (m_messages.ShowMessage(question, MessageRoutine::kQuestionStyle) != MessageRoutine::kYesResult)
        return;
    // The category's snippets go along with it, so that they stay listed beneath it.
    // The category as the user picked it: another client may have renamed or deleted it since.
    if (!LibraryChanges(m_records).renameCategory({ui->编辑框3->text().toLongLong(), oldName}, newName)) {
        m_messages.ShowMessage(u"严重错误！"_s, MessageRoutine::kErrorStyle);
        return;
    }
    m_messages.ShowMessage(u"修改成功！"_s, MessageRoutine::kInformationStyle);
    LoadCategoryList();
    ui->编辑框2->clear();
    ui->编辑框3->clear();
    ui->编辑框4->clear();
}

void CategoryManagerDialog::DeleteCategory()
{
    const Category *marked = markedCategory();
    if (!marked) {
        m_messages.ShowMessage(u"请选择要删除的分类名称"_s, MessageRoutine::kErrorStyle);
        return;
    }
    // A copy: the list's rows are replaced once the deletion is done.
    const Category category = *marked;
    const QString &name = category.name;
    const QString question = u"是否要删除选中的： "_s + name + u" 分类？"_s + u"\r\n\r\n"_s +
                             u"删除指定分类名称会连同删除该分类下与该分类名称相符的所有的代码！"_s;
    if (m_messages.ShowMessage(question, MessageRoutine::kQuestionStyle) != MessageRoutine::kYesResult)
        return;
    if (BackedUpDeletion(m_records).deleteCategory(category))
        LoadCategoryList();
    else
        m_messages.ShowMessage(u"删除失败！"_s, MessageRoutine::kErrorStyle);
}

void CategoryManagerDialog::LeaveCategoryManager()
{
    m_tree.LoadCategoryTree();
    accept();
}

const Category *CategoryManagerDialog::markedCategory() const
{
    // A view keeps a current row even after a click beside the rows has taken the mark away;
    // only a marked row is one the user can see as chosen.
    const QModelIndex current = ui->超级列表框->currentIndex();
    if (!current.isValid() || !ui->超级列表框->selectionModel()->isSelected(current))
        return nullptr;
    return &m_categories->category(current.row());
}
