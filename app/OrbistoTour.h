#pragma once

#include "ui_OrbistoTour.h"

#include <QDir>
#include <QMainWindow>
#include <QProgressDialog>
#include <QSettings>
#include <QSize>
#include <QString>

// The main window: actions, menus and tool bar of the form, with icons and
// help texts, the settings store and the shared progress dialog.
class OrbistoTour : public QMainWindow {
    Q_OBJECT
public:
    // The command line comes through argc and argv.
    OrbistoTour(int& argc, char** argv);
    ~OrbistoTour() override;

    // "Orbisto Tour V" and the first three parts of the version, then a blank.
    static QString makeBaseTitle(const QString& version);

    Ui_OrbistoTourClass ui;
    QString baseTitle;
    QString errorText;
    QSize screenSize{-1, -1};
    QSettings settings;
    QDir currentDirectory;
    QProgressDialog progressDialog;
};
