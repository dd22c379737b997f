// Text made safe to carry in XML 1.0, for every document the program writes.
#pragma once

#include <QString>

// Drops what XML 1.0 cannot carry: C0 controls other than tab, line feed and
// carriage return, U+FFFE, U+FFFF and unpaired surrogates. Qt's writers emit
// them raw (or a lone surrogate as "?"), and no parser reads the result back.
QString XmlSafeText(const QString& text);
