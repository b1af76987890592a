#pragma once
// The one application window. Screens are embedded into its content area.

#include <QMainWindow>

class TFormMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TFormMain(QWidget *AParent = nullptr);
};
