#include "imports/solution/ConvertEt.h"

#include "core/exchange/EtText.h"

namespace imports::solution {

namespace {

struct EtPass
{
    ConvertResult result;
    StopRule stop;

    // Applies the number check; returns false when the pass ends here.
    bool row(std::string_view number, const std::array<std::string_view, 8> &texts, OutFile &file)
    {
        const StopRule::Verdict verdict = stop.check(number);
        if (verdict != StopRule::Take)
            return verdict == StopRule::PassOver;
        bool any = false;
        for (const auto &t : texts)
            any = any || !t.empty();
        if (!any)
            return true;
        exchange::appendEtLine(file.buffer(), number, texts);
        file.flushIfFull();
        ++result.etLines;
        return true;
    }
};

// The fields of an extra-text line.
constexpr std::array<Field, 9> EtFields{ plunr, et1, et2, et3, et4, et5, et6, et7, et8 };

ConvertResult pass(const ImportSolutionFile &s, const QString &source, const QString &output,
                   const ConvertOptions &options, const LogSink &log)
{
    SourceRows rows(s, options, EtFields);
    rows.setLog(log);
    if (const QString error = rows.prepare(source); !error.isEmpty())
        return failPass(log, error);
    OutFile out(output);
    if (!out.open())
        return failPass(log, msgs::workFileFailed());
    if (const QString error = rows.open(); !error.isEmpty()) {
        (void)out.close(); // the pass fails anyway
        return failPass(log, error);
    }
    EtPass pass;
    while (rows.next()) {
        const RowTexts &t = rows.texts();
        const std::array<std::string_view, 8> texts{ t[et1], t[et2], t[et3], t[et4],
                                                     t[et5], t[et6], t[et7], t[et8] };
        if (!pass.row(t[plunr], texts, out))
            break;
    }
    rows.close();
    if (!rows.error().isEmpty()) {
        // A sheet found damaged below its first rows: nothing of it stays in the work file.
        (void)out.close(); // the pass fails anyway
        QFile::resize(output, 0);
        return failPass(log, rows.error());
    }
    pass.result.badLines = rows.badLines();
    finishPass(pass.result, nullptr, &out, log);
    return pass.result;
}

} // namespace

ConvertResult ConvertEtFileBySolution(const ImportSolutionFile &solution, const QString &source,
                                      const QString &output, const ConvertOptions &options,
                                      const LogSink &log)
{
    switch (solution.fileFormat()) {
    case ImportSolutionFile::FormatText:
    case ImportSolutionFile::FormatSheet:
        return pass(solution, source, output, options, log);
    default: {
        // Nothing to convert: the pass counts as done and leaves no file.
        ConvertResult r;
        r.ran = true;
        return r;
    }
    }
}

} // namespace imports::solution
