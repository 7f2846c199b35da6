#include "transfer/ui/ScaleListModel.h"

namespace scalelist {

SortableQueryModel *makeModel(QSqlDatabase db, bool withMark, QObject *parent)
{
    QList<SortableQueryModel::Column> cols = { { QStringLiteral("id"), QStringLiteral("ID") } };
    if (withMark)
        cols.append({ QStringLiteral("selflag"), QStringLiteral("选择") });
    cols.append({ { QStringLiteral("scaleno"), QStringLiteral("秤号") },
                  { QStringLiteral("scaleip"), QStringLiteral("秤IP") },
                  { QStringLiteral("scaletypeno"), QStringLiteral("秤类型") },
                  { QStringLiteral("port"), QStringLiteral("通讯端口") },
                  { QStringLiteral("notes"), QStringLiteral("备注") } });
    QStringList names;
    for (const auto &c : cols)
        names << c.name;
    auto *model = new SortableQueryModel(
            db, QStringLiteral("select ") + names.join(u',') + QStringLiteral(" from scaleinfo"),
            cols, QStringLiteral("scaleno"), parent);
    const int markCol = model->columnOf(QStringLiteral("selflag"));
    const int typeCol = model->columnOf(QStringLiteral("scaletypeno"));
    model->setDisplay([markCol, typeCol](int column, const QVariant &v) -> QVariant {
        if (column == markCol)
            return v.toInt() > 0 ? QString(QChar(0x2714)) : QString();
        if (column == typeCol)
            return scalemodel::gridText(v.toInt());
        return v;
    });
    return model;
}

QList<ScaleInfo> rows(const SortableQueryModel &model)
{
    QList<ScaleInfo> out;
    for (int r = 0; r < model.rowCount(); ++r) {
        ScaleInfo s;
        s.ID = model.idAt(r);
        s.ScaleNo = model.rawValue(r, QStringLiteral("scaleno")).toInt();
        s.ScaleIP = model.rawValue(r, QStringLiteral("scaleip")).toString();
        s.ScaleTypeNo = model.rawValue(r, QStringLiteral("scaletypeno")).toInt();
        s.Port = model.rawValue(r, QStringLiteral("port")).toInt();
        s.Notes = model.rawValue(r, QStringLiteral("notes")).toString();
        const QVariant mark = model.rawValue(r, QStringLiteral("selflag"));
        s.SelFlag = mark.isValid() ? mark.toInt() : 0;
        out << s;
    }
    return out;
}

} // namespace scalelist
