// The settings dialog and the photo editor launch with its one-time backup.

#include "Form.Options.h"
#include "ShellTestSupport.h"
#include "ToolObj.nApi.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using shelltest::Control;
using shelltest::TShellTest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {
class FormOptions : public TShellTest {};
} // namespace

TEST_F(FormOptions, FirstStartDefaultsAndWrittenOnOK) {
  TFormMain &form = MakeForm();
  EXPECT_EQ(form.Opt().Filename(), OptionsFile());
  EXPECT_EQ(form.Opt().FolderMain(), WorkDir());
  int shown = 0;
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
  EXPECT_EQ(Answers.Asked(), QStringList{QStringLiteral("Application settings|")});
  EXPECT_TRUE(ReadFileBytes(OptionsFile()).contains("ExportJpgQuality=95\r\n"));
}

TEST_F(FormOptions, UnreadableQualityShows80AndIsSavedAs80) {
  ASSERT_TRUE(QDir().mkpath(WorkDir()));
  WriteFileBytes(OptionsFile(), "[Default]\r\nExportJpgQuality=abc\r\nPhotoEditor=/usr/bin/gimp\r\n");
  TFormMain &form = MakeForm();
  EXPECT_EQ(form.Opt().GetAsStrDefSection(TnOpt::KeyExportJpgQuality), QStringLiteral("abc"));
  TFormOptions options(form.Dlg(), form.Opt());
  Answers.Push([&](TnDlgPrompt &APrompt) {
    EXPECT_EQ(Control<QSpinBox>(options.LayoutForm(), "SpinBoxQuality")->value(), 80);
    EXPECT_EQ(Control<QLabel>(options.LayoutForm(), "LabelPhotoEditor")->text(), QStringLiteral("/usr/bin/gimp"));
    EXPECT_FALSE(options.ShowDialog()) << "a second opening is refused";
    APrompt.Dlg->Button(TnModalResult::OK)->click();
  });
  EXPECT_TRUE(options.ShowDialog());
  EXPECT_EQ(form.Opt().GetAsStrDefSection(TnOpt::KeyExportJpgQuality), QStringLiteral("80"));
  EXPECT_EQ(Answers.Asked().size(), 1);
}

TEST_F(FormOptions, CancelWritesNothingAndPickersFillTheLabels) {
  TFormMain &form = MakeForm();
  TFormOptions options(form.Dlg(), form.Opt());
  const QString editor = Docs() + QStringLiteral("/editor");
  WriteFileBytes(editor, "#!/bin/sh\n");
  QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString notAProgram = Docs() + QStringLiteral("/notes.txt");
  WriteFileBytes(notAProgram, "text");

  Answers.Push([&](TnDlgPrompt &APrompt) {
    Answers.PushPath(Docs() + QStringLiteral("/Jobs"));
    Control<QPushButton>(options.LayoutForm(), "ButtonFolderMainSelect")->click();
    EXPECT_EQ(Control<QLabel>(options.LayoutForm(), "LabelFolderMain")->text(), Docs() + QStringLiteral("/Jobs"));
    Answers.PushPath(notAProgram);
    Answers.PushResult(TnModalResult::OK);
    Control<QPushButton>(options.LayoutForm(), "ButtonPhotoEditorSelect")->click();
    EXPECT_EQ(Control<QLabel>(options.LayoutForm(), "LabelPhotoEditor")->text(), QString()) << "only a program is taken";
    Answers.PushPath(editor);
    Control<QPushButton>(options.LayoutForm(), "ButtonPhotoEditorSelect")->click();
    EXPECT_EQ(Control<QLabel>(options.LayoutForm(), "LabelPhotoEditor")->text(), editor);
    APrompt.Dlg->Button(TnModalResult::Cancel)->click();
  });
  EXPECT_FALSE(options.ShowDialog());
  EXPECT_EQ(form.Opt().FolderMain(), WorkDir());
  EXPECT_EQ(form.Opt().PhotoEditor(), QString());
  const QStringList asked = Answers.Asked();
  ASSERT_EQ(asked.size(), 5);
  EXPECT_EQ(asked[1], QStringLiteral("Select main working folder|"));
  EXPECT_EQ(asked[2], QStringLiteral("Select external photo editor (e.g. Photoshop.exe)|"));
}

TEST_F(FormOptions, ShellExecKeepsTheFirstBackup) {
  const QString photo = Docs() + QStringLiteral("/Import/p1.jpg");
  const QString backup = Docs() + QStringLiteral("/Import/_autobackup/p1.jpg");
  ASSERT_TRUE(QDir().mkpath(Docs() + QStringLiteral("/Import")));
  WriteFileBytes(photo, "original");

  EXPECT_FALSE(TnApi::ShellExec(Docs() + QStringLiteral("/no-editor"), photo, QStringLiteral("_autobackup")));
  EXPECT_FALSE(QFileInfo::exists(backup)) << "nothing copied for a missing program";

  const QString program = QStringLiteral("/bin/true");
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  EXPECT_TRUE(TnApi::ShellExec(program, photo, QStringLiteral("_autobackup")));
  EXPECT_EQ(ReadFileBytes(backup), QByteArray("original"));
  WriteFileBytes(photo, "edited");
  EXPECT_TRUE(TnApi::ShellExec(program, photo, QStringLiteral("_autobackup")));
  EXPECT_EQ(ReadFileBytes(backup), QByteArray("original")) << "the first backup is kept";
}
