/*
 * Keeps the picker's field, bars, preview and spin boxes on one colour and reports when a new
 * colour is accepted. A change in a bar or the preview travels along the connected parts to
 * SetValue, while a spin box calls SetValue through its own slot; SetValue then refills the boxes
 * and sends the colour on. The preview also holds the old colour, which closeEvent compares with
 * the new one to decide whether anything was accepted.
 */
#include "WColor.h"

#include "WColorAlpha.h"
#include "WColorLuminance.h"
#include "WColorRGB.h"
#include "WColorShow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVBoxLayout>

WColor::WColor(const QColor& initial, QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    colorRGB = new WColorRGB(this);
    const QMargins m = colorRGB->contentsMargins();
    colorRGB->setContentsMargins(m.left(), m.top() + 2, m.right(), m.bottom() + 2);
    colorLuminance = new WColorLuminance(false, this);
    colorLuminance->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    colorAlpha = new WColorAlpha(false, this);
    colorAlpha->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    colorShow = new WColorShow(this);

    // Qt's own catalogue translates these labels in its colour dialog's context.
    hueBox = makeBox(359, QT_TRANSLATE_NOOP("QColorDialog", "Hu&e:"), hueLabel);
    saturationBox = makeBox(255, QT_TRANSLATE_NOOP("QColorDialog", "&Sat:"), saturationLabel);
    valueBox = makeBox(255, QT_TRANSLATE_NOOP("QColorDialog", "&Val:"), valueLabel);
    redBox = makeBox(255, QT_TRANSLATE_NOOP("QColorDialog", "&Red:"), redLabel);
    greenBox = makeBox(255, QT_TRANSLATE_NOOP("QColorDialog", "&Green:"), greenLabel);
    blueBox = makeBox(255, QT_TRANSLATE_NOOP("QColorDialog", "Bl&ue:"), blueLabel);
    alphaBox = makeBox(255, QT_TRANSLATE_NOOP("QColorDialog", "&Alpha:"), alphaLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    auto* bars = new QHBoxLayout;
    bars->setSpacing(6);
    bars->addWidget(colorRGB);
    bars->addWidget(colorLuminance);
    bars->addWidget(colorAlpha);
    layout->addLayout(bars);
    auto* grid = new QGridLayout;
    grid->addWidget(colorShow, 0, 0, 4, 1);
    grid->addWidget(hueLabel, 0, 1);
    grid->addWidget(hueBox, 0, 2);
    grid->addWidget(saturationLabel, 1, 1);
    grid->addWidget(saturationBox, 1, 2);
    grid->addWidget(valueLabel, 2, 1);
    grid->addWidget(valueBox, 2, 2);
    grid->addWidget(redLabel, 0, 3);
    grid->addWidget(redBox, 0, 4);
    grid->addWidget(greenLabel, 1, 3);
    grid->addWidget(greenBox, 1, 4);
    grid->addWidget(blueLabel, 2, 3);
    grid->addWidget(blueBox, 2, 4);
    grid->addWidget(alphaLabel, 3, 1);
    grid->addWidget(alphaBox, 3, 2);
    layout->addLayout(grid);

    // The ring: every part passes the colour on; a part that already has it stops.
    connect(colorRGB, &WColorRGB::ValueChanged, colorLuminance, &WColorLuminance::SetValue);
    // A pick in the brightness bar goes through alpha bar, preview, this widget and field, then
    // ends at the brightness bar, which already has the colour.
    connect(colorLuminance, &WColorLuminance::ValueChanged, colorAlpha, &WColorAlpha::SetValue);
    connect(colorAlpha, &WColorAlpha::ValueChanged, colorShow, &WColorShow::SetValueA);
    connect(colorShow, &WColorShow::ValueAChanged, this, &WColor::SetValue);
    connect(this, &WColor::ValueChanged, colorRGB, &WColorRGB::SetValue);
    // A dropped colour becomes the picker's colour, so every part shows it.
    connect(colorShow, &WColorShow::ColorDropped, this, &WColor::SetValue);
    for (QSpinBox* box : {hueBox, saturationBox, valueBox, alphaBox})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &WColor::OnHSVChanged);
    for (QSpinBox* box : {redBox, greenBox, blueBox})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &WColor::OnSBRgbChanged);

    // An invalid initial colour equals the default current one, so this returns early and the
    // boxes keep their zeros.
    SetValue(initial);
    colorShow->SetValueB(initial);
}

WColor::~WColor() = default;

// Creates a box from 0 to maximum and hands its label back through labelWidget. The buddy link
// lets the label's "&" shortcut focus the box.
QSpinBox* WColor::makeBox(int maximum, const char* label, QLabel*& labelWidget)
{
    auto* box = new QSpinBox(this);
    box->setRange(0, maximum);
    labelWidget = new QLabel(QCoreApplication::translate("QColorDialog", label), this);
    labelWidget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelWidget->setBuddy(box);
    return box;
}

void WColor::SetValue(QColor c)
{
    // This ends the ring. QColor's comparison includes the colour model, so an HSV colour differs
    // from the same shade held as RGB.
    if (c == current)
        return;
    current = c;
    // Each setValue below can fire valueChanged; without the flag the slots would build a colour
    // from boxes only partly refilled.
    updating = true;
    // A grey has hue -1, which the box's range of 0 to 359 can't show.
    hueBox->setValue(qMax(0, current.hsvHue()));
    valueBox->setValue(current.value());
    saturationBox->setValue(current.hsvSaturation());
    redBox->setValue(current.red());
    greenBox->setValue(current.green());
    blueBox->setValue(current.blue());
    alphaBox->setValue(current.alpha());
    // The ring runs inside this emit and comes back to SetValue, where current already matches, so
    // current must be set beforehand.
    emit ValueChanged(current);
    updating = false;
}

void WColor::SetDefaultValue(QColor c)
{
    // Replaces only the old colour, the one Escape returns to; the current colour stays.
    colorShow->SetValueB(c);
}

void WColor::OnSBRgbChanged()
{
    if (updating)
        return;
    SetValue(QColor::fromRgb(redBox->value(), greenBox->value(), blueBox->value(), alphaBox->value()));
}

void WColor::OnHSVChanged()
{
    if (updating)
        return;
    // The result stays in HSV form, so a typed hue of 200 survives saturation 0, where an RGB
    // colour would report no hue.
    SetValue(QColor::fromHsv(hueBox->value(), saturationBox->value(), valueBox->value(), alphaBox->value()));
}

bool WColor::outside(const QPoint& pos) const
{
    // The position is relative to this widget: at width 200, x 199 is inside and 200 is outside.
    return !QRect(0, 0, width(), height()).contains(pos);
}

void WColor::mousePressEvent(QMouseEvent* event)
{
    // The base class closes a pop-up on a press outside; only a release does here.
    if (outside(event->pos())) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void WColor::mouseReleaseEvent(QMouseEvent* event)
{
    if (outside(event->pos())) {
        // This leads to closeEvent, so a click outside accepts the colour.
        close();
        event->accept();
    }
    QFrame::mouseReleaseEvent(event);
}

void WColor::keyPressEvent(QKeyEvent* event)
{
    // The reset comes before the base class, which closes a pop-up on Escape; closeEvent should
    // then find both colours equal and emit nothing.
    if (event->key() == Qt::Key_Escape)
        colorShow->SetValueA(colorShow->valueB());
    QFrame::keyPressEvent(event);
}

void WColor::closeEvent(QCloseEvent* event)
{
    const QColor a = colorShow->valueA();
    const QColor b = colorShow->valueB();
    // The colour model counts here too, so the same shade in HSV and RGB form is reported with
    // both flags false.
    if (a != b) {
        // rgb() forces alpha to 255, so only red, green and blue count.
        const bool rgbChanged = a.rgb() != b.rgb();
        const bool alphaChanged = a.alpha() != b.alpha();
        // The accepted colour becomes the old one before the signal, so a further close without a
        // change reports nothing.
        colorShow->SetValueB(a);
        emit ValueAccepted(a, rgbChanged, alphaChanged);
    }
    QFrame::closeEvent(event);
}
