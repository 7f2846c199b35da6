#pragma once
// The designer's undo buffer and label clipboard. Undo keeps whole-label snapshots written by the
// label file writer: the last undo snapshot is always the label as it is now, Undo goes back to
// the one before it. The clipboard carries copied elements as tagged text in the label file's
// element form, without names and with positions relative to the copied selection.

#include "labeldesign/ui/DesignerState.h"

#include <QByteArray>
#include <QString>

#include <deque>

namespace labeldesign::ui {

class TfrxUndoBuffer
{
public:
    // Snapshots kept per list; the oldest go first. Every snapshot is a whole label, so the
    // cap bounds memory on a long session.
    static constexpr int Limit = 200;

    void SaveUndoSnapshot(model::TKorvaneLabel &label);
    void SaveRedoSnapshot(model::TKorvaneLabel &label);
    // Needs two undo snapshots: loads the one before the last and drops the last.
    void RestoreUndo(model::TKorvaneLabel &label);
    // Needs one redo snapshot: loads the last and drops it.
    void RestoreRedo(model::TKorvaneLabel &label);
    void ClearUndoList() { m_undo.clear(); }
    void ClearRedoList() { m_redo.clear(); }
    int UndoSnapshotCount() const { return static_cast<int>(m_undo.size()); }
    int RedoSnapshotCount() const { return static_cast<int>(m_redo.size()); }

private:
    static void push(std::deque<QByteArray> &list, model::TKorvaneLabel &label);
    static void load(model::TKorvaneLabel &label, const QByteArray &snapshot);
    std::deque<QByteArray> m_undo, m_redo;
};

class TfrxClipboard
{
public:
    static inline const QByteArray Tag = QByteArrayLiteral("#KORVANE-LABEL-CLIPBOARD#");
    // The error text that ends a paste at an element of an unknown class (%1: the class).
    static inline const QString ClassNotFound = QStringLiteral("Class %1 not found");

    explicit TfrxClipboard(TfrxDesignerState &designer) : m_designer(designer) { }

    // The text CopySelection puts on the system clipboard.
    QByteArray selectionText() const;
    void CopySelection() const;
    // Whether text starts with the tag (what Paste accepts).
    static bool isLabelText(const QByteArray &text) { return text.startsWith(Tag); }
    bool CanPasteLabelObjects() const;
    // Creates the elements of the text on the current page and selects them. An element of an
    // unknown class ends the paste: the elements before it stay; the error text is returned
    // (empty when all went in).
    QString pasteText(const QByteArray &text);
    QString PasteClipboard();
    static QString PasteNameBase(const QString &className);

private:
    TfrxDesignerState &m_designer;
};

} // namespace labeldesign::ui
