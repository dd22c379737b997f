// The lens database (resources/lensid.txt): which lenses are fisheyes, by the
// camera maker and the maker note's lens identifier. Lines
// "lens identifier;maker;lens name[;model]"; '#' starts a comment. Loaded once,
// on first use, under a mutex; read without one afterwards.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <mutex>

class LensIDProperties : public QObject
{
    Q_OBJECT

public:
    struct LensDefinition
    {
        QString lensIdentifier;
        QString maker;
        QString lensName;
        int32_t model = 0;  // LensModel: 0 rectilinear, 1 fisheye
    };

    // Reads lensid.txt of the database folder when first used.
    LensIDProperties();
    // Reads the given file when first used.
    explicit LensIDProperties(const QString& file);

    void Initialize();
    // Entries, in file order, whose maker is contained in maker and whose
    // identifier text contains lensIdentifier (without regard to case; an
    // empty identifier matches all of a maker's lenses). Does not load.
    QVector<LensDefinition> FindLenses(const QString& maker, const QString& lensIdentifier) const;
    // The model of the only matching entry; -1 for none or several.
    int GetModel(const QString& maker, const QString& lensIdentifier) const;
    const QVector<LensDefinition>& Lenses() const { return lenses; }

private:
    QString FilePath() const;

    std::once_flag loaded;  // the file is read once, by whichever thread comes first
    QVector<LensDefinition> lenses;
    QString file;  // empty: the database folder's lensid.txt
};

// The program's lens database.
extern LensIDProperties lensIDProperties;
