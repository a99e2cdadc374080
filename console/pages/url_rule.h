// url_rule.h - what the web page makes of a typed URL.
#ifndef PELLIMOR_PAGES_URL_RULE_H
#define PELLIMOR_PAGES_URL_RULE_H

#include <QString>

namespace pellimor {

// A text whose first 7 characters are "http://" or "https:/" (in any case), or that is shorter
// than 7 characters, comes back as it is; any other text comes back with "HTTP://" in front.
QString applyUrlRule(const QString& text);

} // namespace pellimor

#endif
