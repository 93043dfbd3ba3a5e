/*
 * Keeps the hits in a vector whose index is the row number, and answers the delegate's questions
 * about them by role. Each change is wrapped in the model's begin and end calls, which keeps
 * attached views in step with the vector.
 */
#include "browser/QuickSearchHits.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

QuickSearchHits::QuickSearchHits(QObject *parent)
    : QAbstractListModel(parent)
{
}

void QuickSearchHits::clear()
{
    if (m_hits.empty())
        return;
    beginResetModel();
    m_hits.clear();
    endResetModel();
}

void QuickSearchHits::append(std::vector<QuickSearchHit> &&hits)
{
    // An empty batch has no last row to announce. Otherwise, with 20 hits held and 10 coming, rows
    // 20 to 29 are announced before the vector grows.
    if (hits.empty())
        return;
    const int first = int(m_hits.size());
    beginInsertRows({}, first, first + int(hits.size()) - 1);
    for (QuickSearchHit &hit : hits)
        m_hits.push_back(std::move(hit));
    endInsertRows();
    // The moved-from hits are still elements; clearing hands the caller back an empty vector.
    hits.clear();
}

const QuickSearchHit &QuickSearchHits::hit(int row) const
{
    return m_hits.at(size_t(row));
}

QString QuickSearchHits::fieldName(int field)
{
    // The viewer's names of the five texts, after the name and the category.
    static const std::array<QString, 7> kNames{u"名称"_s,     u"分类"_s, u"子程序代码"_s, u"Dll声明"_s,
                                               u"数据类型"_s, u"常量"_s, u"备注"_s};
    // Valid from 0 to 6; at() throws for anything else.
    return kNames.at(size_t(field));
}

int QuickSearchHits::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant QuickSearchHits::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QuickSearchHit &shown = m_hits.at(size_t(index.row()));
    switch (role) {
    case Qt::DisplayRole: return shown.name;
    case Qt::AccessibleTextRole:
        return shown.name + u"，"_s + shown.category + u"，"_s + fieldName(shown.field) + u"："_s + shown.context;
    case Qt::ToolTipRole: return shown.category;
    case FieldNameRole: return fieldName(shown.field);
    case CategoryRole: return shown.category;
    case ContextRole: return shown.context;
    case MarkStartRole: return shown.markStart;
    case MarkLengthRole: return shown.markLength;
    default: return {};
    }
}
