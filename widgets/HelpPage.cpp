/*
 * Hands the address to the desktop's handler and turns a refusal into a translated message.
 */
#include "widgets/HelpPage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace HelpPage
{

bool open(const QUrl& address, QString* failure)
{
    if (QDesktopServices::openUrl(address))
        return true;
    if (failure)
    {
        // A local page is named by its path with the platform's separators.
        const QString where =
            address.isLocalFile() ? QDir::toNativeSeparators(address.toLocalFile()) : address.toString();
        *failure = QCoreApplication::translate("HelpPage", "The help page could not be opened:") + "\n" + where;
    }
    return false;
}

} // namespace HelpPage
