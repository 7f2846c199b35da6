/*
 * Hands the same file list, pictures first and index last, to put for each address in turn, and
 * turns the returned count into a result text for both the log and that address's summary line.
 */
#include "layouts/data/ScaleSend.h"

namespace layouts::data {

SendReport SendToScales(const QStringList &addresses, const QStringList &pictures,
                        const QString &indexName,
                        const std::function<int(const QString &, const QStringList &)> &put,
                        const std::function<bool()> &stopRequested,
                        const std::function<void(const QString &)> &log, const SendTexts &texts)
{
    QStringList files = pictures;
    if (!indexName.isEmpty())
        files << indexName;
    const auto stop = [&] { return stopRequested && stopRequested(); };
    const auto say = [&](const QString &line) {
        if (log)
            log(line);
    };
    SendReport report;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (stop())
            break;
        const QString &address = addresses[i];
        say(texts.announce.arg(pictures.size()).arg(address));
        if (i > 0)
            report.summary += u'\n';
        report.summary += texts.scale.arg(address);
        const int handled = put(address, files);
        QString result;
        // The full count is tested first, so 0 handled of an empty list is done, not failed. Three
        // pictures plus an index with 2 handled give 2/4.
        if (handled == files.size())
            result = texts.done;
        else if (handled < 1)
            result = texts.failed.arg(handled);
        else
            result = texts.partial.arg(handled).arg(files.size());
        report.summary += result;
        say(result);
    }
    // A stop during the last transfer is caught here too, and its text replaces the lines gathered
    // so far.
    if (stop()) {
        report.stopped = true;
        report.summary = texts.stopped;
    }
    return report;
}

} // namespace layouts::data
