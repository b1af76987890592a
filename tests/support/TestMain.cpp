/*
 * Runs every GoogleTest test inside a Qt application, with widgets when ZELBO_TEST_WIDGETS is
 * defined, offscreen unless a platform is set.
 */
#include <gtest/gtest.h>

#ifdef ZELBO_TEST_WIDGETS
#include <QApplication>
using TTestApp = QApplication;
#else
#include <QGuiApplication>
using TTestApp = QGuiApplication;
#endif

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TTestApp app(argc, argv);
  return RUN_ALL_TESTS();
}
