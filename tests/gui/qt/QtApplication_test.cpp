// The application object on Qt names the program to the desktop: its icon on every window, at
// each size a task bar or window list draws it, and the id of its installed desktop entry, by
// which launchers match the windows to the entry.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QSize>

#include "QtTestForm.h"

namespace {

TEST(QtApplication, WindowsShowTheProgramsIconAtEverySize) {
  auto Form = CreateForm<TTestForm>();
  ShowAndWait(*Form);
  const QIcon Icon = QtWidgetOf(*Form)->windowIcon();
  ASSERT_FALSE(Icon.isNull()) << "the icon resources are not linked into the program";
  for (const int Size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(Size);
    EXPECT_TRUE(Icon.availableSizes().contains(QSize(Size, Size)));
    // Each size has a picture of its own, and it is not blank.
    const QImage Image = Icon.pixmap(QSize(Size, Size)).toImage();
    EXPECT_EQ(Image.size(), QSize(Size, Size));
    EXPECT_GT(qAlpha(Image.pixel(Size / 2, Size / 2)), 0);
  }
}

TEST(QtApplication, NamesTheInstalledDesktopEntry) {
  // share/applications/com.corvantis.MultiFileSearch.desktop (packaging/).
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "com.corvantis.MultiFileSearch");
}

}  // namespace

namespace {

class TPlacedForm : public TForm {
 public:
  TPlacedForm(int Left, int Top, int ClientWidth, int ClientHeight) {
    Name = "PlacedForm";
    SetBounds(Left, Top, ClientWidth + FrameWidth, ClientHeight + FrameHeight);
    SetClientSize(ClientWidth, ClientHeight);
  }
};

// A window keeps its design position where it fits on the screen and is moved onto the screen's
// work area where it would not: at a scale factor the screen is smaller in design units.
TEST(QtApplication, WindowsOpenWhollyOnTheScreen) {
  const QRect Work = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* Case;
    int Left, Top, Width, Height;
    bool Keeps;
  } Cases[] = {
      {"fits", Work.x() + 40, Work.y() + 30, 300, 200, true},
      {"beyond the bottom right", Work.right() - 100, Work.bottom() - 80, 300, 200, false},
      {"beyond the bottom", Work.x() + 10, Work.bottom() - 50, 300, 200, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    auto Form = CreateForm<TPlacedForm>(Case.Left, Case.Top, Case.Width, Case.Height);
    ShowAndWait(*Form);
    const QRect Outer = QtWidgetOf(*Form)->frameGeometry();
    EXPECT_TRUE(Work.contains(Outer))
        << Outer.x() << "," << Outer.y() << " " << Outer.width() << "x" << Outer.height();
    EXPECT_EQ(Outer.topLeft() == QPoint(Case.Left, Case.Top), Case.Keeps);
    EXPECT_EQ(QtWidgetOf(*Form)->size(), QSize(Case.Width, Case.Height));
  }
}

}  // namespace
