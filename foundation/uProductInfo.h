#pragma once
// Release date, partner edition and web addresses of the product.
//
// The web host and the partner's link service are deployment values, set at
// configure time (cmake -DQF_PRODUCT_HOST=... -DQF_PARTNER_LINK_SERVICE_URL=...
// -DQF_PARTNER_PRODUCT_ID=...). While the host is not configured every
// address below is empty, and callers offer no web action.

#include <QDate>
#include <QString>

// The release date from the resource ":/RTS"; today on any failure.
QDate GetReleaseDate();
// The same from any readable file or resource, against a given today.
QDate GetReleaseDateFrom(const QString &AResourcePath, const QDate &AToday);

bool IsPartnerEdition();
bool IsPartnerTag(const QString &ATag);

QString GetProductHost();
QString GetUpdateListUrl();
QString GetProductPageUrl();
QString GetUserManualUrl();

// The address builders, with the tag and the deployment values given.
QString UpdateListUrlFor(const QString &AHost, const QString &ATag);
QString ProductPageUrlFor(const QString &AHost, const QString &ATag, const QString &ALinkService,
                          const QString &AProductId);
QString UserManualUrlFor(const QString &AHost);
