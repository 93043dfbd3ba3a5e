#include "browser/SnippetDeletion.h"

#include "ui/MessageRoutine.h"
#include "archive/BackedUpDeletion.h"
#include "browser/CategoryTree.h"
#include "browser/SnippetTree.h"

using namespace Qt::Literals::StringLiterals;

SnippetDeletion::SnippetDeletion(SnippetTree &tree, RecordSet &records, const MessageRoutine &messages,
                                 CategoryTree &categoryTree, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_records(records)
    , m_messages(messages)
    , m_categoryTree(categoryTree)
{
}

void SnippetDeletion::DeleteSelectedSnippet()
{
    const TreeItemModel &items = m_tree.items();
    const int current = m_tree.CurrentItem();
    // A category item is never a snippet, whether or not it has been opened: its value is no ID.
    if (items.HasChildren(current) || items.isCategoryItem(current)) {
        m_messages.ShowMessage(u"不支持删除分类名称，目前只支持删除命令！"_s, MessageRoutine::kErrorStyle);
        return;
    }
    if (current == 0 || current == TreeItemModel::kNoItem) {
        m_messages.ShowMessage(u"选择要删除的命令"_s, MessageRoutine::kErrorStyle);
        return;
    }
    ShownSnippet shown{items.ItemValue(current), items.ItemText(current), std::nullopt};
    // Beneath its category the snippet was shown as filed there; among search hits no category shows.
    if (const int parent = items.itemParent(current); items.isCategoryItem(parent))
        shown.category = items.ItemText(parent);
    const QString question = u"是否要删除选中的： "_s + shown.name + u" ？"_s;
    if (m_messages.ShowMessage(question, MessageRoutine::kQuestionStyle, MessageRoutine::kDefaultTitle) !=
        MessageRoutine::kYesResult)
        return;

    if (BackedUpDeletion(m_records).deleteSnippet(shown))
        m_categoryTree.LoadCategoryTree();
    else
        m_messages.ShowMessage(u"删除失败！"_s, MessageRoutine::kErrorStyle);
}
