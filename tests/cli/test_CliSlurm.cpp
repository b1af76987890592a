// A Slurm job array exports one job on a real single-node cluster: munged
// and the Slurm daemons started here under a private configuration in a
// temporary folder, stopped at the end. The union of the four parts is the
// one-machine export byte for byte, and merge gives its PDF page for page.

#include "CliTestSupport.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <signal.h>
#include <unistd.h>

using namespace clitest;

namespace {

// The array script of the README: the part count and the workers from Slurm.
const char kArrayScript[] = R"(#!/bin/sh
#SBATCH --job-name=zelbo-export
#SBATCH --cpus-per-task=1
exec "$ZELBO_CLI" export "$1" --shard "$SLURM_ARRAY_TASK_COUNT" --threads "$SLURM_CPUS_PER_TASK" --json --quiet
)";

// Runs one program to its end and returns its stdout and stderr together. The exit code goes to
// AExit only when the caller asks for it. It is -1 when the wait timed out or the program crashed,
// so any check against 0 counts both as failure. The default wait is 60 s; the test passes 600 s
// for sbatch, which waits for the whole array.
QString RunTool(const QString &AProgram, const QStringList &AArgs, const QProcessEnvironment &AEnv, int *AExit = nullptr,
                int ATimeoutMs = 60000) {
  QProcess p;
  p.setProcessEnvironment(AEnv);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(AProgram, AArgs);
  const bool done = p.waitForFinished(ATimeoutMs);
  if (AExit) *AExit = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAll());
}

// The file's bytes; empty when it is not there (a daemon that never started).
QByteArray ReadIfThere(const QString &AFile) {
  // A file that cannot be opened gives empty bytes. Stop turns that into pid 0 and skips it, and
  // Logs shows an empty section.
  QFile f(AFile);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// munged, slurmctld and slurmd of one private cluster; stopped by their pid files.
class TSlurmCluster {
public:
  // Stop also runs when Start gave up midway, because it only acts on the pid files that exist.
  // The body runs before FDir is destroyed, so the daemons are stopped before their folder is
  // removed.
  ~TSlurmCluster() { Stop(); }

  // Empty when the cluster runs; else why it does not.
  QString Start() {
    // Each tool is looked for only in /usr/sbin and /usr/bin. The first one that is absent is
    // named, and nothing has been started yet.
    for (const char *tool : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo", "runuser"})
      if (QStandardPaths::findExecutable(QLatin1String(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
              .isEmpty())
        return QStringLiteral("%1 is not installed (packages slurm-wlm and munge)").arg(QLatin1String(tool));
    // Both daemons run as SlurmUser and SlurmdUser root, and runuser switches to the munge user.
    // Both need root.
    if (geteuid() != 0) return QStringLiteral("the Slurm daemons of this test need root");
    if (!FDir.isValid()) return QStringLiteral("no temporary folder");
    // The munge user reaches its socket through this folder.
    QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup);
    // munged must be up before the Slurm daemons, because the config uses auth/munge through the
    // socket in this folder.
    if (QString why = StartMunge(); !why.isEmpty()) return why;
    WriteConfig();
    // SLURM_CONF in Env makes the daemons and sinfo read the private config. The test copies Env
    // for sbatch so that sbatch reads it too.
    Env.insert(QStringLiteral("SLURM_CONF"), Path("slurm.conf"));
    // A nonzero exit or a timeout of either daemon ends the start. The message then includes the
    // tail of each log.
    for (const char *daemon : {"/usr/sbin/slurmctld", "/usr/sbin/slurmd"}) {
      int exit = 0;
      const QString out = RunTool(QLatin1String(daemon), {}, Env, &exit);
      if (exit != 0) return QStringLiteral("%1 did not start: %2").arg(QLatin1String(daemon), out) + Logs();
    }
    // Up once the node is idle.
    for (QDeadlineTimer t(60000); !t.hasExpired(); QThread::msleep(200))
      if (RunTool(QStringLiteral("sinfo"), {QStringLiteral("-h"), QStringLiteral("-o"), QStringLiteral("%t")}, Env)
              .trimmed() == QLatin1String("idle"))
        return QString();
    return QStringLiteral("the node did not become idle") + Logs();
  }

  // Every file of the cluster is placed inside the temporary folder.
  QString Path(const char *AName) const { return FDir.filePath(QLatin1String(AName)); }

  // Starts as PlainEnv. SLURM_CONF is added once Start has written the config.
  QProcessEnvironment Env = PlainEnv();

private:
  // Creates a 1024-byte random key: fillRange writes 1024 / 4 = 256 words of 32 bits from the
  // system generator.
  QString StartMunge() {
    QDir().mkpath(Path("munge"));
    QByteArray key(1024, 0);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
    testsupport::WriteFileBytes(Path("munge/munge.key"), key);
    int exit = 0;
    // chown to munge:munge fails when the machine has no munge user. That failure is reported as
    // the reason.
    const QString out = RunTool(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("munge:munge"), Path("munge")}, Env, &exit);
    if (exit != 0) return QStringLiteral("no munge user: ") + out;
    // The key is readable by its owner only. The folder lets other users read and enter it, so
    // clients can reach the socket.
    QFile::setPermissions(Path("munge/munge.key"), QFileDevice::ReadOwner);
    QFile::setPermissions(Path("munge"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup);
    // munged runs as the munge user. Its socket, key, pid, log and seed files are all in the
    // private folder.
    const QString munged = RunTool(QStringLiteral("runuser"),
                                   {QStringLiteral("-u"), QStringLiteral("munge"), QStringLiteral("--"), QStringLiteral("/usr/sbin/munged"),
                                    QStringLiteral("--socket=") + Path("munge/munge.socket"),
                                    QStringLiteral("--key-file=") + Path("munge/munge.key"),
                                    QStringLiteral("--pid-file=") + Path("munge/munged.pid"),
                                    QStringLiteral("--log-file=") + Path("munge/munged.log"),
                                    QStringLiteral("--seed-file=") + Path("munge/munge.seed")},
                                   Env, &exit);
    if (exit != 0) return QStringLiteral("munged did not start: ") + munged;
    return QString();
  }

  void WriteConfig() {
    // Ports of their own, so a cluster of the machine is never disturbed.
    const int port = 20000 + int(getpid() % 20000) * 2;
    // Half of physical memory in MiB. For example, 4194304 pages of 4096 bytes: 4194304 / 1024 *
    // 4096 / 1024 = 16384, halved to 8192.
    const long memory = sysconf(_SC_PHYS_PAGES) / 1024 * sysconf(_SC_PAGE_SIZE) / 1024 / 2;
    // One localhost node with 2 CPUs and CR_CPU, so at most two one-CPU array tasks run at once.
    // Accounting and job completion are set to none, so no database is needed. The pid and log
    // paths are the ones Stop and Logs read.
    QStringList conf{
        QStringLiteral("ClusterName=zelbotest"), QStringLiteral("SlurmctldHost=localhost"),
        QStringLiteral("AuthType=auth/munge"), QStringLiteral("CredType=cred/munge"),
        QStringLiteral("AuthInfo=socket=") + Path("munge/munge.socket"),
        QStringLiteral("ProctrackType=proctrack/linuxproc"), QStringLiteral("TaskPlugin=task/none"),
        QStringLiteral("SlurmUser=root"), QStringLiteral("SlurmdUser=root"),
        QStringLiteral("SlurmctldPort=%1").arg(port), QStringLiteral("SlurmdPort=%1").arg(port + 1),
        QStringLiteral("StateSaveLocation=") + Path("state"), QStringLiteral("SlurmdSpoolDir=") + Path("spool"),
        QStringLiteral("SlurmctldLogFile=") + Path("slurmctld.log"), QStringLiteral("SlurmdLogFile=") + Path("slurmd.log"),
        QStringLiteral("SlurmctldPidFile=") + Path("slurmctld.pid"), QStringLiteral("SlurmdPidFile=") + Path("slurmd.pid"),
        QStringLiteral("SelectType=select/cons_tres"), QStringLiteral("SelectTypeParameters=CR_CPU"),
        QStringLiteral("ReturnToService=2"), QStringLiteral("MpiDefault=none"),
        QStringLiteral("JobCompType=jobcomp/none"), QStringLiteral("AccountingStorageType=accounting_storage/none"),
        QStringLiteral("NodeName=localhost CPUs=2 RealMemory=%1 State=UNKNOWN").arg(memory),
        QStringLiteral("PartitionName=main Nodes=localhost Default=YES MaxTime=INFINITE State=UP")};
    // The state and spool folders must exist before the daemons start.
    QDir().mkpath(Path("state"));
    QDir().mkpath(Path("spool"));
    testsupport::WriteFileBytes(Path("slurm.conf"), conf.join(u'\n').toUtf8() + '\n');
  }

  // Collects the last 2000 bytes of each daemon log, each under a heading, for start failure
  // messages.
  QString Logs() const {
    QString text;
    for (const char *log : {"slurmctld.log", "slurmd.log", "munge/munged.log"})
      text += QStringLiteral("\n--- %1:\n").arg(QLatin1String(log)) +
              QString::fromLocal8Bit(ReadIfThere(Path(log)).right(2000));
    return text;
  }

  // Stops slurmd, then slurmctld, then munged. Each gets SIGTERM and up to 20 s to exit, checked
  // every 50 ms with signal 0. A missing or unreadable pid file gives 0, and pids of 1 or less are
  // skipped.
  void Stop() {
    for (const char *pidFile : {"slurmd.pid", "slurmctld.pid", "munge/munged.pid"}) {
      const pid_t pid = pid_t(ReadIfThere(Path(pidFile)).trimmed().toInt());
      if (pid <= 1) continue;
      ::kill(pid, SIGTERM);
      for (QDeadlineTimer t(20000); !t.hasExpired() && ::kill(pid, 0) == 0; QThread::msleep(50)) {
      }
    }
  }

  QTemporaryDir FDir;
};

} // namespace

// Skips rather than fails when tools or root are missing.
TEST(CliSlurm, ArrayOfFourPartsMakesTheOneMachineExport) {
  TSlurmCluster cluster;
  if (const QString why = cluster.Start(); !why.isEmpty()) GTEST_SKIP() << "no Slurm cluster: " << why.toStdString();

  QTemporaryDir dir;
  const QString job = SmallDemo(dir.filePath(QStringLiteral("work")));
  TOneMachine one;
  ASSERT_NO_FATAL_FAILURE(ExportOnOneMachine(job, dir.path(), one));

  // The script takes the part count from SLURM_ARRAY_TASK_COUNT and the thread count from
  // SLURM_CPUS_PER_TASK. It finds the CLI through ZELBO_CLI, which is set in the environment given
  // to sbatch.
  testsupport::WriteFileBytes(dir.filePath(QStringLiteral("export.sh")), kArrayScript);
  QProcessEnvironment env = cluster.Env;
  env.insert(QStringLiteral("ZELBO_CLI"), QStringLiteral(ZELBO_CLI_PATH));
  int exit = -1;
  // --array=0-3 makes four tasks. %a in the output names becomes the task index, giving part-0.out
  // to part-3.out. --wait returns only after all tasks end, with a nonzero exit if any failed.
  const QString sbatch =
      RunTool(QStringLiteral("sbatch"),
              {QStringLiteral("--array=0-3"), QStringLiteral("--wait"), QStringLiteral("--chdir=") + dir.path(),
               QStringLiteral("--output=") + dir.filePath(QStringLiteral("part-%a.out")),
               QStringLiteral("--error=") + dir.filePath(QStringLiteral("part-%a.err")), dir.filePath(QStringLiteral("export.sh")), job},
              env, &exit, 600000);
  ASSERT_EQ(exit, 0) << sbatch.toStdString();

  // Each task's stdout holds its JSON summary. The part index must equal the array index, and no
  // part may find its images already present.
  int made = 0;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const QString out = QString::fromLocal8Bit(ReadIfThere(dir.filePath(QStringLiteral("part-%1.out").arg(k))));
    const QJsonObject s = Summary(out);
    EXPECT_EQ(s.value(QStringLiteral("part")).toInt(-1), k) << out.toStdString();
    EXPECT_EQ(s.value(QStringLiteral("parts")).toInt(), 4);
    EXPECT_TRUE(s.value(QStringLiteral("complete")).toBool());
    EXPECT_EQ(s.value(QStringLiteral("existing")).toInt(-1), 0);
    made += s.value(QStringLiteral("made")).toInt();
  }

  // The images the four tasks left in the export folder must match the one-machine set by name and
  // by content.
  const QMap<QString, QByteArray> union_ = Files(one.FolderExport);
  EXPECT_EQ(union_.keys(), one.Images.keys());
  EXPECT_TRUE(union_ == one.Images) << "the parts' images are the one machine's, byte for byte";
  EXPECT_EQ(made, one.Made()) << "every combination made exactly once";

  // Merge needs no Slurm settings, so it runs with the plain environment.
  const TRun merge = Cli({QStringLiteral("merge"), job}, PlainEnv());
  ASSERT_EQ(merge.ExitCode, 0) << merge.Err.toStdString();
  EXPECT_EQ(PdfPageSizes(one.Pdf), PdfPageSizes(one.AsidePdf));
  EXPECT_TRUE(PdfImages(one.Pdf) == PdfImages(one.AsidePdf)) << "the same pages in the same order";
}
