#pragma once

#include <QApplication>

class ImageDefCache2;
class OrbistoTour;

// The application object: owns the process's decoded-picture cache and the main
// window, installs the translations and sends the desktop's file-open events
// to the main window.
class QApplicationORT : public QApplication {
public:
    // argc by reference: the base class keeps a reference to it.
    QApplicationORT(int& argc, char** argv);
    ~QApplicationORT() override;

    bool notify(QObject* receiver, QEvent* event) override;

    ImageDefCache2* cache = nullptr;
    OrbistoTour* mainWindow = nullptr;
};
