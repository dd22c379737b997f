/*
 * Loads a semicolon-separated lens list into memory and answers lookups by scanning it. Initialize
 * fills the list inside call_once; FindLenses and GetModel only read it, without a lock and
 * without loading. Initialize must therefore have returned before a lookup, or the lookup finds
 * nothing.
 */
#include "imagefiles/LensIDProperties.h"

#include "imagefiles/DatabaseFile.h"

#include <QDebug>

#include <cmath>
#include <limits>

LensIDProperties lensIDProperties;

namespace
{
// Field 4 truncated toward zero; anything that is not a finite number within
// int range (a text, "inf", "nan", "1e10") gives 0.
int32_t ModelOf(const QString& text)
{
    bool ok = false;
    const double value = text.toFloat(&ok);
    // The range is tested before the cast because casting a value outside int range is undefined.
    // "1.9" gives 1, and 2147483648 gives 0.
    if (!ok || !std::isfinite(value) || value <= double(std::numeric_limits<int32_t>::min()) - 1.0 ||
        value >= double(std::numeric_limits<int32_t>::max()) + 1.0)
        return 0;
    return static_cast<int32_t>(value);
}
}  // namespace

LensIDProperties::LensIDProperties() = default;

LensIDProperties::LensIDProperties(const QString& file) : file(file) {}

QString LensIDProperties::FilePath() const
{
    // The folder is asked for when loading, not when the object, possibly a global, is
    // constructed.
    return file.isEmpty() ? imagefiles::DatabaseFolder() + QStringLiteral("/lensid.txt") : file;
}

void LensIDProperties::Initialize()
{
    // A file that could not be opened counts as loaded: it is not tried again.
    std::call_once(loaded, [this] {
        const QString path = FilePath();
        const bool opened = imagefiles::ReadDatabaseLines(path, [this](const QString& line) {
            const QStringList fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive);
            // Empty parts are kept, so "id;maker;" still has three fields. Lines with another
            // number of fields are skipped; three fields leave the model at 0.
            if (fields.size() != 3 && fields.size() != 4)
                return;
            LensDefinition lens{fields[0], fields[1], fields[2], 0};
            if (fields.size() == 4)
                lens.model = ModelOf(fields[3]);
            lenses.append(lens);
        });
        if (!opened)
            qDebug("LensIDProperties::Initialize: %s",
                   qUtf8Printable(QStringLiteral("Can't open %1").arg(path)));
        qDebug("%d lenses in database", lenses.size());
    });
}

QVector<LensIDProperties::LensDefinition> LensIDProperties::FindLenses(const QString& maker,
                                                                         const QString& lensIdentifier) const
{
    QVector<LensDefinition> found;
    for (const LensDefinition& lens : lenses)
        if (maker.indexOf(lens.maker, 0, Qt::CaseInsensitive) != -1 &&
            lens.lensIdentifier.indexOf(lensIdentifier, 0, Qt::CaseInsensitive) != -1)
            found.append(lens);
    return found;
}

int LensIDProperties::GetModel(const QString& maker, const QString& lensIdentifier) const
{
    const QVector<LensDefinition> found = FindLenses(maker, lensIdentifier);
    // Several matches give -1 even when their models agree.
    return found.size() == 1 ? found[0].model : -1;
}
