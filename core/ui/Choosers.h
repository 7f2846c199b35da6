#pragma once
// What the screens ask of the user outside their own forms: a file name and the target scales.
// Each goes through one replaceable hook, so screens are driven in tests without native
// dialogs and without depending on the subsystem that owns the chooser form.
//
//   const QString path = choose::file(
//           this, choose::FileRequest::save(QStringLiteral("文本格式|*.txt"), QStringLiteral("txt")));
//   const QString scales = choose::scales(this);     // "1,3,7" or empty
//   const int scaleNo = choose::oneScale(this);      // 0: none

#include <QString>

#include <functional>

class QWidget;

namespace choose {

// --- file dialogs -------------------------------------------------------------------------

struct FileRequest
{
    enum Mode { Open, Save, Folder };
    Mode mode = Open;
    // Where the dialog starts (the folder itself in Folder mode); empty: the platform's choice.
    QString directory;
    // "caption|*.a;*.b|caption|*.c", as the screens write it (qtFilter() converts it).
    QString filter;
    QString defaultSuffix; // save dialog only, without the dot
    QString title; // empty: the platform's
    // Save: whether the dialog itself asks before replacing a file (most screens ask
    // themselves or replace on purpose).
    bool confirmOverwrite = false;
    // Object name of the dialog as the screen names it (tests tell dialogs apart by it).
    QString name;

    static FileRequest open(const QString &filter)
    {
        FileRequest r;
        r.filter = filter;
        return r;
    }
    static FileRequest folder(const QString &start)
    {
        FileRequest r;
        r.mode = Folder;
        r.directory = start;
        return r;
    }
    static FileRequest save(const QString &filter, const QString &defaultSuffix)
    {
        FileRequest r;
        r.mode = Save;
        r.filter = filter;
        r.defaultSuffix = defaultSuffix;
        return r;
    }
};

// Returns the chosen path (a folder in Folder mode), empty on cancel.
using FileHook = std::function<QString(QWidget *parent, const FileRequest &)>;
// Installs a hook and returns the previous one; an empty hook restores QFileDialog.
FileHook setFileHook(FileHook hook);
QString file(QWidget *parent, const FileRequest &request);

// Qt filter text ("caption (*.a *.b);;caption (*.c)") from the screens' form.
QString qtFilter(const QString &filter);

// --- target scales ------------------------------------------------------------------------

// The answer of the target scale chooser: accepted (OK), the comma list of the marked scale
// numbers (several) or the one marked scale number (single, 0 when none).
struct ScaleChoice
{
    bool accepted = false;
    QString scaleNos;
    int scaleNo = 0;
};
// Shows the chooser (single: one scale, for receives). The owner of the chooser form
// (transfer/ui, installScaleChooser) installs it at program start; without one nothing is
// chosen.
using ScaleHook = std::function<ScaleChoice(QWidget *parent, bool single)>;
ScaleHook setScaleHook(ScaleHook hook);

// Several scales: the comma list of the marked scale numbers, trimmed; empty when the chooser
// was closed or nothing was marked.
QString scales(QWidget *parent);
// One scale: its number; 0 when the chooser was closed or nothing was marked.
int oneScale(QWidget *parent);

} // namespace choose
