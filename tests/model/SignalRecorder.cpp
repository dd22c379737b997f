/*
 * Walks an object's meta-object and connects each signal found to a SignalTap of its own, which
 * appends its label to the recorder's shared event list; watching must begin before the signals of
 * interest are sent.
 */
#include "SignalRecorder.h"

#include <QMetaMethod>

void SignalRecorder::watch(QObject* object, const QString& label)
{
    const QMetaObject* meta = object->metaObject();
    // Starting at QObject's own method count skips destroyed and objectNameChanged.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
    {
        const QMetaMethod signal = meta->method(i);
        if (signal.methodType() != QMetaMethod::Signal)
            continue;
        // The recorder is the tap's parent, so the tap and its connection end with the recorder.
        auto* tap = new SignalTap(this, label + "." + QString::fromLatin1(signal.name()));
        const QMetaMethod slot = tap->metaObject()->method(tap->metaObject()->indexOfSlot("hit()"));
        QObject::connect(object, signal, tap, slot, Qt::DirectConnection);
    }
}
