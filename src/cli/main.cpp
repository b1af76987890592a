// zelbo-cli: drives the same core as the desktop program, without a window.

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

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
    "  export JOBDIR [--overwrite] [--no-skip-missing] [--no-pdf] [--threads N] [--quality Q] [--quiet]\n"
    "  platform jobs\n"
    "  platform link JOBDIR PLATFORM_JOB_ID\n"
    "  platform import JOBDIR [--albums NAME,NAME...]\n"
    "  platform upload JOBDIR [--album-names Flat|Template|Team|Code] [--overwrite] [--no-skip-missing]\n"
    "  demo WORKDIR\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 done, 1 incomplete or failed, 2 usage error.\n";

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zelbo-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const QString &cmd = args.first();
  if (cmd == QLatin1String("-h") || cmd == QLatin1String("--help") || cmd == QLatin1String("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cmd == QLatin1String("--version")) {
    std::printf("zelbo-cli %s\n", ZELBO_VERSION);
    return 0;
  }
  std::fprintf(stderr, "zelbo-cli: command '%s' is not available in this build\n\n%s",
               cmd.toLocal8Bit().constData(), kUsage);
  return 2;
}
