// A stand-in for the main window's dialogs and message boxes: it records
// every call and answers from the lists the test fills, installed for its
// lifetime.
#pragma once

#include "app/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class PromptsDouble : public Prompts
{
public:
    struct Call
    {
        QString kind;    // "openFileNames", "openFileName", "saveFileName", "critical", "question"
        QString title;
        QString text;    // message, or the dialog's start folder or path
        QString filter;
        QMessageBox::StandardButtons buttons;
    };

    PromptsDouble();
    ~PromptsDouble() override;

    QStringList openFileNames(QWidget* parent, const QString& title, const QString& folder,
                              const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;

    // Calls of one kind.
    QVector<Call> of(const QString& kind) const;

    QVector<Call> calls;
    // Answers, taken from the front; when a list is empty: nothing chosen,
    // and a question gets its default button.
    QList<QStringList> fileLists;
    QStringList fileNames;
    QList<QMessageBox::StandardButton> answers;
    // Runs inside each call, after it is recorded (e.g. to look at the window).
    std::function<void(const Call&)> onCall;
    // The widget each call was given, in order.
    QVector<QWidget*> parents;

private:
    void record(QWidget* parent, const Call& call);
};
