#pragma once
// The stand-alone template designer of the main window: made on first use,
// kept with its document until the program ends, shown in a dialog.

class TFormMain;

class TnDesigner {
public:
  TnDesigner() = delete;
  // Gives the main window its "Template designer..." entry.
  static void Register(TFormMain &AFormMain);
  // Opens the designer over AFormMain (what the entry runs).
  static void Show(TFormMain &AFormMain);

  static constexpr const char *kHostName = "DesignerHost";
};
