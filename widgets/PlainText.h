// Texts that come from files, paths or the user, shown exactly as they are:
// Qt guesses rich text from a leading tag, so a name such as "<b>x</b>"
// would otherwise be drawn bold.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A modal message box that shows its text as plain text; returns the button
// pressed.
QMessageBox::StandardButton PlainMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);

// The text as a tool tip shows it literally, spaces and line breaks kept;
// empty for an empty text, which hides the tip.
QString PlainToolTip(const QString& text);
