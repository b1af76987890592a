// Starts the desktop program on the current X display, takes screenshots of
// the whole screen until the main window with its jobs screen is drawn (or a
// minute has passed), saves the last one and ends the program again.
//
// Usage: zelbo_xshot PROGRAM OUT.png
// Exit status: 0 drawn, 1 not drawn or the program ended early, 2 usage.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace {

// Where the caption line is drawn: right of the menu at the top of the
// window. Both areas are relative to the window's top left corner (the window
// opens centred; the display around it stays black).
const QRect kCaptionLine(170, 0, 730, 40);
// Where the jobs screen puts its job list, its header and the new-job button;
// while the window still prepares the screen this area is empty.
const QRect kJobList(190, 60, 520, 660);

struct TStats {
  int Colours = 0;
  qint64 White = 0;    // in the caption line: its text is there once a screen has set it
  qint64 NonBlack = 0; // the root window of the display is black
  int ListColours = 0;
};

TStats Measure(const QImage &AShot) {
  TStats s;
  QSet<QRgb> colours;
  QSet<QRgb> listColours;
  const QImage img = AShot.convertToFormat(QImage::Format_RGB32);
  QPoint origin(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFFu) != 0) {
        origin.setX(std::min(origin.x(), x));
        origin.setY(std::min(origin.y(), y));
      }
  }
  const QRect captionLine = kCaptionLine.translated(origin), jobList = kJobList.translated(origin);
  for (int y = 0; y < img.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = line[x] | 0xFF000000u;
      colours.insert(c);
      if (c == 0xFFFFFFFFu && captionLine.contains(x, y)) ++s.White;
      if (c != 0xFF000000u) ++s.NonBlack;
      if (jobList.contains(x, y)) listColours.insert(c);
    }
  }
  s.Colours = int(colours.size());
  s.ListColours = int(listColours.size());
  return s;
}

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: zelbo_xshot PROGRAM OUT.png\n");
    return 2;
  }
  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(QString::fromLocal8Bit(argv[1]), {});
  if (!program.waitForStarted(10000)) {
    std::fprintf(stderr, "cannot start %s\n", argv[1]);
    return 1;
  }
  QScreen *screen = QGuiApplication::primaryScreen();
  const qint64 screenPixels = qint64(screen->size().width()) * screen->size().height();
  QImage shot;
  TStats stats;
  bool drawn = false;
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 60000 && program.state() == QProcess::Running) {
    shot = screen->grabWindow(0).toImage();
    stats = Measure(shot);
    // The window covers most of the screen, shows text in many shades, the
    // white caption line and the jobs screen's list with its job and button.
    drawn = stats.Colours >= 64 && stats.White >= 50 && stats.NonBlack * 2 >= screenPixels && stats.ListColours >= 16;
    if (drawn) break;
    program.waitForFinished(250); // returns at once should the program end
  }
  const bool ended = program.state() != QProcess::Running;
  if (!shot.isNull()) shot.save(QString::fromLocal8Bit(argv[2]));
  std::printf("screenshot %dx%d: %d colours, %lld white, %lld non-black pixels, %d colours in the job list%s\n",
              shot.width(), shot.height(), stats.Colours, stats.White, stats.NonBlack, stats.ListColours,
              ended ? " (program ended early)" : "");
  if (!ended) {
    program.terminate();
    if (!program.waitForFinished(5000)) {
      program.kill();
      program.waitForFinished(5000);
    }
  }
  return drawn && !ended ? 0 : 1;
}
