// The Qt item model over a shared TListView: cell texts are read from the list view's rows when
// a view asks for them, so a list of a hundred thousand rows costs nothing until it is painted.
//
// The shared layer changes its rows first and tells the peer afterwards (Backend.h), while Qt's
// model contract wants the old rows readable until a change's begin notification is over. So
// the model keeps its own copy of the row order (one pointer per row, owned by the list view)
// and its column count, and changes them only between the begin and end notifications. Sorting
// is not the model's business: the shared layer sorts and the model reports the new order as a
// layout change that carries Qt's persistent indexes (selection, current row) with their rows.
#pragma once

#include <QAbstractTableModel>
#include <vector>

class TListView;
class TListItem;

class TQtListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  TQtListModel(TListView& List, QObject* Parent);

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

  // Replay a change that the shared list view has already made. False when the change did not
  // fit the rows the model knew (a missed notification): the model was reset instead, which
  // drops the views' selection.
  bool RowsInserted(int First, int Count);
  bool RowsRemoved(int First, int Count);
  bool RowsReordered();
  bool RowMoved(int From, int To);  // one row from index From to index To
  void RowChanged(int Index);
  // Columns added or rows out of step: everything is read again.
  void Reset();

 private:
  void CopyOrder();
  TListView& FList;
  std::vector<TListItem*> FRows;  // the order the views know
  int FColumns = 0;
  // Rows the list view has already deleted, while their removal is being announced: their
  // items are gone and read as empty.
  int FGoneFirst = 0, FGoneCount = 0;
};
