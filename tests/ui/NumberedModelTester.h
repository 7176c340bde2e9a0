#pragma once
// QAbstractItemModelTester checks, around rows removed or inserted, that the
// rows beside them still show in their first column what they showed. The
// results grid's first column numbers the rows, which renumber by nature
// when rows come and go; such a model is tested through a proxy whose first
// column shows instead what a column naming the row's entry shows. Every
// other check of the tester (counts, signals in pairs, indexes, parents)
// applies to the model's own signals, which the proxy passes on unchanged.
#include <QAbstractItemModelTester>
#include <QIdentityProxyModel>

namespace qftest {

class TRowIdentityProxy : public QIdentityProxyModel {
public:
    TRowIdentityProxy(QAbstractItemModel *AModel, int AIdentityColumn) : FColumn(AIdentityColumn)
    {
        setSourceModel(AModel);
    }
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override
    {
        if (AIndex.isValid() && AIndex.column() == 0 && ARole == Qt::DisplayRole)
            return QIdentityProxyModel::data(index(AIndex.row(), FColumn, AIndex.parent()), ARole);
        return QIdentityProxyModel::data(AIndex, ARole);
    }

private:
    int FColumn;
};

// The tester over a model whose first column numbers its rows; AColumn names
// each row's entry.
class TNumberedModelTester {
public:
    TNumberedModelTester(QAbstractItemModel *AModel, int AColumn)
        : FProxy(AModel, AColumn), FTester(&FProxy, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
    }

private:
    TRowIdentityProxy FProxy;
    QAbstractItemModelTester FTester;
};

} // namespace qftest
