/*
 * Creates the Qt peer for each kind of control. When the backend is inert or the running
 * application is not a QApplication, it hands out a plain TControlPeer or TTimerPeer that does
 * nothing instead. Make builds each control's peer and calls its Init before returning it.
 * QtWidgetOf finds a control's widget through a dynamic cast on its peer, so a peer of another
 * backend gives null.
 */
#include "gui/qt/QtBackend.h"

#include <QApplication>
#include <QFontMetrics>
#include <memory>

#include "gui/qt/QtListViewPeer.h"
#include "gui/qt/QtPeers.h"
#include "platform/QtText.h"

namespace {

// A failed cast yields null, as it does for the inert peers, which are plain TControlPeer objects.
TQtPeer* QtPeerOf(const TControl& Control) {
  return dynamic_cast<TQtPeer*>(Control.Peer());
}

}  // namespace

QWidget* QtWidgetOf(const TControl& Control) {
  TQtPeer* Peer = QtPeerOf(Control);
  return Peer ? Peer->Widget() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TQtBackend

bool TQtBackend::HaveWidgets() const {
  // qobject_cast gives null both when no application exists and when it is only a QCoreApplication
  // or QGuiApplication, so widgets are made only under a QApplication.
  return !FInert && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// A peer of the given kind, initialised; or one that does nothing when there are no widgets.
template <class TPeer, class TControlClass>
std::unique_ptr<TControlPeer> TQtBackend::Make(TControlClass& Control) const {
  if (!HaveWidgets()) return std::make_unique<TControlPeer>();
  std::unique_ptr<TQtPeer> Peer = std::make_unique<TPeer>(Control);
  // Init runs here, after the peer is fully constructed, so virtual calls made from it reach the
  // concrete peer type.
  Peer->Init();
  return Peer;
}

std::unique_ptr<TControlPeer> TQtBackend::CreateFormPeer(TForm& Form) {
  return Make<TQtFormPeer>(Form);
}
std::unique_ptr<TControlPeer> TQtBackend::CreatePanelPeer(TPanel& Panel) {
  return Make<TQtPanelPeer>(Panel);
}
std::unique_ptr<TControlPeer> TQtBackend::CreateSplitterPeer(TSplitter& Splitter) {
  return Make<TQtSplitterPeer>(Splitter);
}
std::unique_ptr<TControlPeer> TQtBackend::CreateLabelPeer(TLabel& Label) {
  return Make<TQtLabelPeer>(Label);
}
std::unique_ptr<TControlPeer> TQtBackend::CreateButtonPeer(TButton& Button) {
  return Make<TQtButtonPeer>(Button);
}
std::unique_ptr<TControlPeer> TQtBackend::CreateMemoPeer(TMemo& Memo) {
  return Make<TQtMemoPeer>(Memo);
}
std::unique_ptr<TControlPeer> TQtBackend::CreateListBoxPeer(TListBox& ListBox) {
  return Make<TQtListBoxPeer>(ListBox);
}
std::unique_ptr<TControlPeer> TQtBackend::CreateProgressBarPeer(TProgressBar& Bar) {
  return Make<TQtProgressBarPeer>(Bar);
}
std::unique_ptr<TControlPeer> TQtBackend::CreateListViewPeer(TListView& List) {
  return Make<TQtListViewPeer>(List);
}

int TQtBackend::TextWidth(const TFont& Font, const std::string& Text) const {
  // -1 when there are no widgets: no font metrics can be had.
  if (!HaveWidgets()) return -1;
  return QFontMetrics(QtUiFont(Font)).horizontalAdvance(ToQString(Text));
}

std::unique_ptr<TTimerPeer> TQtBackend::CreateTimerPeer(TTimer& Timer) {
  if (!HaveWidgets()) return std::make_unique<TTimerPeer>();
  return std::make_unique<TQtTimerPeer>(Timer);
}
