// Opens the watermark picture library of a program folder on its own, for
// looking at it (screenshots under Xvfb): picture_library_show [program
// folder] [category 0..10]. Prints the chosen picture, or nothing on Cancel.

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "editors/library/PictureBrowser.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const QString programDir = args.size() > 1 ? args[1] : QApplication::applicationDirPath();
    const int category = args.size() > 2 ? args[2].toInt() : 0;
    PictureBrowser browser(LibraryFoldersFor(programDir));
    if (category != 0) {
        QTimer::singleShot(0, &browser, [&browser, category] { browser.OpenCategory(category); });
    }
    if (browser.exec() == QDialog::Accepted && !browser.Chosen().isEmpty()) {
        std::printf("%s\n", qPrintable(browser.Chosen()));
    }
    return 0;
}
