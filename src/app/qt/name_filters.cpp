#include "app/qt/name_filters.h"

namespace zelt::app::qt {

QStringList NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromLocal8Bit(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns.isEmpty()) continue;
    const QString description = parts[i].trimmed();
    // The dialog reads the patterns from the last bracket pair, so a description that
    // carries brackets of its own ("*.bin (binary file)") stays whole.
    filters << (description.isEmpty() ? patterns : description) + QStringLiteral(" (") + patterns +
                   QLatin1Char(')');
  }
  return filters;
}

}  // namespace zelt::app::qt
