#include "QApplicationORT.h"

#include "OrbistoTour.h"

#include "imagefiles/ImageDefCache2.h"

#include <QEvent>
#include <QLocale>
#include <QTranslator>

QApplicationORT::QApplicationORT(int& argc, char** argv)
    : QApplication(argc, argv)
{
    cache = new ImageDefCache2();
    const QString locale = QLocale::system().name();
    // Installed even when nothing loads: other locales keep the built-in English.
    auto* translator = new QTranslator(this);
    (void)translator->load(":/translation/" + locale);
    installTranslator(translator);
    auto* qtTranslator = new QTranslator(this);
    (void)qtTranslator->load(":/translation/qt_" + locale);
    installTranslator(qtTranslator);
    mainWindow = new OrbistoTour(argc, argv);
    mainWindow->setVisible(true);
}

QApplicationORT::~QApplicationORT()
{
    // The window's project holds pictures whose decoded versions live in the cache.
    delete mainWindow;
    mainWindow = nullptr;
    delete cache;
    cache = nullptr;
}

bool QApplicationORT::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        // Before the window exists there is nobody to open the file.
        if (!mainWindow)
            return false;
        return QApplication::notify(mainWindow, event);
    }
    return QApplication::notify(receiver, event);
}
