// The zoom of the "Options" menu: the picture drawn 1, 2 or 3 times its size with whole-pixel
// scaling, the image area and the window grown to fit, the choice kept between runs.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <algorithm>
#include <initializer_list>

#include "app/unit1.h"

namespace lanternfish {

namespace {

constexpr int kMaxZoom = 3;
const char* const kZoomKey = "window/zoom";

QSettings Settings() {
  return QSettings(QStringLiteral("lanternfish"), QStringLiteral("lanternfish"));
}

}  // namespace

int TForm1::SavedZoom() {
  const int zoom = Settings().value(QString::fromLatin1(kZoomKey), 1).toInt();
  return zoom >= 1 && zoom <= kMaxZoom ? zoom : 1;
}

void TForm1::CreateZoomMenu() {
  ZoomGroup = new QActionGroup(this);
  ZoomGroup->setExclusive(true);
  const auto add = [this](int factor, const char* name) {
    QAction* action = About1->addAction(QStringLiteral("Zoom %1x").arg(factor));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    ZoomGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, factor] { SetZoom(factor); });
    return action;
  };
  Zoom1x = add(1, "Zoom1x");
  Zoom2x = add(2, "Zoom2x");
  Zoom3x = add(3, "Zoom3x");
}

void TForm1::SetZoom(int factor) {
  factor = std::clamp(factor, 1, kMaxZoom);
  const QList<QAction*> actions{Zoom1x, Zoom2x, Zoom3x};
  actions[factor - 1]->setChecked(true);
  if (factor != SavedZoom()) Settings().setValue(QString::fromLatin1(kZoomKey), factor);
  zoom_ = factor;
  LayOutForZoom();
}

void TForm1::LayOutForZoom() {
  if (placesAt1x_.empty()) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             ClientArea, Image1, Memo1, DriveComboBox1, DirectoryListBox1, FileListBox1, Button1,
             Button2, Button3, Button4, NoDelay, Frame2BMP, ShowTransparency, Mute}) {
      placesAt1x_.emplace_back(control, control->geometry());
    }
  }
  // What the larger picture adds: the controls right of it move right, those below it move down,
  // the log and the file list stretch along.
  const QSize image = placesAt1x_[1].second.size();
  const int wider = image.width() * (zoom_ - 1);
  const int taller = image.height() * (zoom_ - 1);
  for (const auto& [control, place] : placesAt1x_) {
    QRect moved = place;
    if (control == ClientArea) {
      ClientArea->setFixedSize(place.width() + wider, place.height() + taller);
      continue;
    }
    if (control == Image1) {
      moved.setSize(image * zoom_);
    } else if (control == Memo1) {
      moved.translate(0, taller);
      moved.setWidth(place.width() + wider);
    } else {
      moved.translate(wider, 0);
      if (control == FileListBox1) moved.setHeight(place.height() + taller);
    }
    control->setGeometry(moved);
  }
  Image1->zoom = zoom_;
  Image1->Refresh();
  // The window takes the client area's new size, smaller as well as larger.
  if (layout() != nullptr) layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
}

}  // namespace lanternfish
