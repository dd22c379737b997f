// What the property docks share: the differing-values display, filling and
// change detection of fields, the file and help tool bars, the floating size,
// and the seams in front of the file dialog and the error box.
#pragma once

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QString>
#include <QVector>

#include <functional>

class QAction;
class QDockWidget;
class QWidget;

namespace DockPattern
{

// The application palette whose Active Text is the Disabled Text colour: the
// field looks greyed but stays editable.
QPalette differingPalette();

// Fill a numeric field from the selected objects' values: the first value, or
// the differing-values palette and 0 at the first difference (exact compare;
// a NaN on either side differs). Empty values show 0. Then remembers what the
// field holds, after clamping and rounding, as its filled value.
void fillField(QDoubleSpinBox* field, const QVector<double>& values);
void fillField(QSpinBox* field, const QVector<int>& values);
// Puts a value into the field and remembers it as filled (no palette change).
void setFieldValue(QDoubleSpinBox* field, double value);
void setFieldValue(QSpinBox* field, int value);
// The first text, or the empty text when a later one differs (case-sensitive).
void fillField(QLineEdit* field, const QVector<QString>& texts);

// A field was changed by the user since the dock last filled it: a spin box
// holds a value other than its filled one, a line edit has its modified flag.
bool isChanged(const QAbstractSpinBox* field);
bool isChanged(const QLineEdit* field);
// After a write: the palette back to normal, the current value as filled.
void markWritten(QDoubleSpinBox* field);
void markWritten(QSpinBox* field);
void markWritten(QLineEdit* field);

// The texts come translated in the dock's context.
// The Select and Remove tool bar on a file field's 45 x 20 placeholder.
struct FileActions
{
    QAction* select = nullptr;
    QAction* remove = nullptr;
};
FileActions addFileToolBar(QWidget* placeholder, const QString& selectText, const QString& removeText);
// The Help tool bar on a 25 x 20 placeholder.
QAction* addHelpToolBar(QWidget* placeholder, const QString& helpText);

// Puts the dock's form into a scroll area, so that a short screen scrolls the
// form inside the dock instead of pushing the window past the screen. The
// area is held as wide as the form and its vertical scroll bar: it never
// scrolls sideways. Called once the form is complete (fields styled).
void scrollInside(QDockWidget* dock);
// A property dock floats at its form's minimum size, as far as its screen allows.
void setFloatingSize(QDockWidget* dock, bool floating);

// Seams: tests replace the file dialog and the error box.
using OpenFileFunction =
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& filter)>;
using CriticalFunction = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
void setOpenFileFunction(OpenFileFunction function);  // empty: the Qt dialog
void setCriticalFunction(CriticalFunction function);  // empty: the Qt box
QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
void critical(QWidget* parent, const QString& title, const QString& text);

} // namespace DockPattern
