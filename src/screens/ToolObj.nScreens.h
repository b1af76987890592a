#pragma once
// The screens of the desktop program, registered with its main window. The
// main window knows screens only through this registration.

class TFormMain;

class TnScreens {
public:
  TnScreens() = delete;
  static void RegisterAll(TFormMain &AFormMain);
};
