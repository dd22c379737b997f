// Texts from files and the user in message boxes and tool tips: markup in
// them is shown as written.
#include "widgets/PlainText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {

const QString kMarkup = "<b>x</b> & \"y\"";

// The text a person reads in a widget that guesses the format.
QString Shown(const QString& text)
{
    QTextDocument document;
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    return document.toPlainText();
}

} // namespace

class PlainTextTest : public QObject
{
    Q_OBJECT

private slots:
    void toolTipShowsMarkupLiterally()
    {
        for (const QString& text : {kMarkup, QString("plain"), QString("a  b\nc ")})
            QCOMPARE(Shown(PlainToolTip(text)), text);
        QVERIFY(PlainToolTip(QString()).isEmpty());
    }

    void messageBoxShowsMarkupLiterally()
    {
        QString seenText;
        Qt::TextFormat seenFormat = Qt::RichText;
        // Answers the box once it is up.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            const QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
            if (label)
            {
                seenText = label->text();
                seenFormat = label->textFormat();
            }
            box->button(QMessageBox::No)->click();
        });
        poll.start(10);
        const QMessageBox::StandardButton answer =
            PlainMessageBox(QMessageBox::Question, nullptr, "Title", kMarkup, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::Yes);
        QCOMPARE(answer, QMessageBox::No);
        QCOMPARE(seenText, kMarkup);
        QCOMPARE(seenFormat, Qt::PlainText);
    }
};

QTEST_MAIN(PlainTextTest)
#include "PlainTextTest.moc"
