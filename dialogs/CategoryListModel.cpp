/*
 * Serves a list of categories to a Qt view as a two-column table, making text from the held
 * records on request; a new list replaces the old one whole, through a model reset.
 */
#include "dialogs/CategoryListModel.h"

using namespace Qt::Literals::StringLiterals;

CategoryListModel::CategoryListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void CategoryListModel::replace(QList<Category> categories)
{
    // The swap sits between the two reset calls so that attached views drop their old indexes;
    // references handed out by category() end here too.
    beginResetModel();
    m_categories = std::move(categories);
    endResetModel();
}

const Category &CategoryListModel::category(int row) const
{
    return m_categories.at(row);
}

int CategoryListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_categories.size());
}

int CategoryListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CategoryListModel::data(const QModelIndex &index, int role) const
{
    // Keeps at() below within range: with 3 categories, a stale index for row 3 gets an empty
    // QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Category &listed = m_categories.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return index.column() == IdColumn ? QString::number(listed.id) : listed.name;
    // A name longer than its column is shown in full beside the pointer, wherever on its row the
    // pointer rests; a nameless category shows nothing.
    case Qt::ToolTipRole: return listed.name.isEmpty() ? QVariant() : QVariant(listed.name);
    default: return {};
    }
}

QVariant CategoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers get the base class's numbers, counted from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case IdColumn: return u"ID"_s;
    case NameColumn: return u"分类名称"_s;
    default: return {};
    }
}
