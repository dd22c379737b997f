/*
 * Measures how wide spin boxes must be and gives a group of them one font and one width. For each
 * box the widest text it can show is found first, then the active style is asked how large a box
 * that text needs. The font has to be set before measuring, because both steps read it from the
 * box.
 */
#include "widgets/SpinBoxStyle.h"

#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace {

// What QSpinBox and QDoubleSpinBox show for value (their own textFromValue is protected).
QString valueText(const QAbstractSpinBox* box, double value)
{
    const QLocale locale = box->locale();
    QString text;
    if (auto* d = qobject_cast<const QDoubleSpinBox*>(box))
    {
        text = locale.toString(value, 'f', d->decimals());
        // The locale's toString groups digits, so 1234 may come out as "1,234"; a box that hides
        // separators needs them removed again.
        if (!d->isGroupSeparatorShown())
            text.remove(locale.groupSeparator());
        return d->prefix() + text + d->suffix();
    }
    if (auto* i = qobject_cast<const QSpinBox*>(box))
    {
        text = locale.toString(int(value));
        if (!i->isGroupSeparatorShown())
            text.remove(locale.groupSeparator());
        return i->prefix() + text + i->suffix();
    }
    // For another kind of box the value is ignored and the current text stands in, so both ends
    // measure the same.
    return box->text();
}

} // namespace

QString widestSpinBoxText(const QAbstractSpinBox* box)
{
    double low = 0, high = 0;
    if (auto* d = qobject_cast<const QDoubleSpinBox*>(box))
    {
        low = d->minimum();
        high = d->maximum();
    }
    else if (auto* i = qobject_cast<const QSpinBox*>(box))
    {
        low = i->minimum();
        high = i->maximum();
    }
    const QFontMetrics metrics(box->font());
    QString widest = valueText(box, low);
    const QString other = valueText(box, high);
    if (metrics.horizontalAdvance(other) > metrics.horizontalAdvance(widest))
        widest = other;
    // The special text replaces the minimum on screen and may be wider than either number.
    if (!box->specialValueText().isEmpty() &&
        metrics.horizontalAdvance(box->specialValueText()) > metrics.horizontalAdvance(widest))
        widest = box->specialValueText();
    return widest;
}

int spinBoxWidthFor(const QAbstractSpinBox* box, const QString& text)
{
    // A frameless line edit draws its text 2 pixels in from either side and
    // keeps 1 more for the cursor after the last character.
    const int lineEditMargins = 2 * 2 + 1;
    const QFontMetrics metrics(box->font());
    QStyleOptionSpinBox option;
    // The box's own initStyleOption is protected, so the option is filled by hand with what
    // affects the size.
    option.initFrom(box);
    option.buttonSymbols = box->buttonSymbols();
    option.frame = box->hasFrame();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
    if (box->buttonSymbols() != QAbstractSpinBox::NoButtons)
        option.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QSize contents(metrics.horizontalAdvance(text) + lineEditMargins, metrics.height());
    const int width = box->style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, box).width();
    // Styles differ in how much of the box the arrows take: check the edit
    // field the style gives that width, and widen by what it lacks.
    option.rect = QRect(0, 0, width, std::max(box->height(), contents.height()));
    // If the text needs 60 pixels and the field gets 54, the box grows by 6; a field already wide
    // enough adds nothing.
    const QRect field = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box);
    return width + std::max(0, contents.width() - field.width());
}

void styleSpinBoxes(const QVector<QAbstractSpinBox*>& boxes)
{
    if (boxes.isEmpty())
        return;
    // A copy of the first box's font, so family and weight become common to all boxes too.
    QFont font = boxes.first()->font();
    font.setPointSize(10);
    int width = 0;
    for (QAbstractSpinBox* box : boxes)
    {
        box->setFont(font);
        width = std::max(width, spinBoxWidthFor(box, widestSpinBoxText(box)));
    }
    // A second pass is needed because the common width is known only after every box has been
    // measured.
    for (QAbstractSpinBox* box : boxes)
        box->setFixedWidth(width);
}
