// The task-bar progress of the export screen, heard on a session bus: shown
// while a run goes, rising, and hidden again however the run ends (done,
// stopped, failed). The CTest screens_taskbar_dbus runs these under a bus of
// their own; without a session bus there is nothing to hear and they skip.

#include "Form.ExportGp.h"
#include "Obj.CsvList.h"
#include "Obj.DemoJob.h"
#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "ToolObj.nScreens.h"
#include "ToolObj.nTaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

using shelltest::Control;
using shelltest::TShellTest;

namespace {

struct TUpdate {
  QString App;
  double Progress = -1;
  bool Visible = false;
};

// Listens on a connection of its own, as a dock would.
class TLauncherListener : public QObject {
  Q_OBJECT
public:
  TLauncherListener() : FBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"))) {}
  ~TLauncherListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("dock")); }

  bool Listen() {
    if (!FBus.isConnected() ||
        !FBus.connect(QString(), QString(), TnTaskbarProgress::kInterface, QStringLiteral("Update"), this,
                      SLOT(Update(QString, QVariantMap))))
      return false;
    // A signal of our own comes back once the bus routes them to us.
    QDBusMessage probe = QDBusMessage::createSignal(QStringLiteral("/probe"), TnTaskbarProgress::kInterface,
                                                    QStringLiteral("Update"));
    probe << QStringLiteral("probe") << QVariantMap{};
    QDBusConnection::sessionBus().send(probe);
    const bool heard = QTest::qWaitFor([this] { return !Updates.isEmpty(); }, 30000);
    Updates.clear();
    return heard;
  }

  QList<TUpdate> Updates;

public Q_SLOTS:
  void Update(const QString &AApp, const QVariantMap &AProperties) {
    Updates.append({AApp, AProperties.value(QStringLiteral("progress"), -1.0).toDouble(),
                    AProperties.value(QStringLiteral("progress-visible")).toBool()});
  }

private:
  QDBusConnection FBus;
};

class TaskbarProgress : public TShellTest {
protected:
  void SetUp() override {
    TShellTest::SetUp();
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    ASSERT_TRUE(Listener.Listen());
    TDemoJob::TOptions options;
    options.Albums = 2;
    options.PeoplePerAlbum = 4;
    options.PhotosPerPerson = 1;
    options.GroupPhotoSize = {600, 400};
    options.IndivPhotoSize = {300, 450};
    JobFolder = TDemoJob::Create(WorkDir(), options);
    TFormMain &form = MakeForm();
    TnScreens::RegisterAll(form);
    form.LoadJob(TDemoJob::kFolderName);
  }

  void Open() {
    Form->NextForm(TNextForm::ExportLocal);
    Screen = static_cast<TFormExportGp *>(Form->Screen(TNextForm::ExportLocal));
    Screen->OpenUrl = [](const QUrl &) { return true; };
  }

  // Runs the local export with AAnswers; the updates heard up to the last one.
  QList<TUpdate> Run(int AAnswers) {
    for (int i = 0; i < AAnswers; ++i) Answers.PushResult(i == 0 ? TnModalResult::Yes : TnModalResult::OK);
    Control<QPushButton>(Screen->LayoutForm(), "ButtonStart")->click();
    EXPECT_EQ(Screen->State(), TFormExportGp::TState::Idle);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !Listener.Updates.isEmpty() && !Listener.Updates.last().Visible; }, 30000))
        << "the bar was not hidden";
    return Listener.Updates;
  }

  // Shown with rising values from this program, then hidden once.
  static void ExpectShownThenHidden(const QList<TUpdate> &AUpdates) {
    ASSERT_GE(AUpdates.size(), 2);
    for (int i = 0; i < AUpdates.size(); ++i) {
      EXPECT_EQ(AUpdates[i].App, TnTaskbarProgress::kAppUri);
      EXPECT_GE(AUpdates[i].Progress, 0.0);
      EXPECT_LE(AUpdates[i].Progress, 1.0);
      EXPECT_EQ(AUpdates[i].Visible, i + 1 < AUpdates.size()) << "update " << i;
      if (i > 0 && i + 1 < AUpdates.size()) {
        EXPECT_GE(AUpdates[i].Progress, AUpdates[i - 1].Progress);
      }
    }
  }

  TLauncherListener Listener;
  QString JobFolder;
  TFormExportGp *Screen = nullptr;
};

} // namespace

TEST_F(TaskbarProgress, CompleteRunRisesToTheEndAndHides) {
  Open();
  const QList<TUpdate> updates = Run(2);
  ExpectShownThenHidden(updates);
  // The last shown value is the whole run.
  ASSERT_GE(updates.size(), 2);
  EXPECT_DOUBLE_EQ(updates[updates.size() - 2].Progress, 1.0);
}

TEST_F(TaskbarProgress, StoppedRunHides) {
  Open();
  auto *bar = Control<QProgressBar>(Screen->LayoutForm(), "ProgressBarPrepare");
  auto *stop = Control<QPushButton>(Screen->LayoutForm(), "ButtonStopPrepare");
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (bar->value() >= 1 && stop->isEnabled() && !Listener.Updates.isEmpty()) stop->click();
  });
  watcher.start();
  const QList<TUpdate> updates = Run(2);
  watcher.stop();
  ExpectShownThenHidden(updates);
  EXPECT_LT(updates[updates.size() - 2].Progress, 1.0);
}

TEST_F(TaskbarProgress, FailedRunHides) {
  // The last person's access code is refused after the others' images were made.
  TCsvList &csv = Form->MatJob().CsvList;
  csv.SetValueStr(csv.Count() - 1, QStringLiteral("Access Code"), QStringLiteral("../x"));
  Open();
  const QList<TUpdate> updates = Run(2);
  ASSERT_TRUE(Answers.Asked().last().startsWith(QStringLiteral("Error|"))) << Answers.Asked().last().toStdString();
  ExpectShownThenHidden(updates);
}

#include "test_TaskbarProgress.moc"
