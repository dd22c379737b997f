/*
 * Forwards each prompt to a static QFileDialog call or a PlainMessageBox, and keeps the pointer
 * that decides which object answers.
 */
#include "Prompts.h"

#include "widgets/PlainText.h"

#include <QFileDialog>

namespace {

// Read and written without a lock, so install() and current() must not run at the same time on
// different threads.
Prompts* installed = nullptr;

}  // namespace

QStringList Prompts::openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString Prompts::openFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString Prompts::saveFileName(QWidget* parent, const QString& title, const QString& start, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

void Prompts::critical(QWidget* parent, const QString& title, const QString& text)
{
    PlainMessageBox(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton Prompts::question(QWidget* parent, const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return PlainMessageBox(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

Prompts& Prompts::current()
{
    // Built on the first call, even while other prompts are installed, and kept until the program
    // ends.
    static Prompts qtDialogs;
    return installed ? *installed : qtDialogs;
}

void Prompts::install(Prompts* prompts)
{
    // The caller keeps the object alive until another install() replaces it, since current() hands
    // out a reference to it.
    installed = prompts;
}
