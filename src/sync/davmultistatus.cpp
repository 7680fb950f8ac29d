/*
 * Parses a WebDAV multistatus body into its responses and sync token with one streaming reader,
 * going down from multistatus to response, propstat, prop and each property. Each level loops on
 * readNextStartElement until its own element ends and skips any element it does not know, so each
 * function returns with the reader at the close of the element it was given. Properties are kept
 * only from propstats whose status is 2xx.
 */
#include "sync/davmultistatus.h"

#include <QXmlStreamReader>

namespace {

const QString kDav = QStringLiteral("DAV:");

// "HTTP/1.1 404 Not Found" -> 404
int statusCode(const QString &line)
{
    // Extra spaces are collapsed first, so "HTTP/1.1  207 Multi-Status" gives 207; a line with one
    // word or a non-numeric code gives 0.
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

bool isDav(const QXmlStreamReader &xml, const char *name)
{
    return xml.namespaceUri() == kDav && xml.name() == QLatin1String(name);
}

// Reads one property element to its end.
DavMultistatus::Property readProperty(QXmlStreamReader &xml)
{
    DavMultistatus::Property property;
    // Depth 1 is the property element itself; the loop ends when its end element brings depth back
    // to 0.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (isDav(xml, "href")) {
                property.hrefs.append(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
                // readElementText consumes the href through its end element, so no EndElement
                // arrives for it; this undoes the increment above.
                --depth;
            } else {
                property.children.append(xml.name().toString());
                const QString comp = xml.attributes().value(QLatin1String("name")).toString();
                if (!comp.isEmpty())
                    property.components.append(comp.toUpper());
            }
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
            // Only text directly inside the property is kept, not the text of nested elements.
            if (depth == 1)
                property.text += xml.text();
            break;
        default: break;
        }
    }
    return property;
}

void readPropstat(QXmlStreamReader &xml, DavMultistatus::Response &response)
{
    // The status element may follow prop, so properties are held here until the status is known.
    std::map<QString, DavMultistatus::Property> found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (isDav(xml, "prop")) {
            while (xml.readNextStartElement())
                found[xml.name().toString()] = readProperty(xml);
        } else if (isDav(xml, "status")) {
            status = statusCode(xml.readElementText());
        } else {
            xml.skipCurrentElement();
        }
    }
    // A propstat without a status, or with a non-2xx one such as 404 for missing properties, adds
    // nothing; a later 2xx propstat overwrites properties of the same name.
    if (status >= 200 && status < 300) {
        for (auto &[name, property] : found)
            response.properties[name] = std::move(property);
    }
}

DavMultistatus::Response readResponse(QXmlStreamReader &xml)
{
    DavMultistatus::Response response;
    while (xml.readNextStartElement()) {
        if (isDav(xml, "href"))
            response.href = xml.readElementText().trimmed();
        else if (isDav(xml, "status"))
            response.status = statusCode(xml.readElementText());
        else if (isDav(xml, "propstat"))
            readPropstat(xml, response);
        else
            xml.skipCurrentElement();
    }
    return response;
}

} // namespace

bool DavMultistatus::parse(const QByteArray &bytes, DavMultistatus &out, QString &problem)
{
    // Reset first, so a failed parse leaves nothing from an earlier call in out.
    out = DavMultistatus();
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || !isDav(xml, "multistatus")) {
        problem = xml.hasError() ? xml.errorString() : QStringLiteral("not a WebDAV answer");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (isDav(xml, "response"))
            out.responses.push_back(readResponse(xml));
        else if (isDav(xml, "sync-token"))
            out.syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    // readNextStartElement also stops on a parse error, so a truncated body fails here even when
    // some responses were already collected.
    if (xml.hasError()) {
        problem = xml.errorString();
        return false;
    }
    return true;
}
