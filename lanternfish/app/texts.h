// The fixed texts of the window: its caption prefix, the log memo's first lines and the lines that
// "Help" and "About" put into the memo.
#pragma once

#include <QString>
#include <QStringList>

namespace lanternfish {

// Followed by the selected file's full path in the caption; ends in a blank.
inline const QString kCaptionPrefix = QStringLiteral("Lanternfish 0.0.7 ");

QStringList MemoInitialLines();
QStringList HelpLines();
QStringList AboutLines(const QString& captionPrefix);

}  // namespace lanternfish
