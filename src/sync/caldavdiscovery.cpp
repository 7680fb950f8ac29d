/*
 * Finds the calendar collections an account can use, starting from a typed address, by a chain of
 * PROPFIND requests through one DavClient, where each answer chooses the next request. An address
 * that is itself a calendar is the result. Otherwise the search follows the calendar home set,
 * then the current user principal, then /.well-known/caldav once, and lists a home set one level
 * deep. The search ends by emitting found with the collections or failed with a reason.
 */
#include "sync/caldavdiscovery.h"

#include "sync/davmultistatus.h"
#include "sync/davrequest.h"
#include "sync/syncaccount.h"

namespace {

const QByteArray kXml = "application/xml; charset=utf-8";
const QByteArray kProps = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
                          "<d:resourcetype/><d:displayname/><d:current-user-principal/>"
                          "<c:calendar-home-set/><c:supported-calendar-component-set/>"
                          "</d:prop></d:propfind>";

const DavMultistatus::Property *davProperty(const DavMultistatus::Response &response, const char *name)
{
    const auto found = response.properties.find(QLatin1String(name));
    return found == response.properties.end() ? nullptr : &found->second;
}

bool holdsReminders(const DavMultistatus::Response &response)
{
    // Only a resource whose type has a calendar child counts. A missing or empty component set is
    // taken to accept events.
    const auto *type = davProperty(response, "resourcetype");
    if (!type || !type->children.contains(QStringLiteral("calendar")))
        return false;
    const auto *components = davProperty(response, "supported-calendar-component-set");
    return !components || components->components.isEmpty() || components->components.contains(QStringLiteral("VEVENT"));
}

// An address the server names, taken as the server's own only: never with a user name in it.
QUrl resolved(const QUrl &base, const QString &href)
{
    return base.resolved(QUrl(href)).adjusted(QUrl::RemoveUserInfo);
}

} // namespace

CalDavDiscovery::CalDavDiscovery(QObject *parent) : QObject(parent), mClient(new DavClient(this)) {}

CalDavDiscovery::~CalDavDiscovery() = default;

void CalDavDiscovery::find(const QUrl &address, const QString &user, const QString &password)
{
    // An address refused by the account's URL check ends the search before any request is sent.
    if (const QString problem = SyncAccount::urlProblem(address); !problem.isEmpty())
        return emit failed(problem);
    // The typed address's server is the only one asked: an address the server names elsewhere
    // ends the search.
    mClient->setAccount(address, user, password);
    // Each step asks one PROPFIND and decides where to look next.
    struct Step
    {
        CalDavDiscovery *self;
        bool triedWellKnown = false;

        void ask(const QUrl &url, int depth, std::function<void(const DavMultistatus &)> then) const
        {
            // Depth 0 asks about the address itself; depth 1 asks about it and its direct members.
            DavRequest request{"PROPFIND", url, kProps, kXml, {{"Depth", QByteArray::number(depth)}}};
            CalDavDiscovery *owner = self;
            owner->mClient->send(request, owner, [owner, then = std::move(then)](const DavRequest::Answer &answer) {
                // Any status other than 207 Multi-Status ends the search with the client's reason.
                if (answer.status != 207)
                    return emit owner->failed(answer.problem);
                DavMultistatus parsed;
                QString why;
                if (!DavMultistatus::parse(answer.body, parsed, why))
                    return emit owner->failed(QStringLiteral("The server's answer could not be read: %1.").arg(why));
                then(parsed);
            });
        }
    };
    // Shared by every request of this search, so the well-known address is tried at most once.
    auto step = std::make_shared<Step>(Step{this});

    auto listHome = [this, step](const QUrl &home) {
        step->ask(home, 1, [this, home](const DavMultistatus &answer) {
            QList<Collection> collections;
            QString refused;
            for (const DavMultistatus::Response &response : answer.responses) {
                if (!holdsReminders(response))
                    continue;
                const auto *name = davProperty(response, "displayname");
                const QUrl url = resolved(home, response.href);
                // A collection on another server is left out; its reason is reported only when no
                // collection remains.
                if (const QString problem = mClient->elsewhere(url); !problem.isEmpty()) {
                    refused = problem;
                    continue;
                }
                collections.append(
                    Collection{url, name && !name->text.trimmed().isEmpty() ? name->text.trimmed() : url.path()});
            }
            if (collections.isEmpty())
                return emit failed(refused.isEmpty() ? QStringLiteral("The server holds no calendar for this account.")
                                                     : refused);
            emit found(collections);
        });
    };

    auto probe = std::make_shared<std::function<void(const QUrl &)>>();
    // The pending request holds the function; it does not hold itself.
    *probe = [this, step, listHome, weak = std::weak_ptr(probe)](const QUrl &url) {
        // Locking here lets the answer callback hold the function while its request is pending, so
        // the next step can still call it after find has returned.
        step->ask(url, 0, [this, step, listHome, probe = weak.lock(), url](const DavMultistatus &answer) {
            if (answer.responses.empty())
                return emit failed(QStringLiteral("No calendar was found at this address."));
            const DavMultistatus::Response &here = answer.responses.front();
            if (holdsReminders(here)) {
                const auto *name = davProperty(here, "displayname");
                return emit found(QList<Collection>{
                    Collection{url, name && !name->text.trimmed().isEmpty() ? name->text.trimmed() : url.path()}});
            }
            // The home set is checked before the principal, so with both present the home's first
            // address is listed directly.
            if (const auto *home = davProperty(here, "calendar-home-set"); home && !home->hrefs.isEmpty()) {
                const QUrl next = resolved(url, home->hrefs.front());
                if (const QString problem = mClient->elsewhere(next); !problem.isEmpty())
                    return emit failed(problem);
                return listHome(next);
            }
            if (const auto *principal = davProperty(here, "current-user-principal");
                principal && !principal->hrefs.isEmpty()) {
                const QUrl next = resolved(url, principal->hrefs.front());
                if (const QString problem = mClient->elsewhere(next); !problem.isEmpty())
                    return emit failed(problem);
                // A principal naming the address just asked would repeat the same request, so it
                // falls through to the well-known address.
                if (next != url)
                    return (*probe)(next);
            }
            if (!step->triedWellKnown) {
                step->triedWellKnown = true;
                return (*probe)(url.resolved(QUrl(QStringLiteral("/.well-known/caldav"))));
            }
            emit failed(QStringLiteral("No calendar was found at this address."));
        });
    };
    (*probe)(address.adjusted(QUrl::RemoveUserInfo));
}
