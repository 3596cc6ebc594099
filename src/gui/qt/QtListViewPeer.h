// The list view's peer: a QTableView over TQtListModel (see QtListModel.h) that reports the
// user's selection, clicks, drags, keys and context-menu requests to the shared TListView and
// shows its selection and sort indicator. Internal to the Qt backend, like QtPeers.h.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "gui/ListView.h"
#include "gui/qt/QtListModel.h"
#include "gui/qt/QtPeers.h"

class TQtListViewPeer;

// Shows a cell's whole text in a tooltip when the cell shows it cut off (elided), and no tooltip
// otherwise.
class TQtCellTipDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool helpEvent(QHelpEvent* Event, QAbstractItemView* View, const QStyleOptionViewItem& Option,
                 const QModelIndex& Index) override;
  // True when the text of the cell does not fit the room the style gives it.
  static bool Elided(const QStyleOptionViewItem& Option, const QWidget* View);
};

// The list view's widget: forwards the user's mouse and key events to the shared layer and
// keeps Qt's own drag-selection out of the way of the shared layer's drag.
class TQtTableView : public QTableView {
 public:
  TQtTableView(TQtListViewPeer& Peer, QWidget* Parent) : QTableView(Parent), FPeer(Peer) {}

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

 private:
  TQtListViewPeer& FPeer;
  bool FPressedOnRow = false;
};

class TQtListViewPeer : public TQtPeer {
 public:
  explicit TQtListViewPeer(TListView& List);

  void ColumnsChanged() override;
  void RowsInserted(int First, int Count) override;
  void RowsRemoved(int First, int Count) override;
  void RowsReordered() override;
  void RowMoved(int From, int To) override;
  void RowChanged(int Index) override;
  void SelectionChanged() override;
  void SortIndicatorChanged() override;
  int ItemAt(int X, int Y) const override;
  int PopupMenu(const TPopupMenu& Menu, int X, int Y) override;

  TListView& List() const;
  TQtTableView* View() const;
  TQtListModel* Model() const { return FModel.data(); }

 protected:
  void Init() override;

 private:
  friend class TQtTableView;
  void ApplyColumnWidths();
  // Runs a replay of a row change on the model (TQtListModel::RowsInserted and the like); when
  // the model had to reset instead, which drops the view's selection, shows the layer's again.
  void ShowRowChange(const std::function<bool()>& Change);
  void ApplySelection();  // shows the shared layer's selected rows
  void UserSelected();    // reports the view's selected rows
  QPointer<TQtListModel> FModel;
  bool FReporting = false;       // inside NativeSelect
  bool FSelectionDirty = false;  // the program changed the selection while we reported
};
