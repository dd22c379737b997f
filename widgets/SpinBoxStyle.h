// The look the docks' and the 3D editor's spin boxes share: a 10-point font
// and one width that shows every box's widest value whole.
#pragma once

#include <QString>
#include <QVector>

class QAbstractSpinBox;

// The text the box shows for its minimum and for its maximum (decimals,
// sign, prefix and suffix), whichever is wider in the box's font.
QString widestSpinBoxText(const QAbstractSpinBox* box);
// The outer width the box needs to show text whole, with the cursor, the
// line edit's margins, the frame and the arrows of the box's style.
int spinBoxWidthFor(const QAbstractSpinBox* box, const QString& text);
// Gives every box a copy of the first box's font at point size 10, then fixes
// every width at the widest any of them needs for its own widest text.
void styleSpinBoxes(const QVector<QAbstractSpinBox*>& boxes);
