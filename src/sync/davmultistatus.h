#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// A WebDAV multistatus answer (RFC 4918), as far as CalDAV sync reads it.
struct DavMultistatus
{
    struct Property
    {
        QString text;
        // The hrefs inside it (current-user-principal, calendar-home-set).
        QStringList hrefs;
        // The local names of the elements inside it (resourcetype, supported components).
        QStringList children;
        // The name attributes of comp elements (supported-calendar-component-set).
        QStringList components;
    };
    struct Response
    {
        QString href;
        // The response's own status code, 0 when it has only propstats: 404 means removed.
        int status = 0;
        // The properties found (status 200), by local name.
        std::map<QString, Property> properties;
    };

    std::vector<Response> responses;
    QString syncToken;

    // False, with the reason, when the bytes are not a multistatus document.
    static bool parse(const QByteArray &xml, DavMultistatus &out, QString &problem);
};
