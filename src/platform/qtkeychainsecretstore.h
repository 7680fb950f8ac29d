#pragma once

#include "platform/secretstore.h"

#include <QString>

// Passwords in the desktop's Secret Service (GNOME Keyring, KWallet) through qtkeychain, under the
// service name "Vantrel". Never falls back to a plain file.
class QtKeychainSecretStore final : public SecretStore
{
public:
    void read(const QString &key, Done done) override;
    void write(const QString &key, const QString &secret, Done done) override;
    void remove(const QString &key, Done done) override;

    static const QString Service;
};
