/*
 * Converts the library index between GBK text and groups in memory, where the indentation of a
 * line alone decides whether it names a group or a label.
 */
#include "labeldesign/ui/LabelLibrary.h"

#include "core/base/SafeSave.h"
#include "core/text/Gbk.h"
#include "labeldesign/model/LabelDM.h"

#include <QFile>

namespace labeldesign::ui {

std::vector<LibraryGroup> readLabelList(const QString &path)
{
    std::vector<LibraryGroup> groups;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return groups;
    const QByteArray bytes = f.readAll();
    bool skipping = false;
    // Splitting the raw bytes before decoding works because the second byte of a GBK character is
    // never a line feed, tab or space.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype level = 0;
        while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
            ++level;
        const QString name = QString::fromStdString(text::gbkToUtf8(std::string_view(
                line.constData() + level, static_cast<std::size_t>(line.size() - level))));
        if (name.isEmpty())
            continue;
        const bool safe = model::TDM::isSafeName(name);
        // A rejected group also turns on skipping; otherwise its labels would join the group
        // before it. With lines "A", "..", tab "x", the label x is dropped, not added to A. Labels
        // ahead of the first group are dropped too.
        if (level == 0) {
            skipping = !safe;
            if (safe)
                groups.push_back({ name, {} });
        } else if (!skipping && safe && !groups.empty()) {
            groups.back().labels << name;
        }
    }
    return groups;
}

QByteArray labelListText(const std::vector<LibraryGroup> &groups)
{
    QByteArray out;
    for (const LibraryGroup &g : groups) {
        out += QByteArray::fromStdString(text::utf8ToGbk(g.name.toStdString())) + "\r\n";
        for (const QString &label : g.labels)
            out += '\t' + QByteArray::fromStdString(text::utf8ToGbk(label.toStdString())) + "\r\n";
    }
    return out;
}

bool writeLabelList(const QString &path, const std::vector<LibraryGroup> &groups, QString *error)
{
    return safesave::replaceFile(path, labelListText(groups), error);
}

} // namespace labeldesign::ui
