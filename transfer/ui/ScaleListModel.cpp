/*
 * Defines the scale list once for the screens that show it and reads it back as records. The
 * SELECT is built from the same column list as the grid, so the two cannot drift apart. The mark
 * column is optional, and reading the rows copes with its absence.
 */
#include "transfer/ui/ScaleListModel.h"

#include "core/ui/ListScreen.h"

namespace transfer::ui {

void setup(grid::ListScreen &list, bool withMark)
{
    std::vector<grid::Column> cols = {
        { QStringLiteral("id"), QStringLiteral("ID"), true, 0, {}, true }
    };
    if (withMark)
        cols.push_back({ QStringLiteral("selflag"), QStringLiteral("选择"), true, 0,
                         [](const QVariant &v) {
                             // A mark above 0 shows as a tick; 0, a negative number and null show
                             // as blank.
                             return v.toInt() > 0 ? QString(QChar(0x2714)) : QString();
                         } });
    cols.insert(cols.end(),
                { { QStringLiteral("scaleno"), QStringLiteral("秤号"), true },
                  { QStringLiteral("scaleip"), QStringLiteral("秤IP"), true },
                  { QStringLiteral("scaletypeno"), QStringLiteral("秤类型"), true, 0,
                    [](const QVariant &v) { return link::gridText(v.toInt()); } },
                  { QStringLiteral("port"), QStringLiteral("通讯端口"), true },
                  { QStringLiteral("notes"), QStringLiteral("备注"), true } });
    // The field names must be collected before the columns are moved into the list below, which
    // leaves cols without usable content.
    QStringList names;
    for (const grid::Column &c : cols)
        names << c.field;
    list.setColumns(std::move(cols));
    list.setQuery(QStringLiteral("select ") + names.join(u',') + QStringLiteral(" from scaleinfo"),
                  {}, QStringLiteral("scaleno, id"));
    list.setTieOrder(QStringLiteral("id"));
    list.model()->setTextAlignment(Qt::AlignCenter);
}

QList<ScaleInfo> rows(grid::ListModel &model)
{
    // Loads the rest of the rows first, so that the loop below does not stop at the part shown so
    // far.
    model.fetchAll();
    QList<ScaleInfo> out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const auto value = [&](const char *field) {
            return model.fieldValue(r, QLatin1String(field));
        };
        ScaleInfo s;
        s.ID = value("id").toInt();
        s.ScaleNo = value("scaleno").toInt();
        s.ScaleIP = value("scaleip").toString();
        s.ScaleTypeNo = value("scaletypeno").toInt();
        s.Port = value("port").toInt();
        s.Notes = value("notes").toString();
        // In a list set up without the mark, selflag is not in the query; an invalid value then
        // counts as not marked.
        const QVariant mark = value("selflag");
        s.SelFlag = mark.isValid() ? mark.toInt() : 0;
        out << s;
    }
    return out;
}

} // namespace transfer::ui
