// Help pages open in the system's browser. Without one nothing would show at
// all, so a failure is told to the user with the page it was about.
#pragma once

#include <QString>

class QUrl;

namespace HelpPage
{

// Opens the page; false when nothing could show it, and failure (when given)
// then holds the text for the user, naming the page's path or address.
bool open(const QUrl& address, QString* failure);

} // namespace HelpPage
