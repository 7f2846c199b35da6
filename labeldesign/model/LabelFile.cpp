/*
 * Turns a tree of label objects into tagged text and builds the tree again from such text. Writing
 * and reading both go through the list that properties() fills, so a value has the same name in
 * both directions. A load first parses the text into plain tags, then creates the objects, applies
 * their attributes in text order and goes down to their children. A bad value becomes a message
 * and the load goes on, while broken syntax throws. The single-element form and Assign reuse the
 * same writer and attribute code.
 */
#include "labeldesign/model/LabelFile.h"
#include "core/base/SafeSave.h"

#include "core/text/Gbk.h"
#include "labeldesign/convert/LabelText.h"

#include <QFile>

namespace labeldesign::model {

namespace {

// Class names the readers accept. A listed name that createObject has no case for becomes a
// TfrxGenericObject, which holds its attributes as plain text so that they can be written out
// again. TKorvaneLabel is the document itself and is turned away as a child.
const QStringList kRegistered{ "TfrxChild",         "TfrxCustomMemoView",  "TfrxDialogPage",
                               "TfrxFrame",         "TfrxHighlight",       "TKorvaneLineView",
                               "TKorvaneMemoView",  "TKorvanePictureView", "TKorvaneLabel",
                               "TKorvaneLabelPage", "TKorvaneShapeView",   "TfrxSysMemoView",
                               "TfrxStyleItem",     "TfrxNullBand",        "TfrxCustomLineView",
                               "TKorvaneBarcode" };

// Hex keeps quotes and angle brackets out of the attribute value, and the parser splits at exactly
// those characters. The letter A comes out as HEX41.
QByteArray hexText(const QString &s)
{
    return "HEX"
            + QByteArray::fromStdString(convert::strToHex(text::utf16ToGbk(s.toStdU16String())));
}

QByteArray encode(const PropRef &p)
{
    const QVariant v = p.get();
    switch (p.kind) {
    case PropKind::Int:
        return QByteArray::number(v.toLongLong());
    case PropKind::Bool:
        return v.toBool() ? "True" : "False";
    case PropKind::Enum: {
        const int i = v.toInt();
        // A number outside the name list is written as digits, which convert() accepts for an
        // enumeration too. With kAligns, 2 gives baRight and 9 gives 9.
        return p.enumNames && i >= 0 && i < p.enumNames->size() ? p.enumNames->at(i).toLatin1()
                                                                : QByteArray::number(i);
    }
    case PropKind::Float:
        return formatFloat(v.toDouble());
    case PropKind::Text:
        return hexText(v.toString());
    case PropKind::Lines:
        // An empty list and a list of one empty line both give the empty text, and both read back
        // as an empty list.
        return hexText(v.toStringList().join(QStringLiteral("\r\n")));
    case PropKind::Data:
        return v.toByteArray().toHex().toUpper();
    case PropKind::Raw:
        return v.toString().toLatin1();
    }
    return {};
}

// Writes one element and, if asked, its subtree, indented by two blanks a level. With top set the
// Name attribute stays but is empty; elementText relies on that exact form to cut it out.
void writeObject(QByteArray &out, TfrxComponent &obj, int level, bool children, bool top)
{
    out += QByteArray(2 * level, ' ') + '<' + obj.className().toLatin1() + " Name=\""
            + (top ? QByteArray() : obj.Name().toLatin1()) + '"';
    Props props;
    obj.properties(props);
    // Values at their default are marked as not stored and left out. The reader then leaves the
    // field as the constructor set it, so the defaults tested in properties() have to agree with
    // the constructors.
    for (const PropRef &p : props.list)
        if (p.stored)
            out += ' ' + p.name.toLatin1() + "=\"" + encode(p) + '"';
    const bool hasChildren = children && !obj.Objects().empty();
    out += hasChildren ? ">\r\n" : "/>\r\n";
    if (hasChildren) {
        for (TfrxComponent *c : obj.Objects())
            writeObject(out, *c, level + 1, true, false);
        out += QByteArray(2 * level, ' ') + "</" + obj.className().toLatin1() + ">\r\n";
    }
}

// ---- Reading ----------------------------------------------------------------------------------

struct XmlTag
{
    QByteArray cls;
    // Kept in text order and with duplicates, because setters affect each other and a later
    // attribute is applied over an earlier one.
    std::vector<std::pair<QByteArray, QByteArray>> attrs;
    std::vector<XmlTag> children;
};

[[noreturn]] void invalid()
{
    throw std::runtime_error("Invalid file format");
}

// Splits on the =" sign pair: a name is what lies between the last closing quote and that pair,
// trimmed. In Left="8" Top="4" the first value ends at index 7, so the next name is cut from index
// 8 on and gives Top. An unfinished pair at the end is dropped without an error.
std::vector<std::pair<QByteArray, QByteArray>> parseAttributes(const QByteArray &text)
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype eq = text.indexOf("=\"", pos);
        if (eq < 0)
            break;
        const qsizetype end = text.indexOf('"', eq + 2);
        if (end < 0)
            break;
        out.emplace_back(text.mid(pos, eq - pos).trimmed(), text.mid(eq + 2, end - eq - 2));
        pos = end + 1;
    }
    return out;
}

// Moves forward through the text once, with m_pos just behind the last tag read. Text between tags
// is skipped. It holds a reference to the caller's bytes, so they must outlive the parser.
class Parser
{
public:
    explicit Parser(const QByteArray &t) : m_text(t) { }

    XmlTag parseDocument()
    {
        QByteArray first;
        // The XML header has to be the first tag, though comments may stand before it. Whatever
        // follows the root element is not looked at.
        if (!nextTag(first) || !first.startsWith("?xml"))
            invalid();
        QByteArray t;
        if (!nextTag(t))
            invalid();
        XmlTag root;
        parseElement(t, root, 0);
        return root;
    }

private:
    // The next tag's text, comments skipped; false at the end of the text.
    bool nextTag(QByteArray &out)
    {
        for (;;) {
            const qsizetype lt = m_text.indexOf('<', m_pos);
            if (lt < 0)
                return false;
            // Comments are tested before the search for '>' because they may hold angle brackets
            // of their own.
            if (m_text.mid(lt + 1, 3) == "!--") {
                const qsizetype end = m_text.indexOf("-->", lt + 4);
                if (end < 0)
                    invalid();
                m_pos = end + 3;
                continue;
            }
            const qsizetype gt = m_text.indexOf('>', lt + 1);
            if (gt < 0)
                invalid();
            // The first '>' ends the tag, even inside quotes. A '<' in front of it shows that the
            // tag was not closed.
            const qsizetype inner = m_text.indexOf('<', lt + 1);
            if (inner >= 0 && inner < gt)
                invalid();
            out = m_text.mid(lt + 1, gt - lt - 1);
            m_pos = gt + 1;
            return true;
        }
    }

    void parseElement(QByteArray t, XmlTag &tag, int depth)
    {
        // The root has depth 0, so 64 levels below it are read and the next one throws. This also
        // bounds the recursion of buildChildren, which follows the same tree.
        if (depth > 64)
            invalid();
        if (t.endsWith(' '))
            t.chop(1);
        bool leaf = false;
        if (t.endsWith('/')) {
            leaf = true;
            t.chop(1);
        }
        const qsizetype blank = t.indexOf(' ');
        tag.cls = blank < 0 ? t : t.left(blank);
        // Closing tags of nested elements are taken in the loop below, so this catches a closing
        // tag where the root should start.
        if (tag.cls.startsWith('/'))
            invalid();
        if (blank >= 0)
            tag.attrs = parseAttributes(t.mid(blank + 1));
        if (leaf)
            return;
        for (;;) {
            QByteArray c;
            if (!nextTag(c))
                invalid();
            if (c.startsWith('/')) {
                // Case and blanks around the name are ignored, so </Foo > closes <foo>.
                if (c.mid(1).trimmed().toLower() != tag.cls.toLower())
                    invalid();
                return;
            }
            tag.children.emplace_back();
            // The reference to the last child stays valid during the call, since the recursion
            // adds to that child's own list and not to this one.
            parseElement(c, tag.children.back(), depth + 1);
        }
    }

    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

// Reads both text forms: HEX followed by GBK bytes, or plain Latin-1 with numeric references. A
// bad digit throws, and applyAttributes turns that into a message; a text that is too long is
// reported but its shortened form is used.
QString decodeText(const QByteArray &raw, QStringList &errors, const QByteArray &name)
{
    const QByteArray t = raw.trimmed();
    if (t.size() > 2 && t.startsWith("HEX")) {
        convert::HexStatus st;
        const std::string gbk = convert::hexToStr(t.mid(3).toStdString(), &st);
        if (st == convert::HexStatus::BadDigit)
            throw std::runtime_error(
                    ("'" + t.mid(3) + "' is not a valid hexadecimal value").toStdString());
        if (st == convert::HexStatus::Truncated)
            errors << QStringLiteral("Text of %1 cut to 1023 bytes").arg(QString::fromLatin1(name));
        return QString::fromStdU16String(text::gbkToUtf16(gbk));
    }
    // Character references "&#NN;" stand for the character with that code.
    QString out;
    // The untrimmed value is used here, so blanks around a plain text are kept.
    const QString s = QString::fromLatin1(raw);
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] == '#') {
            const qsizetype semi = s.indexOf(';', i + 2);
            bool ok = false;
            const uint code = semi > 0 ? s.mid(i + 2, semi - i - 2).toUInt(&ok) : 0;
            // In &#65; the digits 65 give A and the loop goes on behind the semicolon. Code 0,
            // codes from 0x110000 up and anything that is not a decimal number stay in the text as
            // written.
            if (ok && code > 0 && code < 0x110000) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                i = semi;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The reverse of encode(). It throws on a value that does not fit the kind, before the setter is
// reached, so the property keeps its old value.
QVariant convert(const PropRef &p, const QByteArray &raw, QStringList &errors,
                 const QByteArray &name)
{
    const QByteArray t = raw.trimmed();
    auto notValid = [&](const char *what) -> QVariant {
        throw std::runtime_error(("'" + raw + "' is not a valid " + what + " value").toStdString());
    };
    switch (p.kind) {
    case PropKind::Int: {
        int v = 0;
        if (!convert::parseInt(t.toStdString(), v))
            return notValid("integer");
        return v;
    }
    case PropKind::Bool:
    case PropKind::Enum: {
        int v = 0;
        // Numbers are tried before names. For a boolean, anything but 0 is true; for an
        // enumeration the number is taken without a range check.
        if (convert::parseInt(t.toStdString(), v))
            return p.kind == PropKind::Bool ? QVariant(v != 0) : QVariant(v);
        if (p.kind == PropKind::Bool) {
            if (t.compare("True", Qt::CaseInsensitive) == 0)
                return true;
            if (t.compare("False", Qt::CaseInsensitive) == 0)
                return false;
            return notValid("boolean");
        }
        // Enumeration names must match in case, unlike True and False above. The position in the
        // list is the value.
        const qsizetype i = p.enumNames ? p.enumNames->indexOf(QString::fromLatin1(t), 0) : -1;
        if (i < 0)
            return notValid("enumeration");
        return static_cast<int>(i);
    }
    case PropKind::Float: {
        QByteArray s = raw;
        // Accepts a decimal comma and blanks between digits: "1 234,5" is read as 1234.5.
        s.replace(' ', "");
        s.replace(',', '.');
        double v = 0;
        if (!convert::parseDouble(s.toStdString(), v))
            return notValid("floating point");
        return v;
    }
    case PropKind::Text:
        return decodeText(raw, errors, name);
    case PropKind::Lines: {
        QString s = decodeText(raw, errors, name);
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return s.isEmpty() ? QStringList() : s.split('\n');
    }
    case PropKind::Data: {
        // QByteArray::fromHex skips characters that are not hex digits, which would give wrong
        // bytes without an error, so length and digits are checked first.
        if (t.size() % 2 != 0)
            return notValid("binary");
        for (const char c : t)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return notValid("binary");
        return QByteArray::fromHex(t);
    }
    case PropKind::Raw:
        return QString::fromLatin1(raw);
    }
    return {};
}

// Expands the short attribute names l, t, w and h for any object, and x for text views. Other
// names pass through unchanged and are matched against the property list.
QString aliasOf(const QByteArray &name, const TfrxComponent &obj)
{
    const QByteArray n = name.toLower();
    if (n == "l")
        return QStringLiteral("Left");
    if (n == "t")
        return QStringLiteral("Top");
    if (n == "w")
        return QStringLiteral("Width");
    if (n == "h")
        return QStringLiteral("Height");
    if (n == "x" && dynamic_cast<const TKorvaneMemoView *>(&obj))
        return QStringLiteral("ScaleDispStr");
    return QString::fromLatin1(name);
}

// Applies the attributes in text order. With setName false the Name attribute is skipped, as for
// the document and the single-element form. An attribute that matches no property is passed over
// without a message.
void applyAttributes(TfrxComponent &obj, const XmlTag &tag, QStringList &errors, bool setName)
{
    if (auto *g = dynamic_cast<TfrxGenericObject *>(&obj)) {
        for (const auto &[n, v] : tag.attrs)
            if (n.compare("Name", Qt::CaseInsensitive) != 0)
                g->rawAttributes.emplace_back(QString::fromLatin1(n), QString::fromLatin1(v));
    }
    for (const auto &[rawName, value] : tag.attrs) {
        if (rawName.compare("Name", Qt::CaseInsensitive) == 0) {
            if (setName) {
                try {
                    // SetName throws on a duplicate or malformed name. The object stays in the
                    // tree without that name and the load goes on.
                    obj.SetName(QString::fromLatin1(value));
                } catch (const std::exception &e) {
                    errors << QString::fromUtf8(e.what());
                }
            }
            continue;
        }
        if (dynamic_cast<TfrxGenericObject *>(&obj))
            continue;
        const QString name = aliasOf(rawName, obj);
        // The list is built afresh for every attribute: a setter may change what is listed.
        Props props;
        obj.properties(props);
        // Properties that are not written by default are still read: list them all.
        for (const PropRef &p : props.list) {
            if (p.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            try {
                p.set(convert(p, value, errors, rawName));
            } catch (const std::exception &e) {
                errors << QString::fromUtf8(e.what());
            }
            break;
        }
    }
}

// The base constructor puts the object into the list of the parent it is given, and the parent's
// Clear() deletes it.
TfrxComponent *createObject(const QString &cls, TfrxComponent *parent)
{
    if (cls == QLatin1String("TKorvaneLabelPage"))
        return new TKorvaneLabelPage(parent);
    if (cls == QLatin1String("TKorvaneMemoView"))
        return new TKorvaneMemoView(parent);
    if (cls == QLatin1String("TKorvaneBarcode"))
        return new TKorvaneBarcode(parent);
    if (cls == QLatin1String("TKorvaneLineView"))
        return new TKorvaneLineView(parent);
    if (cls == QLatin1String("TKorvaneShapeView"))
        return new TKorvaneShapeView(parent);
    if (cls == QLatin1String("TKorvanePictureView"))
        return new TKorvanePictureView(parent);
    return new TfrxGenericObject(cls, parent);
}

// An unknown class is skipped with everything inside it, while its siblings are still read.
// Attributes come before children, so a text view created here copies the font its parent has just
// read.
void buildChildren(TfrxComponent &parent, const XmlTag &tag, QStringList &errors)
{
    for (const XmlTag &c : tag.children) {
        const QString cls = QString::fromLatin1(c.cls);
        if (!kRegistered.contains(cls, Qt::CaseInsensitive)
            || cls == QLatin1String("TKorvaneLabel")) {
            errors << QStringLiteral("Couldn't find class ") + cls;
            continue;
        }
        TfrxComponent *obj = createObject(cls, &parent);
        applyAttributes(*obj, c, errors, true);
        buildChildren(*obj, c, errors);
    }
}

} // namespace

QByteArray formatFloat(double v)
{
    // Fifteen digits hide the binary rounding: 0.1 is written as 0.1, where seventeen digits would
    // give 0.10000000000000001.
    QByteArray s = QByteArray::number(v, 'g', 15);
    const qsizetype e = s.indexOf('e');
    if (e >= 0) {
        // 1e-05 -> 1E-5, 1.5e+20 -> 1.5E20
        QByteArray mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        s = mant + 'E' + QByteArray::number(exp);
    }
    return s;
}

QByteArray saveLabelText(TKorvaneLabel &doc)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    writeObject(out, doc, 0, true, true);
    return out;
}

bool saveLabelFile(TKorvaneLabel &doc, const QString &path, QString *error)
{
    const QByteArray text = saveLabelText(doc);
    return safesave::replaceFile(path, text, error);
}

// Replaces the objects of the document and takes most settings from the text. Print and label
// options without an attribute in the text keep their present values; loadLabelFile resets them
// beforehand.
void loadLabelText(TKorvaneLabel &doc, const QByteArray &text)
{
    doc.LoadErrors.clear();
    const EngineOptions engine = doc.engineOptions;
    const PreviewOptions preview = doc.previewOptions;
    const bool oldStyle = doc.OldStyleProgress, showProgress = doc.ShowProgress;
    const QString name = doc.Name();
    doc.Clear();
    // Puts back the caller's engine and preview settings, except four that belong to the label. If
    // the text holds OutlineWidth 200 and Zoom 2, the width stays 200 and the zoom returns to its
    // value before the load. It runs on failure too.
    auto restore = [&] {
        const bool nulls = doc.engineOptions.ConvertNulls, pass = doc.engineOptions.DoublePass;
        doc.engineOptions = engine;
        doc.engineOptions.ConvertNulls = nulls;
        doc.engineOptions.DoublePass = pass;
        const bool vis = doc.previewOptions.OutlineVisible;
        const int width = doc.previewOptions.OutlineWidth;
        doc.previewOptions = preview;
        doc.previewOptions.OutlineVisible = vis;
        doc.previewOptions.OutlineWidth = width;
        doc.OldStyleProgress = oldStyle;
        doc.ShowProgress = showProgress;
        doc.SetName(name);
    };
    try {
        // The whole text is parsed before any object is made.
        const XmlTag root = Parser(text).parseDocument();
        QStringList errors;
        applyAttributes(doc, root, errors, false);
        buildChildren(doc, root, errors);
        // The same message from many objects is listed once, and the list ends up in alphabetical
        // order, not in document order.
        errors.removeDuplicates();
        errors.sort();
        doc.LoadErrors = errors;
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool loadLabelFile(TKorvaneLabel &doc, const QString &path)
{
    doc.ClearLabel();
    doc.LabelFileName.clear();
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(f.errorString().toStdString());
    loadLabelText(doc, f.readAll());
    // Set last, so after a missing file or an exception the document carries no file name.
    doc.LabelFileName = path;
    return true;
}

QByteArray elementText(TfrxComponent &obj)
{
    QByteArray out;
    writeObject(out, obj, 0, false, true);
    // The clipboard form carries no Name attribute.
    out.replace(" Name=\"\"", "");
    return out.trimmed();
}

// Returns null unless the text is one self-closed element of a known class. The name is not taken
// over, so the new object is unnamed. *errors is overwritten when an object was made and left
// alone otherwise.
TfrxComponent *elementFromText(const QByteArray &text, TfrxComponent *parent, QStringList *errors)
{
    QByteArray t = text.trimmed();
    if (!t.startsWith('<') || !t.endsWith("/>"))
        return nullptr;
    // Drops the angle brackets but keeps the slash. Behind the last quote it belongs to no name
    // and value pair; without attributes it is cut off the class name.
    t = t.mid(1, t.size() - 2);
    const qsizetype blank = t.indexOf(' ');
    const QString cls = QString::fromLatin1(blank < 0 ? t.chopped(1) : t.left(blank));
    if (!kRegistered.contains(cls) || cls == QLatin1String("TKorvaneLabel"))
        return nullptr;
    XmlTag tag;
    tag.cls = cls.toLatin1();
    if (blank >= 0)
        tag.attrs = parseAttributes(t.mid(blank + 1));
    QStringList errs;
    TfrxComponent *obj = createObject(cls, parent);
    applyAttributes(*obj, tag, errs, false);
    if (errors)
        *errors = errs;
    return obj;
}

// Copies through the text form, so neither name nor children come along. The text is taken before
// Clear(), because the source may be one of the children that Clear() deletes. Attributes this
// class does not have are ignored.
void TfrxComponent::Assign(TfrxComponent &source)
{
    const QByteArray text = elementText(source);
    Clear();
    XmlTag tag;
    const QByteArray inner = text.mid(1, text.size() - 3);
    const qsizetype blank = inner.indexOf(' ');
    if (blank >= 0)
        tag.attrs = parseAttributes(inner.mid(blank + 1));
    QStringList errors;
    applyAttributes(*this, tag, errors, false);
}

} // namespace labeldesign::model
