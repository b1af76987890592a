/*
 * Sets the application's names and version and the dark style, then runs the main window, given
 * the arguments minus the program name, in the event loop.
 */
#include "Form.Main.h"
#include "ToolObj.nScreens.h"
#include "ZelboBuildConfig.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zelbo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Zelbo"));
  QApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
  TFormMain::ApplyDarkStyle();
  TFormMain window(QApplication::arguments().mid(1));
  TnScreens::RegisterAll(window);
  window.show();
  return QApplication::exec();
}
