/*
 * Registers the compiled icons and notices resource bundles with Qt.
 */
#include "ui/app/UiResources.h"

#include <QtGlobal>

void InitUiResources() {
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(notices);
}
