#pragma once

#include <QStringList>
#include <string>

namespace zelt::app::qt {

// A job's file filter "description|pattern|description|pattern" as the open dialog's
// name filters, "description (patterns)". Patterns separated by ';' become one filter
// of several patterns; a pair without a pattern (a trailing '|') is left out.
QStringList NameFilters(const std::string& filter);

}  // namespace zelt::app::qt
