/*
 * Assembles the help table row by row, fills gaps in the title and shortcut from the action, and
 * both stores and returns the result.
 */
#include "RichWhatsThis.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

QString setRichWhatsThis(QAction* action, const QString& text, const QString& icon, const QString& link,
                         QString title)
{
    QString shortcut;
    // Without an action the shortcut stays empty and the title is used as given.
    if (action) {
        if (title.isEmpty())
            title = action->toolTip();
        shortcut = action->shortcut().toString(QKeySequence::PortableText);
    }
    // One arg() call per row, so a "%1" inside a title or text stays as it is.
    QString html = QString("<table><tr><td><img src=\"%1\"></td><td align=\"right\"><b>%2</b><br/>%3</td></tr>")
                       .arg(icon, title, shortcut);
    // The text goes in unescaped, so markup in it takes effect.
    html += QString("<tr><td colspan=2>%1</td></tr>").arg(text);
    if (!link.isEmpty())
        html += QString("<tr><td colspan=2><a href=\"%1\">%2</a></td></tr>")
                    .arg(link, QCoreApplication::translate("WhatsThis", "learn more..."));
    html += "</table>";
    if (action)
        action->setWhatsThis(html);
    return html;
}
