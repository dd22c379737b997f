// The main window's file dialogs and message boxes behind one object, so that
// tests can answer them. The window asks Prompts::current(); the base class
// opens Qt's own dialogs.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

class Prompts
{
public:
    virtual ~Prompts() = default;

    // Empty results when the dialog is cancelled.
    virtual QStringList openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                      const QString& filter);
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter);
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter);
    // One Ok button.
    virtual void critical(QWidget* parent, const QString& title, const QString& text);
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton);

    // The installed prompts, else Qt's dialogs.
    static Prompts& current();
    // Not owned; null puts Qt's dialogs back.
    static void install(Prompts* prompts);
};
