/*
 * Fills dock fields from the values of several selected objects and tells later whether the user
 * changed them. Filling a spin box stores the value it then holds in a dynamic property on the
 * widget; isChanged compares against that baseline and markWritten renews it, while line edits
 * rely on Qt's modified flag. The rest builds small tool bars, wraps a dock's form in a scroll
 * area and sizes floating docks. The file dialog and error box are reached through two replaceable
 * functions, used whenever they are not empty.
 */
#include "docks/DockPattern.h"

#include "widgets/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVariant>

#include <cmath>

namespace DockPattern
{
namespace
{

// A dock's scroll area: short, but held as wide as the form and the
// vertical scroll bar, so that the dock area never makes it narrower.
class DockScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    // A form 200 wide with a scroll bar 15 wide and no frame gives a minimum of 215. Before a form
    // is set there is nothing to measure and the width stays as it is.
    void fitWidth()
    {
        if (widget())
            setMinimumWidth(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                            2 * frameWidth());
    }

protected:
    // The form's layout changed (fields shown or hidden): so may its width.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QScrollArea installs itself as event filter on the widget it is given, so no
        // registration is needed here. The base filter still has to run, as it resizes the form.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            fitWidth();
        return QScrollArea::eventFilter(watched, event);
    }
};

// The value a spin box held right after the dock filled it.
const char* const kFilled = "ortFilledValue";

OpenFileFunction& openFileSeam()
{
    // Built empty on first use, so a replacement can be set at any time, even during static
    // initialisation.
    static OpenFileFunction function;
    return function;
}

CriticalFunction& criticalSeam()
{
    static CriticalFunction function;
    return function;
}

// NaN differs even from NaN, so two objects that both hold NaN show as differing.
bool differs(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

bool differs(int a, int b)
{
    return a != b;
}

template <typename Field, typename T>
void fillNumeric(Field* field, const QVector<T>& values)
{
    // Reset first, so that a field greyed by an earlier selection turns normal again when the new
    // values agree.
    field->setPalette(QApplication::palette());
    T shown = values.isEmpty() ? T(0) : values.first();
    for (int i = 1; i < values.size(); ++i)
    {
        // Comparing with the first value is enough to find any difference: 90, 90, 75 stops at the
        // third and shows a greyed 0.
        if (differs(values.first(), values[i]))
        {
            field->setPalette(differingPalette());
            shown = T(0);
            break;
        }
    }
    setFieldValue(field, shown);
}

QToolBar* placeToolBar(QWidget* placeholder, int iconSize)
{
    auto* bar = new QToolBar(placeholder);
    bar->setStyleSheet("QToolBar{border: none;}");
    bar->move(0, -2);
    bar->setIconSize(QSize(iconSize, iconSize));
    return bar;
}

} // namespace

QPalette differingPalette()
{
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::Active, QPalette::Text,
                     QBrush(palette.color(QPalette::Disabled, QPalette::Text), Qt::SolidPattern));
    return palette;
}

void fillField(QDoubleSpinBox* field, const QVector<double>& values)
{
    fillNumeric(field, values);
}

void fillField(QSpinBox* field, const QVector<int>& values)
{
    fillNumeric(field, values);
}

void setFieldValue(QDoubleSpinBox* field, double value)
{
    field->setValue(value);
    // The baseline is read back from the field, not taken from the argument: with two decimals
    // 1.234 is held as 1.23, and storing 1.234 would make the field look edited at once.
    field->setProperty(kFilled, field->value());
}

void setFieldValue(QSpinBox* field, int value)
{
    field->setValue(value);
    field->setProperty(kFilled, field->value());
}

// Differing texts show only as an empty field; no palette marks them as it does for numbers.
void fillField(QLineEdit* field, const QVector<QString>& texts)
{
    QString shown = texts.isEmpty() ? QString() : texts.first();
    for (int i = 1; i < texts.size(); ++i)
    {
        if (QString::compare(texts.first(), texts[i]) != 0)
        {
            shown.clear();
            break;
        }
    }
    field->setText(shown);
    field->setModified(false);
}

// A spin box that was never filled counts as changed, and so does a spin box of another type.
// Going from 90 to 75 and back to 90 before a write counts as unchanged.
bool isChanged(const QAbstractSpinBox* field)
{
    const QVariant filled = field->property(kFilled);
    if (auto* d = qobject_cast<const QDoubleSpinBox*>(field))
        return !filled.isValid() || d->value() != filled.toDouble();
    if (auto* i = qobject_cast<const QSpinBox*>(field))
        return !filled.isValid() || i->value() != filled.toInt();
    return true;
}

bool isChanged(const QLineEdit* field)
{
    return field->isModified();
}

void markWritten(QDoubleSpinBox* field)
{
    field->setPalette(QApplication::palette());
    field->setProperty(kFilled, field->value());
}

void markWritten(QSpinBox* field)
{
    field->setPalette(QApplication::palette());
    field->setProperty(kFilled, field->value());
}

void markWritten(QLineEdit* field)
{
    field->setModified(false);
}

// The tool bar belongs to the placeholder and the actions to the tool bar, so the caller only
// connects them and must not delete them.
FileActions addFileToolBar(QWidget* placeholder, const QString& selectText, const QString& removeText)
{
    QToolBar* bar = placeToolBar(placeholder, 12);
    FileActions actions;
    actions.select = bar->addAction(QIcon(":/icon/folder"), selectText);
    actions.remove = bar->addAction(QIcon(":/icon/delete"), removeText);
    return actions;
}

QAction* addHelpToolBar(QWidget* placeholder, const QString& helpText)
{
    QToolBar* bar = placeToolBar(placeholder, 14);
    return bar->addAction(QIcon(":/icon/what"), helpText);
}

void scrollInside(QDockWidget* dock)
{
    auto* area = new DockScrollArea(dock);
    area->setObjectName("dockScrollArea");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form has to move into the area before the area takes its place in the dock, since
    // dock->widget() returns the area afterwards. fitWidth comes last because it measures the
    // form.
    area->setWidget(dock->widget());
    dock->setWidget(area);
    area->fitWidth();
}

void setFloatingSize(QDockWidget* dock, bool floating)
{
    if (!floating)
        return;
    QSize size = dock->minimumSize();
    if (auto* area = qobject_cast<QScrollArea*>(dock->widget()))
    {
        // The title bar and frame around the area, then the whole form.
        const QSize around = dock->size() - area->size();
        // With a 300 x 400 dock around a 296 x 376 area, around is 4 x 24. A form needing 280 x
        // 900 then asks for 284 x 924, and a screen with 768 usable rows cuts that to 284 x 768.
        size = size.expandedTo(area->widget()->minimumSizeHint() + around);
        if (const QScreen* screen = dock->screen())
            size = size.boundedTo(screen->availableGeometry().size());
    }
    dock->resize(size);
}

void setOpenFileFunction(OpenFileFunction function)
{
    openFileSeam() = std::move(function);
}

void setCriticalFunction(CriticalFunction function)
{
    criticalSeam() = std::move(function);
}

QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    // Looked up on each call, so a replacement takes effect at once and an empty function brings
    // the Qt dialog back.
    if (openFileSeam())
        return openFileSeam()(parent, title, folder, filter);
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    if (criticalSeam())
    {
        criticalSeam()(parent, title, text);
        return;
    }
    PlainMessageBox(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

} // namespace DockPattern
