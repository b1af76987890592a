// The settings dialog and the photo editor launch with its one-time backup.

#include "FakePlatform.h"
#include "Form.Options.h"
#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "ShellTestSupport.h"
#include "ToolObj.nApi.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using shelltest::Control;
using shelltest::TShellTest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {
// Each test queues an answer callback with Answers.Push and then opens the settings dialog, either
// through TFormMain::ShowOptions or through a TFormOptions built directly. The modal dialog calls
// that callback while it is open. The callback reads and changes the named controls, then closes
// the dialog with OK or Cancel. Pickers opened from inside the dialog use further answers that the
// callback pushes itself. After the call returns, the test checks the options object, the bytes of
// the options file, the credential store and the prompts recorded by Answers.Asked. One test calls
// TnApi::ShellExec directly and one runs a TFakePlatform local server.
class FormOptions : public TShellTest {};
} // namespace

// With no options file, the form points at OptionsFile() and WorkDir(). The dialog shows quality
// 80 and the callback sets 95. OK must then write "ExportJpgQuality=95" with a CRLF line end into
// the file.
TEST_F(FormOptions, FirstStartDefaultsAndWrittenOnOK) {
  TFormMain &form = MakeForm();
  EXPECT_EQ(form.Opt().Filename(), OptionsFile());
  EXPECT_EQ(form.Opt().FolderMain(), WorkDir());
  int shown = 0;
  // The callback runs while the modal dialog is open. An ASSERT_TRUE inside it returns only from
  // the lambda, not from the test.
  Answers.Push([&](TnDlgPrompt &APrompt) {
    auto *spin = APrompt.Window->findChild<QSpinBox *>(QStringLiteral("SpinBoxQuality"));
    auto *folder = APrompt.Window->findChild<QLabel *>(QStringLiteral("LabelFolderMain"));
    ASSERT_TRUE(spin && folder);
    shown = spin->value();
    EXPECT_EQ(folder->text(), WorkDir());
    spin->setValue(95);
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_TRUE(form.ShowOptions());
  EXPECT_EQ(shown, 80);
  // Only one prompt is recorded, the dialog's own "caption|text", which here has empty text after
  // the bar.
  EXPECT_EQ(Answers.Asked(), QStringList{QStringLiteral("Application settings|")});
  EXPECT_TRUE(ReadFileBytes(OptionsFile()).contains("ExportJpgQuality=95\r\n"));
}

// The unreadable value "abc" is kept as stored text when the file is loaded. The spin box falls
// back to 80, and OK writes 80 back in its place.
TEST_F(FormOptions, UnreadableQualityShows80AndIsSavedAs80) {
  ASSERT_TRUE(QDir().mkpath(WorkDir()));
  WriteFileBytes(OptionsFile(), "[Default]\r\nExportJpgQuality=abc\r\nPhotoEditor=/usr/bin/gimp\r\n");
  TFormMain &form = MakeForm();
  EXPECT_EQ(form.Opt().GetAsStrDefSection(TnOpt::KeyExportJpgQuality), QStringLiteral("abc"));
  // The dialog is built directly on the form's dialog object and options, so the test can call
  // ShowDialog on it twice.
  TFormOptions options(form.Dlg(), form.Opt());
  Answers.Push([&](TnDlgPrompt &APrompt) {
    EXPECT_EQ(Control<QSpinBox>(options.LayoutForm(), "SpinBoxQuality")->value(), 80);
    EXPECT_EQ(Control<QLabel>(options.LayoutForm(), "LabelPhotoEditor")->text(), QStringLiteral("/usr/bin/gimp"));
    // While the dialog is open, a second ShowDialog on the same object returns false. The size
    // check of Asked below shows that it records no prompt.
    EXPECT_FALSE(options.ShowDialog()) << "a second opening is refused";
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_TRUE(options.ShowDialog());
  EXPECT_EQ(form.Opt().GetAsStrDefSection(TnOpt::KeyExportJpgQuality), QStringLiteral("80"));
  EXPECT_EQ(Answers.Asked().size(), 1);
}

// The pickers fill their labels at once, but Cancel stores neither value. The editor picker also
// refuses a file that is not executable.
TEST_F(FormOptions, CancelWritesNothingAndPickersFillTheLabels) {
  TFormMain &form = MakeForm();
  TFormOptions options(form.Dlg(), form.Opt());
  const QString editor = Docs() + QStringLiteral("/editor");
  WriteFileBytes(editor, "#!/bin/sh\n");
  // Owner execute permission makes the script count as a program. notes.txt below gets no execute
  // permission.
  QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString notAProgram = Docs() + QStringLiteral("/notes.txt");
  WriteFileBytes(notAProgram, "text");

  Answers.Push([&](TnDlgPrompt &APrompt) {
    // Answers pushed inside the callback are used in order by the pickers that the next button
    // clicks open.
    Answers.PushPath(Docs() + QStringLiteral("/Jobs"));
    Control<QPushButton>(options.LayoutForm(), "ButtonFolderMainSelect")->click();
    EXPECT_EQ(Control<QLabel>(options.LayoutForm(), "LabelFolderMain")->text(), Docs() + QStringLiteral("/Jobs"));
    // The OK result answers the prompt shown when the file is refused. That is why five prompts
    // are recorded: the dialog, the folder picker, the editor picker, that prompt and the editor
    // picker again.
    Answers.PushPath(notAProgram);
    Answers.PushResult(TnModalResult::OK);
    Control<QPushButton>(options.LayoutForm(), "ButtonPhotoEditorSelect")->click();
    EXPECT_EQ(Control<QLabel>(options.LayoutForm(), "LabelPhotoEditor")->text(), QString()) << "only a program is taken";
    Answers.PushPath(editor);
    Control<QPushButton>(options.LayoutForm(), "ButtonPhotoEditorSelect")->click();
    EXPECT_EQ(Control<QLabel>(options.LayoutForm(), "LabelPhotoEditor")->text(), editor);
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  // Cancel makes ShowDialog return false. The folder stays WorkDir() and the editor stays empty,
  // despite the labels.
  EXPECT_FALSE(options.ShowDialog());
  EXPECT_EQ(form.Opt().FolderMain(), WorkDir());
  EXPECT_EQ(form.Opt().PhotoEditor(), QString());
  const QStringList asked = Answers.Asked();
  ASSERT_EQ(asked.size(), 5);
  EXPECT_EQ(asked[1], QStringLiteral("Select main working folder|"));
  EXPECT_EQ(asked[2], QStringLiteral("Select external photo editor (e.g. Photoshop.exe)|"));
}

// Before running the program, ShellExec copies the photo into a subfolder, next to it, named by
// the third argument. The copy is made only once, so later runs keep the photo as it was first.
TEST_F(FormOptions, ShellExecKeepsTheFirstBackup) {
  const QString photo = Docs() + QStringLiteral("/Import/p1.jpg");
  const QString backup = Docs() + QStringLiteral("/Import/_autobackup/p1.jpg");
  ASSERT_TRUE(QDir().mkpath(Docs() + QStringLiteral("/Import")));
  WriteFileBytes(photo, "original");

  // A program that does not exist makes ShellExec return false before anything is copied.
  EXPECT_FALSE(TnApi::ShellExec(Docs() + QStringLiteral("/no-editor"), photo, QStringLiteral("_autobackup")));
  EXPECT_FALSE(QFileInfo::exists(backup)) << "nothing copied for a missing program";

  // /bin/true exits at once with success, so no real editor is needed. The assertion stops the
  // test where that file is not executable.
  const QString program = QStringLiteral("/bin/true");
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  EXPECT_TRUE(TnApi::ShellExec(program, photo, QStringLiteral("_autobackup")));
  EXPECT_EQ(ReadFileBytes(backup), QByteArray("original"));
  // The photo changes between the runs, and the second run must not overwrite the backup.
  WriteFileBytes(photo, "edited");
  EXPECT_TRUE(TnApi::ShellExec(program, photo, QStringLiteral("_autobackup")));
  EXPECT_EQ(ReadFileBytes(backup), QByteArray("original")) << "the first backup is kept";
}

// The platform connection: the test asks the addresses entered and says what
// answered; OK keeps the addresses and the client id as options and the
// client secret in the credential store, and the client works with them.
TEST_F(FormOptions, PlatformConnectionIsTestedAndTheSecretKeptInTheStore) {
  const char *const vars[] = {"DBUS_SESSION_BUS_ADDRESS", "ZELBO_GP_URL_AUTH", "ZELBO_GP_URL_API",
                              "ZELBO_GP_URL_UPLOAD", "ZELBO_GP_CLIENT_ID", "ZELBO_GP_CLIENT_SECRET"};
  // Each pair keeps the variable's earlier value. A null QByteArray from qgetenv marks a variable
  // that was unset.
  QList<QPair<const char *, QByteArray>> saved;
  for (const char *v : vars) {
    saved.append({v, qgetenv(v)});
    qunsetenv(v); // the session's store; settings from the options
  }
  // The fake serves local login, API and upload addresses. Start must succeed before the form
  // reads its settings.
  TFakePlatform fake;
  ASSERT_TRUE(fake.Start());
  TFormMain &form = MakeForm();
  const QString secret = QStringLiteral("s3cret-client-0123456789");
  QStringList tested;
  Answers.Push([&](TnDlgPrompt &APrompt) {
    const auto edit = [&](const char *AName) { return APrompt.Window->findChild<QLineEdit *>(QLatin1String(AName)); };
    auto *test = APrompt.Window->findChild<QPushButton *>(QStringLiteral("ButtonGpTest"));
    auto *said = APrompt.Window->findChild<QLabel *>(QStringLiteral("LabelGpTest"));
    ASSERT_TRUE(edit("EditGpUrlAuth") && edit("EditGpClientSecret") && test && said);
    EXPECT_EQ(edit("EditGpClientSecret")->echoMode(), QLineEdit::Password);
    edit("EditGpUrlAuth")->setText(fake.UrlAuth());
    // Nothing answers on loopback port 1, so in the first run the API line reports no answer while
    // the login and upload addresses answer.
    edit("EditGpUrlApi")->setText(QStringLiteral("http://127.0.0.1:1"));
    edit("EditGpUrlUpload")->setText(fake.UrlUpload());
    edit("EditGpClientId")->setText(fake.ClientId);
    // The secret is empty, so the first line reports it missing, yet all three addresses are still
    // tried.
    edit("EditGpClientSecret")->setText(QString());
    test->click();
    tested << said->text();
    edit("EditGpUrlApi")->setText(fake.UrlApi());
    edit("EditGpClientSecret")->setText(secret);
    test->click();
    tested << said->text();
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_TRUE(form.ShowOptions());
  ASSERT_EQ(tested.size(), 2);
  // The label holds one line per check, separated by newlines: configuration state, then the
  // login, API and upload addresses.
  const QStringList first = tested[0].split(u'\n');
  ASSERT_EQ(first.size(), 4) << tested[0].toStdString();
  EXPECT_EQ(first[0], QStringLiteral("Not configured: the client secret is missing."));
  EXPECT_EQ(first[1], QStringLiteral("Login address: answered 401 Unauthorized (The user credentials were incorrect.)"));
  EXPECT_TRUE(first[2].startsWith(QStringLiteral("API address: no answer: "))) << first[2].toStdString();
  EXPECT_EQ(first[3], QStringLiteral("Upload address: answered 401 Unauthorized (unauthorized)"));
  EXPECT_EQ(tested[1].split(u'\n').value(1), QStringLiteral("API address: answered 401 Unauthorized (unauthorized)"));
  // Each of the two runs posts once to access_token, so the count is 2.
  EXPECT_EQ(fake.CountRequests("POST", QStringLiteral("access_token")), 2);

  const QByteArray file = ReadFileBytes(OptionsFile());
  EXPECT_TRUE(file.contains(("GpUrlAuth=" + fake.UrlAuth()).toUtf8())) << file.toStdString();
  EXPECT_TRUE(file.contains(("GpClientId=" + fake.ClientId).toUtf8()));
  // The secret must not reach the options file. It is read back from the credential store and is
  // also present in the TGPApi client.
  EXPECT_FALSE(file.contains(secret.toUtf8()));
  EXPECT_EQ(form.Globals().Credentials().ClientSecret(), secret);
  TGPApi &api = form.Globals().GPApi();
  EXPECT_EQ(api.UrlApi, fake.UrlApi());
  EXPECT_EQ(api.ClientSecret, secret);
  // With every value entered, the client reports no missing settings.
  EXPECT_TRUE(api.MissingSettings().isEmpty());
  // Zero unanswered means the single pushed callback was used.
  EXPECT_EQ(Answers.Unanswered(), 0);
  for (const auto &[name, value] : saved)
    if (!value.isNull()) qputenv(name, value);
}

// Every control of the dialog, its own buttons included, is named for
// assistive technology; labels that show a value (a path) are named for the
// setting, since the value alone does not say what it is.
TEST_F(FormOptions, EveryControlHasAnAccessibleName) {
  TFormMain &form = MakeForm();
  QStringList visited, unnamed;
  Answers.Push([&](TnDlgPrompt &APrompt) {
    // findChildren walks every descendant, so the dialog's own OK and Cancel buttons are checked
    // too.
    for (QWidget *w : APrompt.Window->findChildren<QWidget *>()) {
      if (qobject_cast<QAbstractSpinBox *>(w->parentWidget())) continue; // the spin box's own edit
      const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                           qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w);
      auto *label = qobject_cast<QLabel *>(w);
      // A label is checked only when it has both an object name and text. Unnamed labels are
      // skipped.
      const bool valueLabel = label && !label->objectName().isEmpty() && !label->text().isEmpty();
      if (!control && !valueLabel) continue;
      // A widget without an object name is reported by its class name, so it still shows in the
      // failure message.
      const QString id = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
      visited << id;
      if (w->accessibleName().trimmed().isEmpty()) unnamed << id;
    }
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  EXPECT_FALSE(form.ShowOptions());
  for (const char *name : {"ButtonFolderMainSelect", "LabelFolderMain", "SpinBoxQuality", "ButtonPhotoEditorSelect",
                           "EditGpUrlAuth", "EditGpClientSecret", "ButtonGpTest", "NoteQuality"})
    EXPECT_TRUE(visited.contains(QLatin1String(name))) << name << " not walked: " << visited.join(u',').toStdString();
  // At least 13 widgets must be visited, so a walk that finds too few fails even when nothing is
  // unnamed.
  EXPECT_GE(visited.size(), 13) << visited.join(u',').toStdString();
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString();
}

// An address that keeps the test waiting: the test's button stops it, and
// the addresses after it are not tried.
TEST_F(FormOptions, ConnectionTestStopsWhenItsButtonIsPressedAgain) {
  TFakePlatform fake;
  ASSERT_TRUE(fake.Start());
  // A Delay fault holds the first access_token request, so the login check waits until the test is
  // stopped.
  fake.AddFault({QStringLiteral("access_token"), 1, TFakePlatform::TFaultKind::Delay, 200, 20000});
  TFormMain &form = MakeForm();
  QString said, captionWhileTesting, captionAfter;
  // Stays -1 unless the starting click returns.
  qint64 took = -1;
  Answers.Push([&](TnDlgPrompt &APrompt) {
    const auto edit = [&](const char *AName) { return APrompt.Window->findChild<QLineEdit *>(QLatin1String(AName)); };
    auto *test = APrompt.Window->findChild<QPushButton *>(QStringLiteral("ButtonGpTest"));
    auto *label = APrompt.Window->findChild<QLabel *>(QStringLiteral("LabelGpTest"));
    ASSERT_TRUE(edit("EditGpUrlAuth") && test && label);
    edit("EditGpUrlAuth")->setText(fake.UrlAuth());
    edit("EditGpUrlApi")->setText(fake.UrlApi());
    edit("EditGpUrlUpload")->setText(fake.UrlUpload());
    edit("EditGpClientId")->setText(fake.ClientId);
    edit("EditGpClientSecret")->setText(QStringLiteral("s3cret"));
    // Pressed again once the login address holds the request.
    QTimer poll;
    // The timer can only fire while the running connection test spins the event loop. It waits
    // until the fake has seen the login request, records the button caption and presses the button
    // a second time.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (fake.CountRequests("POST", QStringLiteral("access_token")) == 0) return;
      poll.stop();
      captionWhileTesting = test->text();
      test->click();
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    // This click starts the test and returns only after the stop, so the elapsed time measures how
    // long the button held.
    test->click();
    took = clock.elapsed();
    said = label->text();
    captionAfter = test->text();
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  EXPECT_FALSE(form.ShowOptions());
  EXPECT_EQ(captionWhileTesting, QStringLiteral("Stop test"));
  EXPECT_EQ(captionAfter, QStringLiteral("Test connection"));
  // A short time shows that the stop ended the wait, rather than the delayed answer arriving.
  EXPECT_LT(took, 10000) << "the test waited for the answer";
  const QStringList lines = said.split(u'\n');
  ASSERT_EQ(lines.size(), 2) << said.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Login address: no answer: "))) << lines[0].toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("Test stopped."));
  // No GET to /v4/jobs shows that the API address, checked after login, was never tried.
  EXPECT_EQ(fake.CountRequests("GET", QStringLiteral("/v4/jobs")), 0) << "an address after the stop was tried";
}

// The hints state the numbers a fresh installation really uses.
TEST_F(FormOptions, HintsAgreeWithTheDefaults) {
  TFormMain &form = MakeForm(); // no options file: every setting at its default
  // Keeps a hint text together with the spin box's value and bounds at the time it was read.
  struct TSeen {
    QString Hint;
    int Value = -1, Minimum = -1, Maximum = -1;
  };
  QMap<QString, TSeen> seen;
  Answers.Push([&](TnDlgPrompt &APrompt) {
    auto *spin = APrompt.Window->findChild<QSpinBox *>(QStringLiteral("SpinBoxQuality"));
    auto *note = APrompt.Window->findChild<QLabel *>(QStringLiteral("NoteQuality"));
    ASSERT_TRUE(spin && note);
    // The note label and the caption label whose buddy is the spin box are recorded with the same
    // numbers.
    seen[QStringLiteral("note")] = {note->text(), spin->value(), spin->minimum(), spin->maximum()};
    for (QLabel *label : APrompt.Window->findChildren<QLabel *>())
      if (label->buddy() == spin) seen[QStringLiteral("caption")] = {label->text(), spin->value(), spin->minimum(), spin->maximum()};
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  EXPECT_FALSE(form.ShowOptions());
  struct TCase {
    const char *Where;
    const char *Pattern; // %1 value, %2 minimum, %3 maximum
  };
  // Each pattern is filled from the recorded numbers. With the default 80, the note must contain
  // "80=default and recommended", and the caption must show "(minimum-maximum)" with the spin
  // box's actual bounds.
  const TCase cases[] = {
      {"note", "%1=default and recommended"},
      {"note", "%3=best quality"},
      {"caption", "(%2-%3)"},
  };
  for (const TCase &c : cases) {
    ASSERT_TRUE(seen.contains(QLatin1String(c.Where))) << c.Where;
    const TSeen &s = seen[QLatin1String(c.Where)];
    const QString says = QString::fromLatin1(c.Pattern)
                             .replace(QStringLiteral("%1"), QString::number(s.Value))
                             .replace(QStringLiteral("%2"), QString::number(s.Minimum))
                             .replace(QStringLiteral("%3"), QString::number(s.Maximum));
    EXPECT_TRUE(s.Hint.contains(says)) << c.Where << ": \"" << s.Hint.toStdString() << "\" lacks " << says.toStdString();
  }
  // The value shown by a fresh dialog must also be the 80 that the options file gets.
  EXPECT_EQ(seen[QStringLiteral("note")].Value, 80) << "the default the options file gets";
}
