// lanternfish: the viewer window. With a directory argument it starts there; with a file argument
// it starts in the file's directory with the file selected.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "app/main_window.h"

namespace {

constexpr const char* kUsage =
    "Usage: lanternfish [DIRECTORY | FILE | IMAGE//PATH]\n"
    "A one-window viewer for the files of the 3DO console: cels, IMAG pictures and banners,\n"
    "films and animations with their sound, sound files, disc images and BIG archives.\n"
    "\n"
    "Without an argument the window starts in the current directory; with a directory it\n"
    "starts there; with a file, or a file inside a disc image (game.iso//Art/logo.cel), it\n"
    "starts in the file's folder with the file selected and shown.\n"
    "\n"
    "  -h, --help   show this help and end\n"
    "  --version    show the version and end\n"
    "\n"
    "lanternfish-cli does the same with files, without a window.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before the window toolkit starts, so they work without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("lanternfish %s\n", LANTERNFISH_VERSION);
      return 0;
    }
  }
  QApplication application(argc, argv);
  lanternfish::MainWindow window;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1 && !window.OpenAt(arguments.at(1))) {
    std::fprintf(stderr, "lanternfish: %s: no such file or directory\n",
                 arguments.at(1).toLocal8Bit().constData());
  }
  window.show();
  return QApplication::exec();
}
