#pragma once
// The settings dialog: working folder, JPEG quality and external photo
// editor, shown embedded in the dialog object.

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class TAppGlobals;
class TFormOptionsGp;
class TnDlg;
class TnOpt;

// The form is its widget, hidden until the dialog embeds it.
class TFormOptions final : public QWidget {
  Q_OBJECT

public:
  TFormOptions(TnDlg &ADlg, TnOpt &AOpt, QWidget *AParent = nullptr);
  ~TFormOptions() override;

  // False at once while the dialog is already open, and on Cancel; on OK
  // writes the three settings into the store (the caller saves the file).
  bool ShowDialog();
  bool IsOpen() const { return FOpen; }

  // The section of the platform connection, below the other settings.
  void AddPlatformSection(TAppGlobals &AGlobals);

  // What the dialog would write back, from the controls.
  void FillControls();
  void WriteBack();

  void ButtonFolderMainSelectClick();
  void ButtonPhotoEditorSelectClick();

  QWidget *LayoutForm() { return this; }

private:
  template <class TControl>
  TControl *AddRow(QGridLayout *AGrid, int ARow, const QString &ACaption, TControl *AControl);
  QLabel *PathLabel(const char *AName, const QString &ACaption);
  QLabel *Hint(const char *AName, const QString &AText);

  QPushButton *FButtonFolderMainSelect = nullptr;
  QPushButton *FButtonPhotoEditorSelect = nullptr;
  QLabel *FLabelFolderMain = nullptr;
  QLabel *FLabelPhotoEditor = nullptr;
  QSpinBox *FSpinBoxQuality = nullptr;
  TFormOptionsGp *FPlatform = nullptr; // owned by the form
  TnDlg &FDlg;
  TnOpt &FOpt;
  bool FOpen = false;
};
