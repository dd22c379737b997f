#pragma once

#include <QPointF>
#include <QSplashScreen>
#include <QString>
#include <QVector>

class QTextDocument;

// The product picture with name, version and credits over it. Fades in and
// out through the window opacity on a 60 ms timer; shown for a time at
// start-up, until a left click from the About command.
class OrbistoSplash : public QSplashScreen {
    Q_OBJECT
public:
    OrbistoSplash(const QPixmap& picture, Qt::WindowFlags flags);
    ~OrbistoSplash() override;

    // One rich-text block drawn over the picture: top-left corner, wrapping
    // width and HTML.
    struct TextBlock {
        QPointF origin;
        qreal width;
        QString html;
    };
    // The two blocks for the current width: name, version and credits, then
    // the legal notice.
    QVector<TextBlock> textBlocks() const;
    // Lays the block out in document as it is drawn: left aligned, wrapped at
    // the block's width.
    static void layOut(QTextDocument& document, const TextBlock& block);

    // Timer ids (0 = not running) and the fade state: 0 fading in, 1 shown,
    // 2 fading out, 3 faded out (hidden at the next tick).
    int hideTimerId = 0;
    int fadeTimerId = 0;
    int state = 0;

public slots:
    // Fades in; with a time in ms, fades out that long after the call, with 0
    // stays until clicked.
    void show(int time = 0);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawContents(QPainter* painter) override;

private:
    void stopTimer(int& id);
};
