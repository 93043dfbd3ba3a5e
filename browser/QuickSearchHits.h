#pragma once

#include "db/QuickSearch.h"

#include <QAbstractListModel>

#include <vector>

// The quick search's list of hits, in the order they came: one row per hit.
class QuickSearchHits : public QAbstractListModel
{
    Q_OBJECT
public:
    // The hit's field as the list names it, a short line, and where the word stands in it.
    enum Role { FieldNameRole = Qt::UserRole + 1, CategoryRole, ContextRole, MarkStartRole, MarkLengthRole };

    explicit QuickSearchHits(QObject *parent = nullptr);

    void clear();
    void append(std::vector<QuickSearchHit> &&hits);
    const QuickSearchHit &hit(int row) const;
    // The name the list gives a field of snippetFields().
    static QString fieldName(int field);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<QuickSearchHit> m_hits;
};
