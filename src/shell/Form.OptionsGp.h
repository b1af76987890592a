#pragma once
// The settings dialog's section for the photo platform connection: the
// three addresses and the client id as options, the client secret in the
// credential store like the password, and a test of the addresses entered
// that says what answered.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TGPApi;
class TAppGlobals;

class TFormOptionsGp : public QWidget {
public:
  static inline const QString kHeader = QStringLiteral("GotPhoto connection");
  static inline const QString kButtonTest = QStringLiteral("Test connection");
  static inline const QString kTesting = QStringLiteral("Testing the connection...");
  // The test button's caption while a test runs: a click stops it.
  static inline const QString kButtonStopTest = QStringLiteral("Stop test");

  TFormOptionsGp(TAppGlobals &AGlobals, QWidget *AParent);

  // The settings the platform client works with now.
  void FillControls();
  // The options, the credential store and the platform client take the values entered.
  void WriteBack();
  // Asks the addresses entered (not yet saved) and shows what answered.
  void TestConnection();

private:
  QLineEdit *AddEdit(const char *AName, const QString &ACaption, int ARow);

  TAppGlobals &FGlobals;
  QLineEdit *FEditUrlAuth = nullptr;
  QLineEdit *FEditUrlApi = nullptr;
  QLineEdit *FEditUrlUpload = nullptr;
  QLineEdit *FEditClientId = nullptr;
  QLineEdit *FEditClientSecret = nullptr;
  QPushButton *FButtonTest = nullptr;
  TGPApi *FProbe = nullptr; // the connection under test, while a test runs
  QLabel *FLabelTest = nullptr;
};
