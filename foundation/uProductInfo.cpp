/*
 * Reads the release date from a day number in a resource and builds the product's web addresses.
 * The getters without arguments fetch the configured values and the partner tag and pass them to
 * the matching functions that take them as parameters, so the rules can be exercised with other
 * values. A missing host or link service leads to an empty address, not a malformed one.
 */
#include "foundation/uProductInfo.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.AppRuntime.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

#ifndef QF_PRODUCT_HOST
// The empty fallbacks let the code compile without deployment values; the address builders check
// for an empty host or link service.
#define QF_PRODUCT_HOST ""
#endif
#ifndef QF_PARTNER_LINK_SERVICE_URL
#define QF_PARTNER_LINK_SERVICE_URL ""
#endif
#ifndef QF_PARTNER_PRODUCT_ID
#define QF_PARTNER_PRODUCT_ID ""
#endif

namespace {

// Deployment values (see the header).
const char ProductHost[] = QF_PRODUCT_HOST;
const char PartnerLinkServiceUrl[] = QF_PARTNER_LINK_SERVICE_URL;
const char PartnerProductId[] = QF_PARTNER_PRODUCT_ID;

// The partner with its own product and link addresses.
const QString LinkServicePartner = QStringLiteral("vormlich");

// Day 0 of the resource's day numbers.
const QDate DayZero(1899, 12, 30);

// Every web address of the product uses TLS: the update list decides what
// gets downloaded, so it must not be open to tampering on the way.
QString HostRoot(const QString &host) { return QStringLiteral("https://") + host; }

} // namespace

QDate GetReleaseDateFrom(const QString &AResourcePath, const QDate &AToday)
{
    try {
        QFile resource(AResourcePath);
        if (!resource.open(QIODevice::ReadOnly))
            throw std::runtime_error("The resource " + AResourcePath.toStdString() + " cannot be read");
        const QByteArray text = resource.readAll().trimmed();
        bool ok = false;
        const qint64 days = text.toLongLong(&ok);
        // Only the first 40 bytes go into the message, so a wrong, large resource does not flood
        // the log.
        if (!ok)
            throw std::runtime_error("'" + text.left(40).toStdString() + "' is not a valid integer value");
        // The number counts days from DayZero: 45000 gives 15 March 2023.
        const QDate date = DayZero.addDays(days);
        // A number that parses but gives a date after AToday, or in 2011 or earlier, is replaced
        // by AToday without a log entry; 0, for example, lands in 1899.
        if (!date.isValid() || date > AToday || date.year() <= 2011)
            return AToday;
        return date;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to get release date"), e);
        return AToday;
    }
}

QDate GetReleaseDate() { return GetReleaseDateFrom(QStringLiteral(":/RTS"), QDate::currentDate()); }

bool IsPartnerTag(const QString &ATag)
{
    static const QStringList partners{QStringLiteral("kvl"), QStringLiteral("orlenta"), QStringLiteral("pwe"),
                                      QStringLiteral("tessavine")};
    // The match is exact, so a tag in other letter case is no partner. The link service partner is
    // not in this list.
    return partners.contains(ATag, Qt::CaseSensitive);
}

bool IsPartnerEdition() { return IsPartnerTag(GetPartnerTag()); }

QString GetProductHost() { return QString::fromUtf8(ProductHost); }

QString UpdateListUrlFor(const QString &AHost, const QString &ATag)
{
    if (AHost.isEmpty())
        return {};
    QString url = HostRoot(AHost) + QStringLiteral("/files/");
    // A listed partner has its own folder below "files"; other tags, the link service partner's
    // among them, use the common list.
    if (IsPartnerTag(ATag))
        url += ATag + u'/';
    return url + QStringLiteral("mac_autoupdate_qfn7.txt");
}

QString ProductPageUrlFor(const QString &AHost, const QString &ATag, const QString &ALinkService,
                          const QString &AProductId)
{
    // Tested before the host, so this partner's page needs only the link service and works with no
    // host configured.
    if (ATag == LinkServicePartner) {
        if (ALinkService.isEmpty())
            return {};
        QUrl url(ALinkService);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("product"), AProductId);
        query.addQueryItem(QStringLiteral("target"), QStringLiteral("product"));
        // setQuery replaces a query already present in the configured link service address.
        url.setQuery(query);
        return url.toString();
    }
    if (AHost.isEmpty())
        return {};
    QString url = HostRoot(AHost);
    // Encoding keeps the tag a single value: "a&b" becomes "a%26b" and cannot start a second
    // parameter.
    if (!ATag.isEmpty())
        url += QStringLiteral("?tag=") + QString::fromUtf8(QUrl::toPercentEncoding(ATag));
    return url;
}

QString UserManualUrlFor(const QString &AHost)
{
    if (AHost.isEmpty())
        return {};
    return HostRoot(AHost) + QStringLiteral("/files/QFN_User_Manual.pdf");
}

QString GetUpdateListUrl() { return UpdateListUrlFor(GetProductHost(), GetPartnerTag()); }

QString GetProductPageUrl()
{
    return ProductPageUrlFor(GetProductHost(), GetPartnerTag(), QString::fromUtf8(PartnerLinkServiceUrl),
                             QString::fromUtf8(PartnerProductId));
}

QString GetUserManualUrl() { return UserManualUrlFor(GetProductHost()); }
