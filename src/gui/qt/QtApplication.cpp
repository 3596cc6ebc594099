// The application object on Qt: a QApplication and the Qt backend.
#include "gui/Application.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "gui/qt/QtBackend.h"
#include "gui/qt/QtPeers.h"
#include "platform/QtText.h"

namespace {

bool HasValue(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value && *Value;
}

// Qt aborts the process when it cannot open its platform plugin. Without any display to talk
// to, say what to do instead.
bool DisplayAvailable() {
  return HasValue("QT_QPA_PLATFORM") || HasValue("DISPLAY") || HasValue("WAYLAND_DISPLAY");
}

// The id of the program's desktop entry (share/applications/<id>.desktop), which also names its
// icon: the desktop matches the windows to the entry by it.
constexpr char DesktopId[] = "com.corvantis.MultiFileSearch";

// The program's icon at each size it is drawn in, from the Qt resources of sf_gui_qt.
QIcon ProgramIcon() {
  QIcon Icon;
  for (int Size : {16, 24, 32, 48, 64, 128, 256}) {
    Icon.addFile(QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(Size).arg(DesktopId),
                 QSize(Size, Size));
  }
  return Icon;
}

}  // namespace

struct TApplication::TState {
  explicit TState(bool HasDisplay) : Backend(!HasDisplay) {}
  std::unique_ptr<QApplication> App;
  TQtBackend Backend;
};

TApplication::TApplication(int& argc, char** argv)
    : FState(std::make_unique<TState>(DisplayAvailable())) {
  if (DisplayAvailable()) {
    FState->App = std::make_unique<QApplication>(argc, argv);
    // Run ends with the main form, not with whichever window happens to close last.
    FState->App->setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopId));
    QApplication::setWindowIcon(ProgramIcon());
  } else {
    std::fprintf(stderr,
                 "%s: no display found: run it under `xvfb-run` or set "
                 "QT_QPA_PLATFORM=offscreen\n",
                 argc > 0 && argv[0] ? argv[0] : "SearchFiles");
  }
  // Installed in both cases: without a display the backend's peers do nothing, so the program
  // can still build its form and tear it down before Run reports the failure.
  SetBackend(&FState->Backend);
}

TApplication::~TApplication() {
  if (CurrentBackend() == &FState->Backend) SetBackend(nullptr);
}

bool TApplication::HasDisplay() const {
  return FState->App != nullptr;
}

void TApplication::SetTitle(const std::string& Title) {
  if (FState->App) QGuiApplication::setApplicationDisplayName(ToQString(Title));
}

int TApplication::Run(TForm& MainForm) {
  if (!FState->App) return 1;
  if (!dynamic_cast<TQtFormPeer*>(MainForm.Peer()) || MainForm.Closed()) return 0;
  bool Closed = false;
  MainForm.OnClosed = [&Closed] {
    Closed = true;
    QCoreApplication::quit();
  };
  MainForm.Show();
  // A form closed while it was being shown (by its own handlers) leaves no loop to run.
  const int Result = Closed ? 0 : FState->App->exec();
  MainForm.OnClosed = nullptr;
  return Result;
}
