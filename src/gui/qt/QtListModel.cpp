/*
 * Keeps its own copy of the list view's row order, one pointer per item, and its column count.
 * data reads cells through those pointers, so views see the order the model last announced. Each
 * replay checks the change against the rows it knows and the list view's current count. On a
 * mismatch it resets and returns false. CopyOrder and Reset are the only places that take the
 * list's whole state again.
 */
#include "gui/qt/QtListModel.h"

#include <algorithm>

#include "gui/ListView.h"
#include "platform/QtText.h"

TQtListModel::TQtListModel(TListView& List, QObject* Parent)
    : QAbstractTableModel(Parent), FList(List), FColumns(List.ColumnCount()) {
  CopyOrder();
}

void TQtListModel::CopyOrder() {
  // Rebuilds the whole order from the list view's current item order.
  FRows.resize(static_cast<std::size_t>(FList.Count()));
  for (int I = 0; I < FList.Count(); ++I)
    FRows[static_cast<std::size_t>(I)] = &FList.Item(I);
}

int TQtListModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TQtListModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : FColumns;
}

QVariant TQtListModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::DisplayRole || !Index.isValid()) return {};
  const int Row = Index.row();
  // A row inside the range being removed reads as empty, because the list view has already deleted
  // its item.
  if (Row < 0 || Row >= rowCount() || (Row >= FGoneFirst && Row < FGoneFirst + FGoneCount))
    return {};
  const TListItem& Item = *FRows[static_cast<std::size_t>(Row)];
  if (Index.column() == 0) return ToQString(Item.Caption());
  // Column 1 shows sub-item 0; a row with fewer sub-items than columns shows empty cells.
  const auto Sub = static_cast<std::size_t>(Index.column() - 1);
  if (Sub >= Item.SubItems().size()) return {};
  return ToQString(Item.SubItems()[Sub]);
}

QVariant TQtListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Section < 0 || Section >= FColumns) return {};
  if (Role == Qt::DisplayRole) return ToQString(FList.Column(Section).Caption);
  if (Role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

Qt::ItemFlags TQtListModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  // Captions are not editable and Qt starts no drag of its own: the shared layer does that.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool TQtListModel::RowsInserted(int First, int Count) {
  if (Count <= 0) return true;
  const int Known = rowCount();
  // With 10 rows known, inserting 3 at First 10 (an append) is accepted only if the list now has
  // 13. `Reset(), false` resets, then returns false.
  if (First < 0 || First > Known || Known + Count != FList.Count()) return Reset(), false;
  beginInsertRows(QModelIndex(), First, First + Count - 1);
  std::vector<TListItem*> Added;
  Added.reserve(static_cast<std::size_t>(Count));
  // After the insertion the new items sit at First to First + Count - 1 in the list, the same
  // positions they take in the model.
  for (int I = First; I < First + Count; ++I)
    Added.push_back(&FList.Item(I));
  FRows.insert(FRows.begin() + First, Added.begin(), Added.end());
  endInsertRows();
  return true;
}

bool TQtListModel::RowsRemoved(int First, int Count) {
  if (Count <= 0) return true;
  const int Known = rowCount();
  if (First < 0 || First + Count > Known || Known - Count != FList.Count()) return Reset(), false;
  // The gone range is set before beginRemoveRows because views may read data during it. It is
  // cleared once the pointers are erased, since later rows then shift down into that range.
  FGoneFirst = First;
  FGoneCount = Count;
  beginRemoveRows(QModelIndex(), First, First + Count - 1);
  FRows.erase(FRows.begin() + First, FRows.begin() + First + Count);
  FGoneCount = 0;
  endRemoveRows();
  return true;
}

bool TQtListModel::RowsReordered() {
  if (rowCount() != FList.Count()) return Reset(), false;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Every persistent index goes where its row went; the rows' own positions tell.
  const QModelIndexList Before = persistentIndexList();
  QModelIndexList After;
  After.reserve(Before.size());
  for (const QModelIndex& Old : Before) {
    // Old.row() indexes FRows, which still holds the old order, and the item's own Index() gives
    // its new position. This must run before CopyOrder overwrites FRows.
    const int Row = FRows[static_cast<std::size_t>(Old.row())]->Index();
    After.push_back(index(Row, Old.column()));
  }
  changePersistentIndexList(Before, After);
  CopyOrder();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return true;
}

bool TQtListModel::RowMoved(int From, int To) {
  if (From == To) return true;
  const int Known = rowCount();
  if (From < 0 || To < 0 || From >= Known || To >= Known || Known != FList.Count())
    return Reset(), false;
  // Qt names the destination as the row before which the moved one goes, counted before the
  // move.
  const int Before = To > From ? To + 1 : To;
  if (!beginMoveRows(QModelIndex(), From, From, QModelIndex(), Before)) return Reset(), false;
  auto Base = FRows.begin();
  // Rows a b c d, From 3 To 1: rotating b..d brings d to the front, giving a d b c.
  if (To < From)
    std::rotate(Base + To, Base + From, Base + From + 1);
  else
    std::rotate(Base + From, Base + From + 1, Base + To + 1);
  endMoveRows();
  return true;
}

void TQtListModel::RowChanged(int Index) {
  // With no columns there is no cell range to report.
  if (Index < 0 || Index >= rowCount() || FColumns == 0) return;
  emit dataChanged(index(Index, 0), index(Index, FColumns - 1), {Qt::DisplayRole});
}

void TQtListModel::Reset() {
  beginResetModel();
  CopyOrder();
  FColumns = FList.ColumnCount();
  endResetModel();
}
