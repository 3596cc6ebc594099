// Helpers of the Qt backend's own tests that reach the native widgets behind the shared test
// form (conformance/TestForm.h). The Qt application is made once for the whole test program
// (conformance/TestApplication.cpp).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "conformance/TestApplication.h"
#include "conformance/TestForm.h"
#include "gui/ListView.h"
#include "gui/qt/QtBackend.h"
#include "platform/Text.h"

template <class TWidget = QWidget>
TWidget* Native(const TControl& Control) {
  return qobject_cast<TWidget*>(QtWidgetOf(Control));
}

inline std::string Utf8(const QString& Text) {
  return Text.toStdString();
}

// Sends one mouse event as the platform would, with the buttons held during it (QtTest's own
// helpers do not hold a button through a move).
inline void SendMouse(QWidget* Target, QEvent::Type Type, QPoint At, Qt::MouseButton Button,
                      Qt::MouseButtons Held, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QMouseEvent Event(Type, QPointF(At), QPointF(Target->mapToGlobal(At)), Button, Held, Modifiers);
  QApplication::sendEvent(Target, &Event);
}

// Shows the form's window and waits until the platform has exposed it.
inline void ShowAndWait(TForm& Form) {
  Form.Show();
  QWidget* Window = QtWidgetOf(Form);
  ASSERT_NE(Window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
}
