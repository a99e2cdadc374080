// url_rule.cpp - the web page's URL rule.
#include "console/pages/url_rule.h"

#include <QStringView>

namespace pellimor {

namespace {
constexpr qsizetype kSchemeLength = 7;
constexpr const char* kPrefix = "HTTP://";
} // namespace

QString applyUrlRule(const QString& text) {
    if (text.size() < kSchemeLength) return text;
    const QStringView head = QStringView(text).left(kSchemeLength);
    if (head.compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0 ||
        head.compare(QLatin1String("https:/"), Qt::CaseInsensitive) == 0)
        return text;
    return QLatin1String(kPrefix) + text;
}

} // namespace pellimor
