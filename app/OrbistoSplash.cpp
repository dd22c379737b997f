#include "OrbistoSplash.h"

#include "ApplicationVersion.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimerEvent>

namespace {

constexpr int kFadeInterval = 60;
// One fade step, in single precision as the opacity steps always were.
constexpr float kFadeStep = 0.2f;

const char kSmallWhiteFont[] = "<font size=-1 color=white>";

} // namespace

OrbistoSplash::OrbistoSplash(const QPixmap& picture, Qt::WindowFlags flags)
    : QSplashScreen(picture, flags)
{
}

OrbistoSplash::~OrbistoSplash() = default;

void OrbistoSplash::stopTimer(int& id)
{
    // Qt hands a freed id to the next timer: a stale id would match it.
    if (id != 0)
        killTimer(id);
    id = 0;
}

void OrbistoSplash::show(int time)
{
    // A new showing (About during the start-up fade) starts afresh: the old
    // hide timer must not fade this one out.
    stopTimer(hideTimerId);
    stopTimer(fadeTimerId);
    if (time != 0)
        hideTimerId = startTimer(time);
    fadeTimerId = startTimer(kFadeInterval);
    state = 0;
    setWindowOpacity(0.0);
    setFocus();
    setVisible(true);
}

void OrbistoSplash::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == 0)
        return;
    if (id == hideTimerId) {
        stopTimer(hideTimerId);
        state = 2;
        return;
    }
    if (id != fadeTimerId)
        return;
    switch (state) {
    case 0:
        // Qt keeps the opacity in 1/255 steps and clamps it to 1.0, so the
        // value read back is what counts.
        setWindowOpacity(windowOpacity() + double(kFadeStep));
        if (windowOpacity() >= 1.0)
            state = 1;
        break;
    case 2:
        setWindowOpacity(windowOpacity() - double(kFadeStep));
        if (!(windowOpacity() > 0.0))
            state = 3;
        break;
    case 3:
        stopTimer(fadeTimerId);
        setVisible(false);
        break;
    default:
        break;
    }
}

void OrbistoSplash::mousePressEvent(QMouseEvent* event)
{
    // Not the splash screen's own hide-at-once: a left click fades out.
    if (event->button() == Qt::LeftButton)
        state = 2;
}

void OrbistoSplash::focusOutEvent(QFocusEvent*)
{
    // Losing the focus keeps the splash as it is.
}

QVector<OrbistoSplash::TextBlock> OrbistoSplash::textBlocks() const
{
    const QString product = QString("%1 %2").arg("Orbisto Tour", QString::fromLatin1(ApplicationVersion));
    const QString viewer = QString("%1 %2").arg("KRPano", "1.0.8.0");

    QString about = "<font color=white><p>" + product + "<br/>" + "</p>";
    about += "<p>" + viewer + "<br/>" + "</p>";
    about += "<p>" + tr("Virtual tours built from your panoramas, by Zarvo.") + "</p></font>";
    about += kSmallWhiteFont;
    about += tr("A special thanks to :");
    about += "<p>" + QString("<br/>");
    about += tr("KRPano developer") + "&nbsp;" + "Klaus Reinfeld" + "</p>";
    about += "</font>";

    QString notice = kSmallWhiteFont;
    notice += "<p><b>";
    notice += tr("This program is provided as is, without warranty of any kind. KRPano is the work and "
                 "property of its developer; tours exported with it follow its licence.");
    notice += "</b></p></font>";

    const int w = width();
    return {{QPointF(20, 180), qreal(w - 40), about}, {QPointF(75, 330), qreal(w - 95), notice}};
}

void OrbistoSplash::layOut(QTextDocument& document, const TextBlock& block)
{
    // A small font and close paragraphs keep the name, credits and thanks
    // above the notice on the 400-pixel picture.
    QFont font = document.defaultFont();
    font.setPixelSize(12);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet("p { margin-top: 0px; margin-bottom: 6px; }");
    document.setHtml(block.html);
    document.setTextWidth(block.width);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    cursor.mergeBlockFormat(left);
}

void OrbistoSplash::drawContents(QPainter* painter)
{
    // The tag line under the product name on the picture: drawn here, so
    // that it follows the language.
    painter->save();
    QFont font;
    font.setPixelSize(16);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(QRect(20, 100, width() - 40, 30), Qt::AlignLeft | Qt::AlignVCenter,
                      tr("Virtual tours from panoramas"));
    painter->restore();
    // The splash screen's message is not drawn: only the tag line and the two blocks.
    for (const TextBlock& block : textBlocks()) {
        QTextDocument document;
        layOut(document, block);
        painter->save();
        painter->translate(block.origin);
        document.drawContents(painter, QRectF());
        painter->restore();
    }
}
