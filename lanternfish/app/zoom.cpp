// The zoom of the "Options" menu: the picture drawn 1, 2 or 3 times its size with whole-pixel
// scaling, the image area and the window grown to fit as far as the screen has room (the picture
// area scrolls beyond that), the choice kept between runs.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <initializer_list>

#include "app/main_window.h"

namespace lanternfish {

namespace {

constexpr int kMaxZoom = 3;
const char* const kZoomKey = "window/zoom";
// The window manager's frame (title bar and borders) before the window is first shown, when its
// real size is not known yet.
const QSize kUnknownDecorations(16, 40);

QSettings Settings() {
  return QSettings(QStringLiteral("lanternfish"), QStringLiteral("lanternfish"));
}

}  // namespace

int MainWindow::SavedZoom() {
  const int zoom = Settings().value(QString::fromLatin1(kZoomKey), 1).toInt();
  return zoom >= 1 && zoom <= kMaxZoom ? zoom : 1;
}

void MainWindow::CreateZoomMenu() {
  zoomGroup = new QActionGroup(this);
  zoomGroup->setExclusive(true);
  const auto add = [this](int factor, const char* name) {
    QAction* action = optionsMenu->addAction(QStringLiteral("Zoom %1x").arg(factor));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    zoomGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, factor] { SetZoom(factor); });
    return action;
  };
  zoom1xAction = add(1, "zoom1xAction");
  zoom2xAction = add(2, "zoom2xAction");
  zoom3xAction = add(3, "zoom3xAction");
}

void MainWindow::SetZoom(int factor) {
  factor = std::clamp(factor, 1, kMaxZoom);
  const QList<QAction*> actions{zoom1xAction, zoom2xAction, zoom3xAction};
  actions[factor - 1]->setChecked(true);
  if (factor != SavedZoom()) Settings().setValue(QString::fromLatin1(kZoomKey), factor);
  zoom_ = factor;
  LayOutForZoom();
}

QSize MainWindow::ScreenRoom() const {
  if (AvailableScreenSize) return AvailableScreenSize();
  const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  return shown != nullptr ? shown->availableSize() : QSize();
}

void MainWindow::LayOutForZoom() {
  if (placesAt1x_.empty()) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             clientArea, pictureArea, statusLine, logMemo, driveBox, directoryList, fileList,
             stepButton, playButton, stopButton, extractButton, noDelayBox, framesToBmpBox,
             showTransparencyBox, muteBox}) {
      placesAt1x_.emplace_back(control, control->geometry());
    }
  }
  const QSize client = placesAt1x_[0].second.size();
  const QSize image = placesAt1x_[1].second.size();
  // The picture area grows with the zoom as far as the screen has room for the window around
  // it (its frame, the menu bar and the controls beside and below the picture); beyond that the
  // area scrolls. It never shrinks below its 1x size.
  const QSize decorations =
      isVisible() ? frameGeometry().size() - geometry().size() : kUnknownDecorations;
  const QSize screenRoom = ScreenRoom();
  const QSize room =
      screenRoom - decorations - QSize(0, menuBar()->sizeHint().height()) - (client - image);
  const QSize zoomed = image * zoom_;
  const QSize area = screenRoom.isValid()
                         ? QSize(std::clamp(room.width(), image.width(), zoomed.width()),
                                 std::clamp(room.height(), image.height(), zoomed.height()))
                         : zoomed;
  // What the larger picture adds: the controls right of it move right, those below it move down,
  // the log and the file list stretch along.
  const int wider = area.width() - image.width();
  const int taller = area.height() - image.height();
  for (const auto& [control, place] : placesAt1x_) {
    QRect moved = place;
    if (control == clientArea) {
      clientArea->setFixedSize(place.width() + wider, place.height() + taller);
      continue;
    }
    if (control == pictureArea) {
      moved.setSize(area);
    } else if (control == logMemo || control == statusLine) {
      moved.translate(0, taller);
      moved.setWidth(place.width() + wider);
    } else {
      moved.translate(wider, 0);
      if (control == fileList) moved.setHeight(place.height() + taller);
    }
    control->setGeometry(moved);
  }
  pictureArea->zoom = zoom_;
  pictureArea->Refresh();
  // The window takes the client area's new size, smaller as well as larger.
  if (layout() != nullptr) layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
}

}  // namespace lanternfish
