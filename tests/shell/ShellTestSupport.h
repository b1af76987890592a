#pragma once
// Shared by the shell tests: a documents folder of its own for every test
// (through ZELBO_DOCUMENTS) and a main window whose dialogs are answered
// from a queue instead of waiting for a person.

#include "Form.Main.h"
#include "TestSupport.h"
#include "ToolObj.nDlg.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace shelltest {

// A control of a form found by its object name; a test fails when it is missing.
template <class T> T *Control(const QWidget *AForm, const char *AName) {
  T *control = AForm ? AForm->findChild<T *>(QLatin1String(AName)) : nullptr;
  EXPECT_NE(control, nullptr) << AName;
  return control;
}

class TShellTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    if (qEnvironmentVariableIsSet("ZELBO_DOCUMENTS")) FOldDocs = qgetenv("ZELBO_DOCUMENTS");
    qputenv("ZELBO_DOCUMENTS", FDir.path().toUtf8());
  }
  void TearDown() override {
    Form.reset();
    if (FOldDocs)
      qputenv("ZELBO_DOCUMENTS", *FOldDocs);
    else
      qunsetenv("ZELBO_DOCUMENTS");
  }

  QString Docs() const { return FDir.path(); }
  QString WorkDir() const { return FDir.filePath(QStringLiteral("Zelbo")); }
  QString OptionsFile() const { return FDir.filePath(QStringLiteral("Zelbo/Zelbo.options")); }
  QString JobFile(const QString &AJob) const { return WorkDir() + u'/' + AJob + QStringLiteral("/Job.ZelboJob"); }

  // A main window with its dialogs answered by Answers.
  TFormMain &MakeForm(const QStringList &AArguments = {}) {
    Form = std::make_unique<TFormMain>(AArguments);
    Form->Dlg().SetAnswerProvider(Answers.Provider());
    return *Form;
  }

  // A job folder with a job file as written by another session.
  void WriteJob(const QString &AJob,
                const QByteArray &AText = "SkipIfImageMissing=True\r\nTmpCount=0\r\nEditCount=0\r\n") {
    ASSERT_TRUE(QDir().mkpath(WorkDir() + u'/' + AJob));
    testsupport::WriteFileBytes(JobFile(AJob), AText);
  }

  TnDlgAnswers Answers;
  std::unique_ptr<TFormMain> Form;

private:
  QTemporaryDir FDir;
  std::optional<QByteArray> FOldDocs;
};

} // namespace shelltest
