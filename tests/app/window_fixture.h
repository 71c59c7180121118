// A window on a directory for the Qt tests: its timer stopped (ticks are delivered by the tests,
// one call at a time) and the errors the toolkit would show in a box collected instead.
#pragma once

#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/main_window.h"

namespace apptest {

struct Window {
  explicit Window(const QString& dir) {
    form = std::make_unique<lanternfish::MainWindow>();
    form->playTimer->stop();
    form->ShowToolkitError = [this](const QString& message) { errors.append(message); };
    form->ChangeDirectory(dir);
  }
  bool select(const QString& name) {
    const auto found = form->fileList->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    form->fileList->setCurrentItem(found.first());
    return true;
  }
  // ">" pressed with the mouse.
  void step() { QTest::mouseClick(form->stepButton, Qt::LeftButton); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) form->TimerTick();
  }
  int32_t fetched() const { return form->FramesPlayed(); }
  bool playing() const { return form->Playing(); }
  bool filmOpen() const { return form->Player().kind() == lanternfish::FramePlayer::Kind::Film; }
  // What pictureArea shows at (x, y) on screen.
  QRgb shown(int x, int y) const { return form->pictureArea->grab().toImage().pixel(x, y); }
  // What the form shows at (x, y) of its client area (at (8, 8) while pictureArea is hidden).
  QRgb formPixel(int x, int y) const { return form->clientArea->grab().toImage().pixel(x, y); }

  std::unique_ptr<lanternfish::MainWindow> form;
  QStringList errors;
};

}  // namespace apptest
