// lanternfish: the viewer window. With a directory argument it starts there; with a file argument
// it starts in the file's directory with the file selected.
#include <QApplication>
#include <QStringList>

#include "app/unit1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  lanternfish::TForm1 form;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) form.OpenAt(arguments.at(1));
  form.show();
  return QApplication::exec();
}
