#pragma once

#include "db/Category.h"

#include <QAbstractTableModel>
#include <QList>

// The category manager's list: one row per category, its ID and its name. The rows' texts are
// made only when the view asks for them, for the few rows on screen, so that a list of ten
// thousand categories costs little more than reading them.
class CategoryListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { IdColumn, NameColumn, ColumnCount };

    explicit CategoryListModel(QObject *parent = nullptr);

    // Lists these categories instead of the ones listed before.
    void replace(QList<Category> categories);
    const Category &category(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Category> m_categories;
};
