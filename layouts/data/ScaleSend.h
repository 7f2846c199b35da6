#pragma once
// One upload to several scales in turn, with a log line per step and a summary line per scale.
// The transfer itself is handed in, so the pictures of a layout and any other folder of
// pictures share the wording rules and the stop.

#include <QString>
#include <QStringList>

#include <functional>

namespace layouts::data {

// The texts of a send; %1/%2 as noted.
struct SendTexts
{
    QString announce = QStringLiteral("准备下发 %1 张图片至：%2"); // count, address
    QString scale = QStringLiteral("秤[%1]"); // address
    QString done = QStringLiteral("图片下发成功");
    QString failed = QStringLiteral("图片下发失败[Err:%1]"); // result
    QString partial = QStringLiteral("图片下发失败[%1/%2]"); // handled, files
    QString stopped = QStringLiteral("图片下发已被人为中止！");
};

struct SendReport
{
    QString summary; // one line per scale served, LF between them
    bool stopped = false;
};

// Sends files (the pictures followed by the index, when there is one) to each address in turn.
// put(address, files) returns the number of files handled, or below 1 on failure; stopRequested
// is asked before each scale and once after the last; log receives each line.
SendReport SendToScales(const QStringList &addresses, const QStringList &pictures,
                        const QString &indexName,
                        const std::function<int(const QString &, const QStringList &)> &put,
                        const std::function<bool()> &stopRequested,
                        const std::function<void(const QString &)> &log,
                        const SendTexts &texts = {});

} // namespace layouts::data
