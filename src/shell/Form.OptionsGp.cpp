/*
 * Builds the settings section for the photo platform connection as a grid of labelled edits.
 * FillControls loads the edits from the live client, WriteBack saves them to the options and the
 * credential store, and the test button probes the values typed so far. The probe is a temporary
 * TGPApi copy, so unsaved values never reach the live client. While the probe runs, FProbe points
 * at it, which lets a second click on the same button stop the test.
 */
#include "Form.OptionsGp.h"

#include "Form.Main.h"
#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "ToolObj.nOpt.h"
#include "ToolObj.nWidgetKit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// Row layout: 0 header, 1–5 edits, 6 note, 7 test button and status. The grid must be created
// before any AddEdit call, because AddEdit reaches it through layout().
TFormOptionsGp::TFormOptionsGp(TAppGlobals &AGlobals, QWidget *AParent) : QWidget(AParent), FGlobals(AGlobals) {
  setObjectName(QStringLiteral("LayoutGpConnection"));
  setAccessibleName(kHeader);
  auto *grid = new QGridLayout(this); // owned by this
  grid->setContentsMargins(0, 0, 0, 0);
  // Only column 1 stretches, so the edits take all extra width and the captions keep their natural
  // width.
  grid->setColumnStretch(1, 1);
  auto *header = new QLabel(kHeader, this);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  grid->addWidget(header, 0, 0, 1, 2);
  FEditUrlAuth = AddEdit("EditGpUrlAuth", QStringLiteral("Login address"), 1);
  FEditUrlApi = AddEdit("EditGpUrlApi", QStringLiteral("API address"), 2);
  FEditUrlUpload = AddEdit("EditGpUrlUpload", QStringLiteral("Upload address"), 3);
  FEditClientId = AddEdit("EditGpClientId", QStringLiteral("Client id"), 4);
  FEditClientSecret = AddEdit("EditGpClientSecret", QStringLiteral("Client secret"), 5);
  FEditClientSecret->setEchoMode(QLineEdit::Password);
  grid->addWidget(TnWidgetKit::Note(QStringLiteral("The client secret is kept in the system's credential store, "
                                                   "like the GotPhoto password."),
                                    this),
                  6, 0, 1, 2);
  FButtonTest = TnWidgetKit::Button(this, "ButtonGpTest", kButtonTest,
                                    QStringLiteral("Asks the addresses entered and shows what answered"));
  grid->addWidget(FButtonTest, 7, 0);
  FLabelTest = TnWidgetKit::StatusLine(this, "LabelGpTest");
  // Plain text, so whatever the servers answer is shown literally and never read as rich text.
  FLabelTest->setTextFormat(Qt::PlainText);
  grid->addWidget(FLabelTest, 7, 1);
  QObject::connect(FButtonTest, &QPushButton::clicked, this, [this] { TestConnection(); });
}

QLineEdit *TFormOptionsGp::AddEdit(const char *AName, const QString &ACaption, int ARow) {
  // This cast is valid only after the constructor has installed the QGridLayout on this widget.
  auto *grid = static_cast<QGridLayout *>(layout());
  auto *label = new QLabel(ACaption, this);
  auto *edit = new QLineEdit(this);
  edit->setObjectName(QLatin1String(AName));
  edit->setAccessibleName(ACaption);
  label->setBuddy(edit);
  grid->addWidget(label, ARow, 0);
  grid->addWidget(edit, ARow, 1);
  return edit;
}

void TFormOptionsGp::FillControls() {
  const TGPApi &api = FGlobals.GPApi();
  FEditUrlAuth->setText(api.UrlAuth);
  FEditUrlApi->setText(api.UrlApi);
  FEditUrlUpload->setText(api.UrlUpload);
  FEditClientId->setText(api.ClientId);
  FEditClientSecret->setText(api.ClientSecret);
  // Clears the result of an earlier test so it is not taken as a statement about the values just
  // loaded.
  TnWidgetKit::SetStatus(FLabelTest, QString());
}

void TFormOptionsGp::WriteBack() {
  TnOpt &opt = FGlobals.Opt();
  // Values are trimmed, so spaces pasted around an address or id are not stored.
  opt.SetAsStrDefSection(TnOpt::KeyGpUrlAuth, FEditUrlAuth->text().trimmed());
  opt.SetAsStrDefSection(TnOpt::KeyGpUrlApi, FEditUrlApi->text().trimmed());
  opt.SetAsStrDefSection(TnOpt::KeyGpUrlUpload, FEditUrlUpload->text().trimmed());
  opt.SetAsStrDefSection(TnOpt::KeyGpClientId, FEditClientId->text().trimmed());
  // The secret leaves the options file for the store.
  FGlobals.Credentials().SetClientSecret(FEditClientSecret->text().trimmed());
  // Emptying the option key leaves the secret only in the credential store.
  opt.SetAsStrDefSection(TnOpt::KeyGpClientSecret, QString());
  // Called after every value is stored, so the client is reconfigured from the complete new set.
  FGlobals.ApplyGpConnection();
}

void TFormOptionsGp::TestConnection() {
  // A click on "Stop test" reaches this method again while probe.TestConnection is still running;
  // it finds FProbe set and stops that probe instead of starting a second one.
  if (FProbe) {
    FProbe->Stop();
    return;
  }
  // This detects the form being destroyed while the test ran, since that call may last up to the
  // time-out.
  const QPointer<TFormOptionsGp> self(this);
  TGPApi probe;
  probe.UrlAuth = FEditUrlAuth->text().trimmed();
  probe.UrlApi = FEditUrlApi->text().trimmed();
  probe.UrlUpload = FEditUrlUpload->text().trimmed();
  probe.ClientId = FEditClientId->text().trimmed();
  probe.ClientSecret = FEditClientSecret->text().trimmed();
  // The certificates and time-out have no edits here, so they are taken from the live client.
  probe.CaCertificates = FGlobals.GPApi().CaCertificates;
  probe.SetTimeOut(FGlobals.GPApi().TimeOut());
  // An address that does not answer holds the test up to the time-out: the button stops it meanwhile.
  FProbe = &probe;
  FButtonTest->setText(kButtonStopTest);
  FButtonTest->setAccessibleName(kButtonStopTest);
  TnWidgetKit::SetStatus(FLabelTest, kTesting);
  const QStringList lines = probe.TestConnection();
  // If the form is gone, none of its members may be touched, including FProbe.
  if (!self) return;
  // FProbe pointed at the local probe and must be cleared before the probe goes out of scope.
  FProbe = nullptr;
  FButtonTest->setText(kButtonTest);
  FButtonTest->setAccessibleName(kButtonTest);
  // Each entry in the test result becomes one line of the status.
  TnWidgetKit::SetStatus(FLabelTest, lines.join(u'\n'));
}
