#include "dialogs/CategoryManagerDialog.h"

#include "ui_CategoryManagerDialog.h"

#include "ui/EdgeLayout.h"
#include "ui/MessageRoutine.h"
#include "archive/DeletionBackup.h"
#include "db/LibraryChanges.h"
#include "db/LibraryReads.h"
#include "ui/TreeRequests.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

CategoryManagerDialog::CategoryManagerDialog(RecordSet &records, const MessageRoutine &messages, TreeRequests &tree,
                                             QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CategoryManagerDialog>())
    , m_records(records)
    , m_messages(messages)
    , m_tree(tree)
{
    ui->setupUi(this);
    EdgeLayout::install(this);
    ui->超级列表框->setColumnWidth(0, 50);
    ui->超级列表框->setColumnWidth(1, 95);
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
    // A name longer than its column is shown in full beside the pointer; asked for when the
    // pointer rests, so that a list of thousands of rows costs nothing more to fill.
    if (event->type() == QEvent::ToolTip && watched == ui->超级列表框->viewport()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QTreeWidgetItem *row = ui->超级列表框->itemAt(help->pos());
        if (row && !row->text(1).isEmpty())
            QToolTip::showText(help->globalPos(), row->text(1), ui->超级列表框->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CategoryManagerDialog::LoadCategoryList()
{
    QTreeWidget *list = ui->超级列表框;
    // The rows are made first and handed over in one insertion: with thousands of categories a
    // row-by-row fill would lay the view out again for every row.
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem *> rows;
    LibraryReads(m_records).categoryList([&rows](const Category &category) {
        rows.append(new QTreeWidgetItem({QString::number(category.id), category.name}));
    });
    list->addTopLevelItems(rows);
    list->setUpdatesEnabled(true);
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
    const QTreeWidgetItem *row = currentRow();
    if (!row)
        return;
    ui->编辑框3->setText(row->text(0));
    ui->编辑框2->setText(row->text(1));
    // The new name starts as the old one, ready to be edited or typed over.
    ui->编辑框4->setText(row->text(1));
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
    if (!LibraryChanges(m_records).renameCategory(ui->编辑框3->text().toLongLong(), newName)) {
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
    const QTreeWidgetItem *row = currentRow();
    if (!row) {
        m_messages.ShowMessage(u"请选择要删除的分类名称"_s, MessageRoutine::kErrorStyle);
        return;
    }
    const Category category{row->text(0).toLongLong(), row->text(1)};
    const QString &name = category.name;
    const QString question = u"是否要删除选中的： "_s + name + u" 分类？"_s + u"\r\n\r\n"_s +
                             u"删除指定分类名称会连同删除该分类下与该分类名称相符的所有的代码！"_s;
    if (m_messages.ShowMessage(question, MessageRoutine::kQuestionStyle) != MessageRoutine::kYesResult)
        return;
    if (DeletionBackup(m_records.database()).saveCategory(category.id, category.name) &&
        LibraryChanges(m_records).deleteCategory(category))
        LoadCategoryList();
    else
        m_messages.ShowMessage(u"删除失败！"_s, MessageRoutine::kErrorStyle);
}

void CategoryManagerDialog::LeaveCategoryManager()
{
    m_tree.LoadCategoryTree();
    accept();
}

QTreeWidgetItem *CategoryManagerDialog::currentRow() const
{
    // A view keeps a current item even after a click beside the rows has taken the mark away;
    // only a marked row is one the user can see as chosen.
    QTreeWidgetItem *item = ui->超级列表框->currentItem();
    return item && item->isSelected() ? item : nullptr;
}
