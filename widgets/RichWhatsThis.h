#pragma once

#include <QString>

class QAction;

// Builds an action's WhatsThis help: a small HTML table with the icon, the bold
// title, the shortcut in portable text, the help text and, when link is not
// empty, a "learn more..." link to it. An empty title takes the action's tool
// tip. The HTML is also set on the action when one is given.
QString setRichWhatsThis(QAction* action, const QString& text, const QString& icon, const QString& link,
                         QString title = QString());
