/*
 * Takes the place of the window's dialogs by installing itself on construction and installing null
 * on destruction. Each prompt first passes through record(), which logs the call and then runs the
 * test's hook. Only afterwards do the prompts with a result take the next queued one, so a hook
 * can still queue the reply to the call it is watching.
 */
#include "PromptsDouble.h"

PromptsDouble::PromptsDouble()
{
    Prompts::install(this);
}

PromptsDouble::~PromptsDouble()
{
    Prompts::install(nullptr);
}

void PromptsDouble::record(QWidget* parent, const Call& call)
{
    calls.append(call);
    // Appended together with the call, so both lists share one index, also when the hook looks at
    // them.
    parents.append(parent);
    if (onCall)
        onCall(call);
}

QStringList PromptsDouble::openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                         const QString& filter)
{
    record(parent, {"openFileNames", title, folder, filter, {}});
    return fileLists.isEmpty() ? QStringList() : fileLists.takeFirst();
}

QString PromptsDouble::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter)
{
    record(parent, {"openFileName", title, folder, filter, {}});
    // Open and save dialogs share this list, so names are queued in the order the dialogs appear.
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString PromptsDouble::saveFileName(QWidget* parent, const QString& title, const QString& start,
                                    const QString& filter)
{
    record(parent, {"saveFileName", title, start, filter, {}});
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

void PromptsDouble::critical(QWidget* parent, const QString& title, const QString& text)
{
    record(parent, {"critical", title, text, QString(), QMessageBox::Ok});
}

QMessageBox::StandardButton PromptsDouble::question(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    record(parent, {"question", title, text, QString(), buttons});
    return answers.isEmpty() ? defaultButton : answers.takeFirst();
}

QVector<PromptsDouble::Call> PromptsDouble::of(const QString& kind) const
{
    QVector<Call> found;
    for (const Call& c : calls)
        if (c.kind == kind)
            found.append(c);
    return found;
}
