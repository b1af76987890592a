#include "Form.Main.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zelbo"));
  QApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
  TFormMain window;
  window.show();
  return QApplication::exec();
}
