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
  auto Form = CreateForm<TQtTestForm>();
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
