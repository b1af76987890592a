#include "Form.Main.h"

#include <QLabel>

TFormMain::TFormMain(QWidget *AParent) : QMainWindow(AParent) {
  setWindowTitle(QStringLiteral("Zelbo"));
  resize(1200, 800);
  auto *placeholder = new QLabel(tr("Zelbo"), this); // owned by the window
  placeholder->setAlignment(Qt::AlignCenter);
  setCentralWidget(placeholder);
}
