// The list view's peer: a table view over TQtListModel, with the selection, drag, context menu
// and cell tooltips of the shared TListView.

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "gui/qt/QtListViewPeer.h"
#include "platform/QtText.h"

// ---------------------------------------------------------------------------------------------
// List view

bool TQtCellTipDelegate::Elided(const QStyleOptionViewItem& Option, const QWidget* View) {
  if (Option.text.isEmpty()) return false;
  QStyle* Style = View ? View->style() : QApplication::style();
  // The room the style paints the text in, less the margins it keeps inside it (as the common
  // style's item text painting does before it elides).
  const QRect Room = Style->subElementRect(QStyle::SE_ItemViewItemText, &Option, View);
  const int Margin = Style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View) + 1;
  return Option.fontMetrics.horizontalAdvance(Option.text) > Room.width() - 2 * Margin;
}

bool TQtCellTipDelegate::helpEvent(QHelpEvent* Event, QAbstractItemView* View,
                                   const QStyleOptionViewItem& Option, const QModelIndex& Index) {
  if (!Event || !View || Event->type() != QEvent::ToolTip)
    return QStyledItemDelegate::helpEvent(Event, View, Option, Index);
  QStyleOptionViewItem Cell = Option;
  initStyleOption(&Cell, Index);
  if (Index.isValid() && Elided(Cell, View)) {
    QToolTip::showText(Event->globalPos(), Cell.text, View->viewport(), Option.rect);
  } else {
    QToolTip::hideText();
    Event->ignore();
  }
  return true;
}

void TQtTableView::mousePressEvent(QMouseEvent* Event) {
  FPressedOnRow =
      Event->button() == Qt::LeftButton && indexAt(Event->position().toPoint()).isValid();
  QTableView::mousePressEvent(Event);
}

void TQtTableView::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint At = Event->position().toPoint();
  const bool LeftHeld = Event->buttons() & Qt::LeftButton;
  const bool FromRow = FPressedOnRow;
  QPointer<QTableView> Self(this);
  // The shared layer sees every move first: with the left button over a selected row it starts
  // a drag at once (and returns when the drop is over).
  FPeer.List().NativeMouseMove(ShiftStateOf(Event->modifiers(), Event->buttons()), At.x(), At.y());
  if (!Self) return;
  // A press on a row belongs to the shared layer's drag: Qt's drag-selection from there would
  // replace the selection that is being dragged. From empty space the rubber band stays.
  if (LeftHeld && FromRow) return;
  QTableView::mouseMoveEvent(Event);
}

void TQtTableView::mouseReleaseEvent(QMouseEvent* Event) {
  QTableView::mouseReleaseEvent(Event);
  FPressedOnRow = false;
}

void TQtTableView::mouseDoubleClickEvent(QMouseEvent* Event) {
  QPointer<QTableView> Self(this);
  QTableView::mouseDoubleClickEvent(Event);
  if (Self && Event->button() == Qt::LeftButton) FPeer.List().NativeDblClick();
}

void TQtTableView::keyReleaseEvent(QKeyEvent* Event) {
  QPointer<QTableView> Self(this);
  // Holding a key down acts once, on its real release.
  if (!Event->isAutoRepeat()) {
    if (const uint16_t Key = VirtualKeyOf(Event->key()))
      FPeer.List().NativeKeyUp(Key,
                               ShiftStateOf(Event->modifiers(), QGuiApplication::mouseButtons()));
  }
  if (Self) QTableView::keyReleaseEvent(Event);
}

void TQtTableView::contextMenuEvent(QContextMenuEvent* Event) {
  // The Menu key and Shift+F10 reach the shared layer as keys; only the mouse's request is the
  // widget's to report. The press has already selected the row under the pointer.
  Event->accept();
  if (Event->reason() != QContextMenuEvent::Mouse) return;
  // It reaches the view through its viewport, in the viewport's coordinates: the list's client
  // area.
  FPeer.List().NativeContextMenu(Event->pos().x(), Event->pos().y());
}

TQtListViewPeer::TQtListViewPeer(TListView& List)
    : TQtPeer(List, new TQtTableView(*this, QtParentWidgetOf(List))) {}

TListView& TQtListViewPeer::List() const {
  return static_cast<TListView&>(FControl);
}
TQtTableView* TQtListViewPeer::View() const {
  return static_cast<TQtTableView*>(Widget());
}

void TQtListViewPeer::Init() {
  TQtTableView* V = View();
  FModel = new TQtListModel(List(), V);
  V->setModel(FModel);
  V->setFocusPolicy(Qt::StrongFocus);
  V->setSelectionBehavior(List().RowSelect ? QAbstractItemView::SelectRows
                                           : QAbstractItemView::SelectItems);
  V->setSelectionMode(List().MultiSelect ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
  V->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // No drag of Qt's own and no sorting of Qt's own: the shared layer does both.
  V->setDragEnabled(false);
  V->setDragDropMode(QAbstractItemView::NoDragDrop);
  V->setSortingEnabled(false);
  V->setTabKeyNavigation(false);
  V->setShowGrid(false);
  V->setWordWrap(false);
  V->setCornerButtonEnabled(false);
  V->viewport()->setMouseTracking(true);  // moves without a button reach the shared layer too
  if (List().CellTips) V->setItemDelegate(new TQtCellTipDelegate(V));

  QHeaderView* Rows = V->verticalHeader();
  Rows->hide();
  Rows->setSectionResizeMode(QHeaderView::Fixed);
  Rows->setMinimumSectionSize(1);
  Rows->setDefaultSectionSize(V->fontMetrics().height() + 4);

  QHeaderView* Header = V->horizontalHeader();
  Header->setSectionsClickable(true);
  Header->setSectionsMovable(false);
  Header->setHighlightSections(false);
  // The arrow shows the shared layer's sort. The header turns it on a click before it reports
  // the click: put the layer's back, the click's handler then sets the new one.
  Header->setSortIndicatorShown(true);
  QObject::connect(Header, &QHeaderView::sortIndicatorChanged, V, [this] {
    if (!FSyncing) SortIndicatorChanged();
  });
  Header->setStretchLastSection(false);
  Header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Header->setSectionResizeMode(QHeaderView::Interactive);
  QObject::connect(Header, &QHeaderView::sectionClicked, V,
                   [this](int Section) { List().NativeColumnClick(Section); });
  QObject::connect(V->selectionModel(), &QItemSelectionModel::selectionChanged, V,
                   [this] { UserSelected(); });

  ApplyColumnWidths();
  ApplySelection();
  SortIndicatorChanged();
  TQtPeer::Init();
}

void TQtListViewPeer::SortIndicatorChanged() {
  QHeaderView* Header = View()->horizontalHeader();
  const int Column = List().SortIndicatorColumn();
  const Qt::SortOrder Order =
      List().SortIndicatorAscending() ? Qt::AscendingOrder : Qt::DescendingOrder;
  if (Header->sortIndicatorSection() == Column && Header->sortIndicatorOrder() == Order) return;
  FSyncing = true;
  // Section -1 shows no arrow.
  Header->setSortIndicator(Column, Order);
  FSyncing = false;
}

void TQtListViewPeer::ApplyColumnWidths() {
  QHeaderView* Header = View()->horizontalHeader();
  for (int I = 0; I < List().ColumnCount() && I < Header->count(); ++I)
    Header->resizeSection(I, List().Column(I).Width);
}

void TQtListViewPeer::ColumnsChanged() {
  FSyncing = true;
  FModel->Reset();
  FSyncing = false;
  ApplyColumnWidths();
  ApplySelection();
  SortIndicatorChanged();
}

void TQtListViewPeer::ShowRowChange(const std::function<bool()>& Change) {
  FSyncing = true;
  const bool Replayed = Change();
  FSyncing = false;
  if (!Replayed) ApplySelection();
}

void TQtListViewPeer::RowsInserted(int First, int Count) {
  ShowRowChange([&] { return FModel->RowsInserted(First, Count); });
}

void TQtListViewPeer::RowsRemoved(int First, int Count) {
  ShowRowChange([&] { return FModel->RowsRemoved(First, Count); });
}

// A reorder or a move carries the rows' selection and the current row along inside Qt.
void TQtListViewPeer::RowsReordered() {
  ShowRowChange([&] { return FModel->RowsReordered(); });
}

void TQtListViewPeer::RowMoved(int From, int To) {
  ShowRowChange([&] { return FModel->RowMoved(From, To); });
}

void TQtListViewPeer::RowChanged(int Index) {
  FModel->RowChanged(Index);
}

void TQtListViewPeer::SelectionChanged() {
  if (FReporting) {
    // The shared layer answered the user's selection with a change of its own: show it once
    // Qt has finished handling the user's click.
    FSelectionDirty = true;
    return;
  }
  ApplySelection();
}

void TQtListViewPeer::ApplySelection() {
  QItemSelectionModel* Selection = View()->selectionModel();
  const int Rows = std::min(List().Count(), FModel->rowCount());
  const int LastColumn = FModel->columnCount() - 1;
  if (LastColumn < 0) return;
  if (!Selection->hasSelection() && List().SelCount() == 0) return;
  QItemSelection Wanted;
  int RunStart = -1;
  for (int Row = 0; Row <= Rows; ++Row) {
    const bool Selected = Row < Rows && List().Item(Row).Selected();
    if (Selected && RunStart < 0) RunStart = Row;
    if (!Selected && RunStart >= 0) {
      Wanted.select(FModel->index(RunStart, 0), FModel->index(Row - 1, LastColumn));
      RunStart = -1;
    }
  }
  FSyncing = true;
  Selection->select(Wanted, QItemSelectionModel::ClearAndSelect);
  FSyncing = false;
}

void TQtListViewPeer::UserSelected() {
  if (FSyncing) return;
  std::vector<int> Rows;
  const int Count = List().Count();
  for (const QItemSelectionRange& Range : View()->selectionModel()->selection())
    for (int Row = Range.top(); Row <= Range.bottom() && Row < Count; ++Row)
      Rows.push_back(Row);
  std::sort(Rows.begin(), Rows.end());
  Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
  FReporting = true;
  FSelectionDirty = false;
  List().NativeSelect(Rows);
  FReporting = false;
  if (FSelectionDirty) {
    FSelectionDirty = false;
    QTimer::singleShot(0, View(), [this] { ApplySelection(); });
  }
}

int TQtListViewPeer::ItemAt(int X, int Y) const {
  const QModelIndex Index = View()->indexAt(QPoint(X, Y));
  return Index.isValid() ? Index.row() : -1;
}

int TQtListViewPeer::PopupMenu(const TPopupMenu& Menu, int X, int Y) {
  TQtTableView* V = View();
  QPoint At(X, Y);
  if (X < 0 || Y < 0) {
    // From the keyboard: below the current row's first cell, or at the top left.
    const QModelIndex Current = V->currentIndex();
    const QRect Cell =
        Current.isValid() ? V->visualRect(V->model()->index(Current.row(), 0)) : QRect();
    At = Cell.isValid() && V->viewport()->rect().intersects(Cell)
             ? QPoint(Cell.left() + Cell.height(), Cell.bottom())
             : QPoint(0, 0);
  }
  QMenu Native(V);
  std::vector<QAction*> Actions;
  for (int I = 0; I < Menu.Count(); ++I) {
    const TMenuItem& Item = Menu.Item(I);
    QAction* Action =
        Item.Caption.empty() ? Native.addSeparator() : Native.addAction(ToQString(Item.Caption));
    Action->setEnabled(Item.Enabled && !Item.Caption.empty());
    Action->setObjectName(ToQString(Item.Name));
    Actions.push_back(Action);
  }
  QPointer<TQtTableView> Self(V);
  QAction* Chosen = Native.exec(V->viewport()->mapToGlobal(At));
  if (!Self || !Chosen) return -1;
  const auto It = std::find(Actions.begin(), Actions.end(), Chosen);
  return It == Actions.end() ? -1 : static_cast<int>(It - Actions.begin());
}
