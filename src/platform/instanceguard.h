#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per program folder: a second start asks the first to come forward and
// leaves, so two copies never ring the same alarm or share the database.
class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    explicit InstanceGuard(const QString &programFolder, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // True when this is the only copy; false when another one runs (it has been asked to
    // come forward).
    bool claim();
    QString serverName() const { return mName; }

signals:
    void anotherStartRequested();

private:
    QString mName;
    QLocalServer *mServer = nullptr;
};
