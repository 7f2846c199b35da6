/*
 * Builds undo and the clipboard on the label file's text form. The undo buffer only stores and
 * loads snapshots: its caller decides when to save one and carries states between the undo and
 * redo lists. The clipboard turns the selection into tagged text, and pasting creates objects on
 * the current page and enters them in the designer's PageObjects and Selection. Pasting does not
 * call SetModified, so the caller reports the change.
 */
#include "labeldesign/ui/LabelUndo.h"

#include "labeldesign/model/LabelFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace labeldesign::ui {

using namespace model;

// --- undo ------------------------------------------------------------------------------------

void TfrxUndoBuffer::push(std::deque<QByteArray> &list, TKorvaneLabel &label)
{
    // The new snapshot goes in before the cap is applied, so the 201st push drops the first.
    list.push_back(saveLabelText(label));
    while (list.size() > static_cast<size_t>(Limit))
        list.pop_front();
}

void TfrxUndoBuffer::load(TKorvaneLabel &label, const QByteArray &snapshot)
{
    // The file the label belongs to is no part of its content.
    const QString fileName = label.LabelFileName;
    loadLabelText(label, snapshot);
    label.LabelFileName = fileName;
}

void TfrxUndoBuffer::SaveUndoSnapshot(TKorvaneLabel &label)
{
    push(m_undo, label);
}

void TfrxUndoBuffer::SaveRedoSnapshot(TKorvaneLabel &label)
{
    push(m_redo, label);
}

void TfrxUndoBuffer::RestoreUndo(TKorvaneLabel &label)
{
    if (m_undo.size() < 2)
        return;
    // With snapshots A, B, C the label is C: B is loaded and C dropped, which leaves B last and
    // again equal to the label.
    load(label, m_undo[m_undo.size() - 2]);
    m_undo.pop_back();
}

void TfrxUndoBuffer::RestoreRedo(TKorvaneLabel &label)
{
    if (m_redo.empty())
        return;
    // The undo list is not touched, so the caller must save an undo snapshot afterwards to keep
    // its last entry equal to the label.
    load(label, m_redo.back());
    m_redo.pop_back();
}

// --- clipboard -------------------------------------------------------------------------------

QString TfrxClipboard::PasteNameBase(const QString &className)
{
    if (className == QLatin1String("TKorvaneMemoView"))
        return QStringLiteral("String");
    if (className == QLatin1String("TKorvaneLineView"))
        return QStringLiteral("Line");
    if (className == QLatin1String("TKorvaneShapeView"))
        return QStringLiteral("Shape");
    if (className == QLatin1String("TKorvaneBarcode"))
        return QStringLiteral("Barcode");
    if (className == QLatin1String("TKorvanePictureView"))
        return QStringLiteral("Pic");
    return className;
}

QByteArray TfrxClipboard::selectionText() const
{
    QByteArray out = Tag + "\n\r";
    TKorvaneLabelPage *page = m_designer.CurrentPage();
    if (!page)
        return out;
    double minLeft = 100000, minTop = 100000;
    for (TfrxComponent *obj : m_designer.SelectedElements()) {
        minLeft = std::min(minLeft, obj->AbsLeft());
        minTop = std::min(minTop, obj->AbsTop());
    }
    // Walking the page instead of the selection keeps the elements in page order, whatever order
    // they were picked in.
    for (TfrxComponent *obj : page->AllObjects()) {
        if (!m_designer.isSelected(obj))
            continue;
        // A fresh object of the class holds the copy, so the name stays behind.
        const QByteArray blank = '<' + obj->className().toLatin1() + "/>";
        std::unique_ptr<TfrxComponent> copy(elementFromText(blank, page, nullptr));
        if (!copy)
            continue;
        copy->Assign(*obj);
        copy->SetLeft(obj->Left() - minLeft);
        copy->SetTop(obj->AbsTop() - minTop);
        out += elementText(*copy);
    }
    return out;
}

void TfrxClipboard::CopySelection() const
{
    // Latin-1 maps each byte to one character, so toLatin1 on pasting gives back the same bytes.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(selectionText()));
}

bool TfrxClipboard::CanPasteLabelObjects() const
{
    const QClipboard *clip = QGuiApplication::clipboard();
    return clip && isLabelText(clip->text().toLatin1());
}

QString TfrxClipboard::PasteClipboard()
{
    return pasteText(QGuiApplication::clipboard()->text().toLatin1());
}

QString TfrxClipboard::pasteText(const QByteArray &text)
{
    m_designer.Selection.clear();
    TKorvaneLabelPage *page = m_designer.CurrentPage();
    if (!page)
        return QString();
    // The tag line goes; the rest is read as one stream of elements.
    QByteArray body = text;
    // All line ends become a line feed first. The "\n\r" after the tag turns into two, and the
    // empty line left over does no harm because the scan looks for '<'.
    body.replace("\r\n", "\n").replace('\r', '\n');
    // The first line is dropped without a look at its content; isLabelText is the test for the
    // tag. Text of a single line leaves nothing to paste.
    const qsizetype firstEnd = body.indexOf('\n');
    body = firstEnd < 0 ? QByteArray() : body.mid(firstEnd + 1);
    body.replace('\n', "\r\n");

    QString error;
    // The pasted objects go before the document and page entries of the object list.
    auto insertAt = std::find(m_designer.PageObjects.begin(), m_designer.PageObjects.end(),
                              static_cast<TfrxComponent *>(&m_designer.DesignedLabel));
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = body.indexOf('<', pos);
        if (open < 0)
            break;
        // An element cut off before its "/>" ends the paste with no error text.
        const qsizetype close = body.indexOf("/>", open);
        if (close < 0)
            break;
        const QByteArray element = body.mid(open, close + 2 - open);
        pos = close + 2;
        static const QRegularExpression classRe(QStringLiteral("^<\\s*([A-Za-z_][A-Za-z0-9_]*)"));
        const QRegularExpressionMatch m = classRe.match(QString::fromLatin1(element));
        if (!m.hasMatch())
            break;
        const QString cls = m.captured(1);
        TfrxComponent *obj = elementFromText(element, page, nullptr);
        if (!obj) {
            error = ClassNotFound.arg(cls);
            break;
        }
        // Dialog forms have no place on a label page.
        if (cls == QLatin1String("TfrxDialogPage") || cls == QLatin1String("TKorvaneLabelPage")) {
            delete obj;
            continue;
        }
        obj->MakeUniqueName(PasteNameBase(cls));
        obj->DesignMode = true;
        // Inserting invalidates the old iterator, so the returned one is moved past the new
        // object. Pasting P and Q into A, document, page gives A, P, Q, document, page.
        insertAt = m_designer.PageObjects.insert(insertAt, obj) + 1;
        if (obj->Parent() == page)
            m_designer.Selection.push_back(obj);
    }
    // With nothing pasted the page becomes the selection, so it is not left empty.
    if (m_designer.Selection.empty())
        m_designer.Selection.push_back(page);
    return error;
}

} // namespace labeldesign::ui
