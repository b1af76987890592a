// zelbo-cli: drives the same core as the desktop program, without a window.

#include "CliCommon.h"
#include "CliOutput.h"
#include "CliPlatform.h"
#include "CliShards.h"
#include "CliSheet.h"
#include "Obj.nErrors.h"
#include "ZelboBuildConfig.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

// Qt warns about a missing XDG_RUNTIME_DIR, which a command-line program never needs.
void FilterMessages(QtMsgType AType, const QMessageLogContext &AContext, const QString &AMessage) {
  // Only this one warning is dropped; every other message is formatted with Qt's message pattern
  // and written to stderr with a newline.
  if (AMessage.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  std::fputs(qFormatLogMessage(AType, AContext, AMessage).toLocal8Bit().append('\n').constData(), stderr);
}

// The usage text goes to stdout when asked for with help, and to stderr after a usage error or an
// unknown command.
const char kUsage[] =
    "Usage: zelbo-cli COMMAND [ARGS]...\n"
    "\n"
    "Commands:\n"
    "  render TEMPLATE.ZLayout -o OUT.png|OUT.jpg [--set NAME=VALUE]... [--no-placeholders]\n"
    "         [--quality Q] [--comment TEXT]\n"
    "  job new WORKDIR NAME\n"
    "  job add-template JOBDIR TEMPLATE [--album NAME] [--format .jpg|.png]\n"
    "         [--type individual|group] [--non-composite] [--no-loop-group] [--no-loop-indiv]\n"
    "  job info JOBDIR\n"
    "  export JOBDIR [--overwrite] [--no-skip-missing] [--no-pdf] [--threads N] [--quality Q]\n"
    "                [--memory-budget MB] [--shard K/N | --shard N] [--json] [--quiet]\n"
    "  merge JOBDIR [--parts N] [--json]\n"
    "  contact-sheet JOBDIR [-o FILE.pdf] [--paper a4|letter] [--threads N] [--quiet]\n"
    "  platform jobs\n"
    "  platform link JOBDIR PLATFORM_JOB_ID\n"
    "  platform import JOBDIR [--albums NAME,NAME...]\n"
    "  platform prepare JOBDIR [--album-names Flat|Template|Team|Code]\n"
    "  platform upload JOBDIR [--album-names Flat|Template|Team|Code] [--overwrite] [--no-skip-missing]\n"
    "                  [--shard K/N | --shard N] [--json]\n"
    "  demo WORKDIR\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "\n"
    "--shard K/N makes part K (0 to N-1) of N; --shard N takes K from SLURM_ARRAY_TASK_ID\n"
    "(less SLURM_ARRAY_TASK_MIN) or JOB_COMPLETION_INDEX.\n"
    "\n"
    "Exit status: 0 done, 1 incomplete or failed, 2 usage error.\n";

} // namespace

int main(int argc, char *argv[]) {
  // Rendering needs fonts and so a GUI application, but never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The handler is installed before QGuiApplication is created, so warnings raised while it starts
  // are filtered too.
  qInstallMessageHandler(FilterMessages);
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zelbo-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
  // arguments() still includes the program name, which mid(1) drops, so args[0] is the command.
  const QStringList args = QCoreApplication::arguments().mid(1);
  // With no command at all the usage goes to stderr and the exit status is 2.
  if (args.isEmpty()) {
    std::fputs(kUsage, stderr);
    return cli::ExitUsage;
  }
  const QString &cmd = args.first();
  if (cmd == QLatin1String("-h") || cmd == QLatin1String("--help") || cmd == QLatin1String("help")) {
    std::fputs(kUsage, stdout);
    return cli::ExitDone;
  }
  if (cmd == QLatin1String("--version")) {
    std::printf("zelbo-cli %s\n", ZELBO_VERSION);
    return cli::ExitDone;
  }
  // Each command receives only the words after its name.
  const QStringList rest = args.mid(1);
  try {
    if (cmd == QLatin1String("render")) return cli::RunRender(rest);
    if (cmd == QLatin1String("job")) return cli::RunJob(rest);
    if (cmd == QLatin1String("export")) return cli::RunExport(rest);
    if (cmd == QLatin1String("merge")) return cli::RunMerge(rest);
    if (cmd == QLatin1String("demo")) return cli::RunDemo(rest);
    if (cmd == QLatin1String("contact-sheet")) return cli::RunContactSheet(rest);
    if (cmd == QLatin1String("platform")) return cli::RunPlatformCommand(rest);
  } catch (const cli::TUsageError &e) {
    cli::Error(e.Message);
    std::fputs("\n", stderr);
    std::fputs(kUsage, stderr);
    return cli::ExitUsage;
  } catch (const EZelboError &e) {
    cli::Error(e.Message());
    return cli::ExitFailed;
  } catch (const std::exception &e) {
    cli::Error(QString::fromLocal8Bit(e.what()));
    return cli::ExitFailed;
  }
  // This is reached only when no known command matched, since every matching branch returns.
  std::fprintf(stderr, "zelbo-cli: unknown command '%s'\n\n%s", cmd.toLocal8Bit().constData(), kUsage);
  return cli::ExitUsage;
}
