// The Qt 6 Widgets backend of the widget layer.
//
// One peer per control: form -> top-level QWidget, panel -> QWidget, splitter -> a bar widget
// that reports drags, label -> QLabel, button -> QPushButton, memo -> QPlainTextEdit, list box
// -> QListWidget, progress bar -> QProgressBar, list view -> QTableView over a model that reads
// the rows of the shared TListView on demand; timer -> QTimer.
//
// Design units (pixels at 96 dpi) are placed 1:1: Qt 6 widgets already work in
// device-independent pixels and Qt scales them on high-dpi screens.
//
// Main thread only; a QApplication must exist before the first peer is made. Without one, or
// when made inert (no display, see gui/Application.h), the backend hands out peers that do
// nothing, so that a form can still be built and torn down.
#pragma once

#include <memory>
#include <string>

#include "gui/Backend.h"

class QWidget;

class TQtBackend : public TBackend {
 public:
  explicit TQtBackend(bool Inert = false) : FInert(Inert) {}
  std::unique_ptr<TControlPeer> CreateFormPeer(TForm& Form) override;
  std::unique_ptr<TControlPeer> CreatePanelPeer(TPanel& Panel) override;
  std::unique_ptr<TControlPeer> CreateSplitterPeer(TSplitter& Splitter) override;
  std::unique_ptr<TControlPeer> CreateLabelPeer(TLabel& Label) override;
  std::unique_ptr<TControlPeer> CreateButtonPeer(TButton& Button) override;
  std::unique_ptr<TControlPeer> CreateMemoPeer(TMemo& Memo) override;
  std::unique_ptr<TControlPeer> CreateListBoxPeer(TListBox& ListBox) override;
  std::unique_ptr<TControlPeer> CreateProgressBarPeer(TProgressBar& Bar) override;
  std::unique_ptr<TControlPeer> CreateListViewPeer(TListView& List) override;
  std::unique_ptr<TTimerPeer> CreateTimerPeer(TTimer& Timer) override;
  // Measured in the font the widgets use (the platform's UI font at the design height).
  int TextWidth(const TFont& Font, const std::string& Text) const override;

 private:
  bool HaveWidgets() const;
  template <class TPeer, class TControlClass>
  std::unique_ptr<TControlPeer> Make(TControlClass& Control) const;
  bool FInert;
};

// The native widget that shows a control, or null when it has none (no peer yet, or a peer of
// another backend). For a list view it is the QTableView. Tests and the application use it.
QWidget* QtWidgetOf(const TControl& Control);
