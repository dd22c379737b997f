// Records every signal of the watched objects, in the order they arrive, as
// "<label>.<signal name>" (arguments dropped). Direct connections, so the
// order is the emitter's.
#pragma once

#include <QObject>
#include <QStringList>

class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    // Taps each signal the object's class declares beyond QObject's.
    void watch(QObject* object, const QString& label);
    QStringList events;

    void clear() { events.clear(); }
};

// One tap per watched signal.
class SignalTap : public QObject
{
    Q_OBJECT

public:
    SignalTap(SignalRecorder* recorder, const QString& name) : QObject(recorder), m_recorder(recorder), m_name(name) {}

public slots:
    void hit() { m_recorder->events << m_name; }

private:
    SignalRecorder* m_recorder;
    QString m_name;
};
