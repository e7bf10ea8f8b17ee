#include "ui/app/DesktopApp.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>

#include "app/ProductInfo.h"
#include "ui/app/UiResources.h"

int RunDesktop(int argc, char** argv) {
    QApplication app(argc, argv);
    InitUiResources();
    QApplication::setApplicationName(kProductName);
    QApplication::setWindowIcon(QIcon(":/icons/orvane.svg"));
    QMainWindow window;
    window.setWindowTitle(kProductName);
    window.show();
    return app.exec();
}
