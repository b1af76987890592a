/*
 * Runs the built zelbo-cli binary with --help, with no arguments, or with an unknown command, and
 * checks the results. Help exits 0 with usage on stdout. The other two exit 2, and an unknown
 * command is named on stderr.
 */
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct TRun {
  int ExitCode;
  QString Out;
  QString Err;
};

// Waits up to 30 s. The exit code and output are read even when that wait failed.
TRun RunCli(const QStringList &AArgs) {
  QProcess p;
  p.start(QStringLiteral(ZELBO_CLI_PATH), AArgs);
  EXPECT_TRUE(p.waitForFinished(30000));
  return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

TEST(CliUsage, HelpPrintsUsageAndSucceeds) {
  const TRun r = RunCli({QStringLiteral("--help")});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(r.Out.startsWith(QStringLiteral("Usage: zelbo-cli")));
  EXPECT_TRUE(r.Out.contains(QStringLiteral("export JOBDIR")));
}

TEST(CliUsage, MissingOrUnknownCommandIsUsageError) {
  EXPECT_EQ(RunCli({}).ExitCode, 2);
  const TRun r = RunCli({QStringLiteral("frobnicate")});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_TRUE(r.Err.contains(QStringLiteral("frobnicate")));
}
